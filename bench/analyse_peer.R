# The peer pipeline that `pctdiff analyse` is timed against: reading the CSV
# file, a Cox fit with strata and Breslow ties, the adjusted curves at the
# covariate means and their quantiles at three levels. The quantiles are
# R's step quantiles of each group's curve (quantile.survfit), not the
# interpolated percentiles of `pctdiff analyse`, and R gives no difference
# and no interval for it: the phases are timed apart, so that the reading
# and the fit, which both programs do, compare like with like.
#
#   Rscript bench/analyse_peer.R FILE      (needs R's survival package)
suppressMessages(library(survival))
file <- commandArgs(trailingOnly = TRUE)[1]
started <- proc.time()
phase <- function(name, since) {
  now <- proc.time()
  cat(name, (now - since)[["elapsed"]], "s\n")
  now
}
d <- read.csv(file)
read <- phase("read.csv", started)
fit <- coxph(Surv(time, status) ~ x1 + x2 + x3 + strata(arm), data = d, ties = "breslow")
fitted <- phase("coxph", read)
centre <- data.frame(x1 = mean(d$x1), x2 = mean(d$x2), x3 = mean(d$x3))
print(quantile(survfit(fit, newdata = centre), probs = c(0.25, 0.5, 0.75)))
phase("survfit and quantile", fitted)
cat("elapsed", (proc.time() - started)[["elapsed"]], "s\n")
