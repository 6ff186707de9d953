# A study whose covariate x is given in many units, and R's fits of it: the
# double-precision fit must give the same answers whatever the unit.
# Rerun from the repository root with:
#   Rscript tests/data/peer/make_unit_reference.R
# It writes tests/data/peer/unit_study.txt (rows "time status group x w":
# 200 rows, two groups of 100, x normal with three decimals, w 0/1) and
# tests/data/peer/unit_scales.txt: for each scale c, R's fit with x times c,
# one line "c coef_x coef_w se_x se_w loglik" with coef_x and se_x
# multiplied back by c (so that every line should read alike). R's coxph
# refuses c = 1e-160 ("Loglik converged before variable 1"), which is left
# out; at 1e160 its standard error of x is off in the third digit.
library(survival)

digits <- function(x) formatC(x, digits = 17, format = "g")

set.seed(26)
n <- 200
group <- rep(1:2, each = n / 2)
x <- round(rnorm(n), 3)
w <- rbinom(n, 1, 0.4)
rate <- ifelse(group == 1, 0.02, 0.03) * exp(0.5 * x - 0.4 * w)
event <- rexp(n, rate)
censor <- runif(n, 0, 120)
d <- data.frame(time = ceiling(pmin(event, censor)), status = as.integer(event <= censor),
                group = group, x = x, w = w)
write.table(d, "tests/data/peer/unit_study.txt", row.names = FALSE, col.names = FALSE,
            quote = FALSE)

control <- coxph.control(eps = 1e-14, iter.max = 100, toler.chol = 1e-15)
lines <- character()
for (c in c(1e-99, 1e-8, 1e-4, 1e-3, 1, 1e3, 1e4, 1e8, 1e99)) {
  e <- d
  e$x <- d$x * c
  fit <- coxph(Surv(time, status) ~ x + w + strata(group), data = e, ties = "breslow",
               control = control)
  coef <- unname(fit$coefficients) * c(c, 1)
  se <- sqrt(diag(fit$var)) * c(c, 1)
  lines <- c(lines, paste(trimws(digits(c)), paste(digits(c(coef, se, fit$loglik[2])), collapse = " ")))
}
writeLines(lines, "tests/data/peer/unit_scales.txt")
