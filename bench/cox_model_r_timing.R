# R's time for the fits that bench/cox_model_bench.cpp times, on the same
# data, for the side-by-side comparison:
#   Rscript bench/cox_model_r_timing.R        (from the repository root)
# Prints milliseconds per fit and nanoseconds per row for coxph() (the
# whole call, with its model frame) and for survival's compiled fit
# coxph.fit() called directly on the prepared matrices.
library(survival)

limit <- read.table("tests/data/reference/limit2000.txt")
names(limit) <- c("time", "status", "group", paste0("x", 1:12))
copies <- function(d, n) do.call(rbind, lapply(0:(n - 1), function(c) transform(d, time = time + c / 1000)))
formula <- as.formula(paste("Surv(time, status) ~", paste(paste0("x", 1:12), collapse = " + "),
                            "+ strata(group)"))

time_fits <- function(label, d, repeats) {
  x <- as.matrix(d[, paste0("x", 1:12)])
  y <- Surv(d$time, d$status)
  strata <- as.integer(factor(d$group))
  control <- coxph.control()
  whole <- system.time(for (i in seq_len(repeats)) coxph(formula, data = d, ties = "breslow"))[["elapsed"]]
  compiled <- system.time(for (i in seq_len(repeats))
    coxph.fit(x, y, strata, offset = NULL, init = NULL, control = control, weights = NULL,
              method = "breslow", rownames = NULL))[["elapsed"]]
  for (what in list(list("coxph", whole), list("coxph.fit", compiled))) {
    ms <- 1000 * what[[2]] / repeats
    cat(sprintf("%-10s %-10s rows %6d  %8.3f ms per fit  %8.1f ns per row\n",
                label, what[[1]], nrow(d), ms, 1e6 * ms / nrow(d)))
  }
}

time_fits("limit2000", limit, 200)
time_fits("8000 rows", copies(limit, 4), 50)
