# The peer pipeline an R user with a large study would use, timed against
# `pctdiff analyse`: data.table's fread, a Cox fit with strata and Breslow
# ties, the adjusted curves at the covariate means and their quantiles at
# three levels. Prints the time of fread alone and of the whole pipeline.
#
#   Rscript bench/analyse_peer_fread.R FILE   (needs survival and data.table)
suppressMessages({library(survival); library(data.table)})
file <- commandArgs(trailingOnly = TRUE)[1]
started <- proc.time()
d <- fread(file)
read <- proc.time()
fit <- coxph(Surv(time, status) ~ x1 + x2 + x3 + strata(arm), data = d, ties = "breslow")
centre <- data.frame(x1 = mean(d$x1), x2 = mean(d$x2), x3 = mean(d$x3))
print(quantile(survfit(fit, newdata = centre), probs = c(0.25, 0.5, 0.75)))
cat("fread", (read - started)[["elapsed"]], "s, elapsed", (proc.time() - started)[["elapsed"]],
    "s\n")
