# Rerun from the repository root: Rscript tests/data/peer/make_curves_table_reference.R
#
# The peer of one conditional curve of `pctdiff analyse --curves`
# (tests/batch/curve_table_test.cpp): examples/veteran.csv (status 2 = died)
# fitted by R's stratified Cox model with Breslow ties, and survfit's curve
# under karno = 60, diagtime = 8, age = 60, prior = 0 with its log-scale 95%
# limits, at each group's event times (censor = FALSE). Writes
# veteran_curves_table.csv beside this script: group (the trt label), time,
# survival, lower95, upper95, n_risk, n_event.
library(survival)

veteran <- read.csv("examples/veteran.csv")
fit <- coxph(Surv(time, status == 2) ~ karno + diagtime + age + prior + strata(trt),
             data = veteran, ties = "breslow",
             control = coxph.control(eps = 1e-14, iter.max = 100, toler.chol = 1e-15))
curve <- survfit(fit, newdata = data.frame(karno = 60, diagtime = 8, age = 60, prior = 0),
                 censor = FALSE, conf.type = "log")
group <- sub("^trt=", "", rep(names(curve$strata), curve$strata))
number <- function(x) sprintf("%.17g", x)
table <- data.frame(group = group, time = number(curve$time), survival = number(curve$surv),
                    lower95 = number(curve$lower), upper95 = number(curve$upper),
                    n_risk = curve$n.risk, n_event = curve$n.event)
writeLines(sprintf("# R %s, survival %s; made by make_curves_table_reference.R", getRversion(),
                   packageVersion("survival")),
           "tests/data/peer/veteran_curves_table.csv")
suppressWarnings(write.table(table, "tests/data/peer/veteran_curves_table.csv", sep = ",", quote = FALSE,
            row.names = FALSE, append = TRUE))
