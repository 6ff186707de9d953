# Rerun from the repository root: Rscript tests/data/peer/make_unadjusted_reference.R
#
# The peer values of the unadjusted curves (--covariates none,
# tests/batch/unadjusted_test.cpp): for each study, R's survfit by group with
# no covariates, the exp(-H) curve of the Nelson-Aalen cumulative hazard
# (ctype = 1, stype = 2) and the product-limit (Kaplan-Meier) curve
# (stype = 1), and the log partial likelihood of coxph with the groups as
# strata and no covariates. Writes unadjusted_curves.txt beside this script,
# one key per line:
#   study NAME: the lines that follow are that study's
#   loglik VALUE
#   curve FORM LABEL TIME SURV: the curve (exp or product) of the group
#     LABEL at each event time (rows with n.event > 0)
library(survival)

number <- function(x) sprintf("%.17g", x)
studies <- list(
  list(name = "veteran", file = "examples/veteran.csv", time = "time", group = "trt"),
  list(name = "retinopathy", file = "tests/data/public/retinopathy.csv", time = "futime",
       group = "trt"),
  list(name = "colon-death", file = "tests/data/public/colon-death.csv", time = "time",
       group = "rx", groups = c("Lev+5FU", "Obs")))

out <- sprintf("# R %s, survival %s; made by make_unadjusted_reference.R", getRversion(),
               packageVersion("survival"))
for (s in studies) {
  d <- read.csv(s$file, colClasses = "character")
  d <- data.frame(time = as.numeric(d[[s$time]]), status = as.numeric(d$status),
                  group = d[[s$group]])
  if (!is.null(s$groups)) d <- d[d$group %in% s$groups, ]
  out <- c(out, paste("study", s$name))
  null <- coxph(Surv(time, status) ~ strata(group), data = d, ties = "breslow")
  out <- c(out, paste("loglik", number(null$loglik[1])))
  forms <- list(exp = survfit(Surv(time, status) ~ group, data = d, ctype = 1, stype = 2),
                product = survfit(Surv(time, status) ~ group, data = d))
  for (form in names(forms)) {
    sf <- forms[[form]]
    label <- sub("^group=", "", rep(names(sf$strata), sf$strata))
    events <- sf$n.event > 0
    out <- c(out, sprintf("curve %s %s %s %s", form, label[events], number(sf$time[events]),
                          number(sf$surv[events])))
  }
}
writeLines(out, "tests/data/peer/unadjusted_curves.txt")
