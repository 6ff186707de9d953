# Marginal (G-formula) survival at fixed times from riskRegression's ate on
# a stratified Cox fit, on the veteran study with its times made distinct
# (a fixed uniform jitter below half a day): without tied times the
# influence function of the marginal curve is unambiguous, so the standard
# errors are compared to 1e-7. Writes veteran-untied.csv (the study) and
# marginal_veteran.txt (the answers), beside this script:
#   Rscript tests/data/peer/make_untied_marginal_reference.R
suppressMessages({library(survival); library(riskRegression)})
here <- dirname(sub("--file=", "", grep("--file=", commandArgs(FALSE), value = TRUE)))
set.seed(1)
d <- survival::veteran
d$time <- d$time + runif(nrow(d)) / 2
d <- d[, c("time", "status", "trt", "karno", "age")]
write.csv(d, file.path(here, "veteran-untied.csv"), row.names = FALSE)
d$trt <- factor(d$trt)
fit <- coxph(Surv(time, status) ~ strata(trt) + karno + age, data = d,
             ties = "breslow", x = TRUE, y = TRUE)
times <- c(30, 100, 250)
a <- ate(fit, data = d, treatment = "trt", times = times, se = TRUE, B = 0, verbose = FALSE)
out <- file(file.path(here, "marginal_veteran.txt"), "w")
writeLines("# time group survival se | time difference(1-2) se  (riskRegression ate, G-formula)", out)
m <- as.data.frame(a$meanRisk)
for (i in seq_len(nrow(m))) {
  writeLines(sprintf("survival %.17g %s %.17g %.17g", m$time[i], m$treatment[i],
                     1 - m$estimate[i], m$se[i]), out)
}
dr <- as.data.frame(a$diffRisk)
for (i in seq_len(nrow(dr))) {
  # diffRisk is risk(B) - risk(A) = survival(A) - survival(B), A = 1, B = 2.
  writeLines(sprintf("difference %.17g %.17g %.17g", dr$time[i], dr$estimate[i], dr$se[i]), out)
}
close(out)
