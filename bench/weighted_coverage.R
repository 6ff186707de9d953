# The coverage of the default (test) and the calibrated intervals of the
# median difference at x = 0 under inverse probability weights, by the R
# package. Rerun from the repository root, with the package installed
# (scripts/r-package.sh install):
#   Rscript bench/weighted_coverage.R REPLICATES ROWS [LIBRARY]
#
# The scenario: x standard normal, the group "a" with probability
# plogis(0.8 x) (confounded), Weibull baselines of shape 1.3 and scales 10
# ("a") and 14 ("b"), coefficient 0.6, censoring uniform on (0, 40). The
# weights are 1 / P(own group | x) from the logistic model fitted to each
# study (`w`), and the same divided by their mean within each group (`wn`,
# each group's weights summing to its rows). The truth is the difference of
# the two groups' medians at x = 0. Prints the share of the replicates whose
# interval holds it, for the unweighted fit, `w`, `wn` and `w` calibrated.
args <- commandArgs(TRUE)
reps <- as.integer(args[1])
n <- as.integer(args[2])
library(pctdiff, lib.loc = if (length(args) >= 3) args[3] else NULL)
library(survival)
set.seed(20270102)
truth <- (10 - 14) * log(2)^(1 / 1.3)
columns <- c("unweighted", "w", "wn", "w_calibrated")
hits95 <- stats::setNames(numeric(4), columns)
hits90 <- hits95
done <- 0
for (r in seq_len(reps)) {
  x <- rnorm(n)
  arm <- ifelse(runif(n) < plogis(0.8 * x), "a", "b")
  scale <- ifelse(arm == "a", 10, 14)
  event <- scale * (-log(runif(n)) / exp(0.6 * x))^(1 / 1.3)
  censor <- runif(n, 0, 40)
  d <- data.frame(time = pmin(event, censor), status = as.integer(event <= censor), arm = arm,
                  x = x)
  p <- fitted(glm(arm == "a" ~ x, data = d, family = binomial))
  d$w <- ifelse(d$arm == "a", 1 / p, 1 / (1 - p))
  d$wn <- d$w / ave(d$w, d$arm)
  run <- function(...) {
    pctdiff(Surv(time, status) ~ x, d, "arm", groups = c("a", "b"), at = list(z = list(x = 0)),
            threads = 1, ...)$queries
  }
  answers <- tryCatch(list(unweighted = run(), w = run(weights = w), wn = run(weights = wn),
                           w_calibrated = run(weights = w, interval = "calibrated",
                                              bootstrap = 200, seed = r)),
                      error = function(e) NULL)
  if (is.null(answers)) next
  holds <- function(q, lower, upper) isTRUE(q[[lower]] <= truth && truth <= q[[upper]])
  for (name in columns) {
    hits95[name] <- hits95[name] + holds(answers[[name]], "lower95", "upper95")
    hits90[name] <- hits90[name] + holds(answers[[name]], "lower90", "upper90")
  }
  done <- done + 1
}
cat("replicates", done, "of", reps, "rows", n, "\n")
print(rbind(coverage95 = hits95 / done, coverage90 = hits90 / done), digits = 3)
