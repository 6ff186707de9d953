# The peer pipeline that `pctdiff analyse` is timed against: reading the CSV
# file, a Cox fit with strata and Breslow ties, the adjusted curves at the
# covariate means and their quantiles at three levels.
#
#   Rscript bench/analyse_peer.R FILE      (needs R's survival package)
suppressMessages(library(survival))
file <- commandArgs(trailingOnly = TRUE)[1]
started <- proc.time()
d <- read.csv(file)
fit <- coxph(Surv(time, status) ~ x1 + x2 + x3 + strata(arm), data = d, ties = "breslow")
centre <- data.frame(x1 = mean(d$x1), x2 = mean(d$x2), x3 = mean(d$x3))
print(quantile(survfit(fit, newdata = centre), probs = c(0.25, 0.5, 0.75)))
cat("elapsed", (proc.time() - started)[["elapsed"]], "s\n")
