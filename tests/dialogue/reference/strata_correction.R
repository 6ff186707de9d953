# Reference values of IterationsTest.StrataCorrectionAgreesWithADoublePrecisionPeer
# (tests/phfit/iterations_test.cpp), computed with R's survival package:
#   Rscript tests/phfit/reference/strata_correction.R
# The fit forms a stratum of the three shortest times of each group (x2 = 1
# there, 0 elsewhere) and holds x2's coefficient at 0; the log partial
# likelihood and the standard error of x1 at the fitted coefficient, in
# those four strata, are evaluated here without iterating.
library(survival)
d <- data.frame(
  time   = c(1, 2, 3, 4, 5, 6, 7, 8, 9, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5),
  status = c(1, 1, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0),
  group  = c(rep(1, 9), rep(2, 9)),
  x1     = c(0.30, -0.80, 0.55, -0.20, 1.10, 0.40, -1.30, 0.90, 0.10,
             -0.60, 0.75, 0.05, 1.20, -0.45, 0.35, -0.95, 0.65, -0.15),
  x2     = c(1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0))
beta <- -0.292888582  # the fitted coefficient of x1
fit <- coxph(Surv(time, status) ~ x1 + strata(group, x2), data = d, ties = "breslow",
             init = beta, control = coxph.control(iter.max = 0))
cat(sprintf("loglik %.9f\nse %.9f\n", fit$loglik[1], sqrt(vcov(fit)[1, 1])))
# Output:
# loglik -12.807381087
# se 0.450478581
