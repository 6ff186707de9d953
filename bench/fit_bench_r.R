# R's compiled Cox fit on the rows of bench/fit_bench.cpp, for the cost per
# row side by side with BM_FitLimit2000 (R is not needed to build or test
# pctdiff). Run from the top of the tree:
#   Rscript bench/fit_bench_r.R [REPETITIONS]
# The 8000 rows are limit2000's rows four times, copy b (from 0) with its
# times multiplied by 1 + b / 1000, as fit_bench builds them. coxph.fit is
# the fit that coxph calls once it has built the model matrix; coxph itself
# is timed too, with its model frame and formula handling.
library(survival)
args <- commandArgs(TRUE)
reps <- if (length(args) > 0) as.integer(args[1]) else 50
d <- read.table("tests/data/reference/limit2000.txt")
names(d) <- c("time", "status", "group", paste0("x", 1:12))
for (copies in c(1, 4)) {
  rows <- do.call(rbind, lapply(0:(copies - 1), function(b) {
    e <- d
    e$time <- e$time * (1 + b / 1000)
    e
  }))
  x <- as.matrix(rows[, 4:15])
  y <- Surv(rows$time, rows$status)
  fit <- function() {
    coxph.fit(x, y, strata = rows$group, offset = NULL, init = NULL, control = coxph.control(),
              weights = NULL, method = "breslow", rownames = NULL)
  }
  formula <- Surv(time, status) ~ x1 + x2 + x3 + x4 + x5 + x6 + x7 + x8 + x9 + x10 + x11 + x12 +
    strata(group)
  full <- function() coxph(formula, data = rows, ties = "breslow")
  invisible(fit())
  invisible(full())
  t1 <- system.time(for (i in seq_len(reps)) fit())[["elapsed"]] / reps
  t2 <- system.time(for (i in seq_len(max(1, reps %/% 5))) full())[["elapsed"]] / max(1, reps %/% 5)
  n <- nrow(rows)
  cat(sprintf("%5d rows: coxph.fit %7.2f ms (%.3f us/row), coxph %7.2f ms (%.3f us/row)\n",
              n, t1 * 1e3, t1 * 1e6 / n, t2 * 1e3, t2 * 1e6 / n))
}
