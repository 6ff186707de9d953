# Reference values of the double-precision stratified Cox fit, made with R's
# survival package (a peer implementation) and stored beside this script.
# Rerun from the repository root with:
#   Rscript tests/data/peer/make_fit_reference.R
# It reads tests/data/reference/NAME.txt (time, status, group, covariates;
# the group is the stratum) and tests/data/peer/dominant_groups.txt, and
# writes tests/data/peer/NAME.fit: one key per line followed by its numbers
# with 17 significant digits. Keys: nef, loglik0 (log partial likelihood at
# beta = 0), loglik (at the estimates), coef, se, cov (NEF by NEF, column by
# column), means, iter.
library(survival)

control <- coxph.control(eps = 1e-14, iter.max = 100, toler.chol = 1e-15)
digits <- function(x) formatC(x, digits = 17, format = "g")

write_fit <- function(name, fit, covariates) {
  lines <- c(
    paste("name", name),
    paste("r", R.version.string, "survival", as.character(packageVersion("survival"))),
    paste("nef", length(covariates)),
    paste("loglik0", digits(fit$loglik[1])),
    paste("loglik", digits(fit$loglik[2])),
    paste("coef", paste(digits(unname(fit$coefficients)), collapse = " ")),
    paste("se", paste(digits(sqrt(diag(fit$var))), collapse = " ")),
    paste("cov", paste(digits(as.vector(fit$var)), collapse = " ")),
    paste("means", paste(digits(unname(fit$means)), collapse = " ")),
    paste("iter", fit$iter))
  writeLines(lines, file.path("tests/data/peer", paste0(name, ".fit")))
}

for (name in c("veteran", "ovarian", "kidney", "rats", "limit2000")) {
  d <- read.table(file.path("tests/data/reference", paste0(name, ".txt")))
  covariates <- paste0("x", seq_len(ncol(d) - 3))
  names(d) <- c("time", "status", "group", covariates)
  formula <- as.formula(paste("Surv(time, status) ~", paste(covariates, collapse = " + "),
                              "+ strata(group)"))
  fit <- coxph(formula, data = d, ties = "breslow", control = control)
  write_fit(name, fit, covariates)
}

# The study in which tie groups dominate their stratum: in group 1 the
# three earliest events (x1 = 1) have risk scores that run away from the
# rest. Fitted with those rows as a stratum of their own, x1 is constant
# within every stratum and drops out; x2 is estimated within the three strata.
d <- read.table("tests/data/peer/dominant_groups.txt")
names(d) <- c("time", "status", "group", "x1", "x2")
d$strata3 <- ifelse(d$group == 1 & d$x1 == 1, 3, d$group)
fit <- coxph(Surv(time, status) ~ x2 + strata(strata3), data = d, ties = "breslow",
             control = control)
write_fit("dominant_groups", fit, "x2")
