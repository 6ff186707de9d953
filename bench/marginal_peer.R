# The peer pipeline that `pctdiff analyse --at marginal --survival-at T` is
# timed against: data.table's fread, a Cox fit with strata and Breslow ties,
# and riskRegression's G-formula (ate) at one time with standard errors:
# each arm's marginal survival and the difference. R has no marginal
# percentile with an interval to set beside `--p 0.5`.
#
#   Rscript bench/marginal_peer.R FILE T   (needs survival, riskRegression, data.table)
suppressMessages({library(survival); library(riskRegression); library(data.table)})
args <- commandArgs(trailingOnly = TRUE)
file <- args[1]
time <- as.numeric(args[2])
started <- proc.time()
d <- fread(file)
d$arm <- factor(d$arm)
fit <- coxph(Surv(time, status) ~ x1 + x2 + x3 + strata(arm), data = d, ties = "breslow",
             x = TRUE, y = TRUE)
fitted <- proc.time()
a <- ate(fit, data = d, treatment = "arm", times = time, se = TRUE, B = 0, verbose = FALSE)
print(a$meanRisk)
print(a$diffRisk)
done <- proc.time()
cat("fit", (fitted - started)[["elapsed"]], "s, ate", (done - fitted)[["elapsed"]], "s, elapsed",
    (done - started)[["elapsed"]], "s\n")
