# data.table's fread alone on a study file, beside bench/read_study.
#
#   Rscript bench/fread_peer.R FILE [THREADS]   (needs data.table)
suppressMessages(library(data.table))
args <- commandArgs(trailingOnly = TRUE)
if (length(args) > 1) setDTthreads(as.integer(args[2]))
started <- proc.time()
d <- fread(args[1])
cat("fread", nrow(d), "rows on", getDTthreads(), "threads in",
    (proc.time() - started)[["elapsed"]], "s\n")
