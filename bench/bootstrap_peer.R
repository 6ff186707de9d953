# The bootstrap of the calibrated intervals done by a double-precision peer,
# R's survival package, for comparing run times with pctdiff's own
# (bench/calibration_bench.cpp, bench/bootstrap_side_by_side.sh):
# B resamples within the groups, each refitted by coxph (strata by group,
# Breslow ties), with the adjusted curves of survfit at the covariates'
# means and the p-th percentile of each group's curve.
#
#   Rscript bench/bootstrap_peer.R STUDY [B] [P]
#
# STUDY is a whitespace-separated file without a header: time, status
# (1 = event), group (1 or 2), then the covariates. Prints the elapsed time
# of the B replicates on one line.

suppressPackageStartupMessages(library(survival))

args <- commandArgs(trailingOnly = TRUE)
if (length(args) < 1) stop("usage: Rscript bench/bootstrap_peer.R STUDY [B] [P]")
B <- if (length(args) >= 2) as.integer(args[2]) else 1000L
p <- if (length(args) >= 3) as.numeric(args[3]) else 0.5

study <- read.table(args[1])
covariates <- paste0("x", seq_len(ncol(study) - 3))
names(study) <- c("time", "status", "group", covariates)
model <- as.formula(paste("Surv(time, status) ~", paste(covariates, collapse = " + "), "+ strata(group)"))
centre <- as.data.frame(lapply(study[covariates], mean))
rows1 <- which(study$group == 1)
rows2 <- which(study$group == 2)

set.seed(20261222)
percentiles <- matrix(NA_real_, B, 2)
elapsed <- system.time({
  for (b in seq_len(B)) {
    resample <- study[c(rows1[sample.int(length(rows1), replace = TRUE)],
                        rows2[sample.int(length(rows2), replace = TRUE)]), ]
    fit <- coxph(model, data = resample, ties = "breslow")
    curves <- survfit(fit, newdata = centre)
    percentiles[b, ] <- quantile(curves, probs = p, conf.int = FALSE)
  }
})[["elapsed"]]

cat(sprintf("R survival: %d bootstrap replicates of %s (%d rows) in %.3f s (%.2f ms each)\n",
            B, basename(args[1]), nrow(study), elapsed, 1000 * elapsed / B))
