# Several studies at once: in forked R processes, and on several threads of
# the engine in one process, the results are those of one study at a time.

concurrent_calls <- lapply(c(0.25, 0.5, 0.75), function(p) {
  list(formula = Surv(time, status) ~ karno + age + celltype, p = c(p, 0.9),
       at = list(mean = NULL, "karno=70" = list(karno = 70)))
})

run_call <- function(call) {
  pctdiff(call$formula, veteran_study(), "trt", p = call$p, at = call$at)[c("fit", "queries")]
}

# The parts of a result that hold numbers and words (not the engine's state).
numbers <- c("data", "method", "fit", "queries", "replicates", "report")

test_that("runs in forked processes give the results of runs one after another", {
  skip_on_os("windows")
  one_by_one <- lapply(concurrent_calls, run_call)
  at_once <- parallel::mclapply(rep(concurrent_calls, 2), run_call, mc.cores = 2)
  expect_identical(at_once, rep(one_by_one, 2))
})

test_that("runs on several threads at once give the result of one run", {
  runs <- list(
    test = list(interval = "test"),
    calibrated = list(interval = "calibrated", bootstrap = 20, threads = 2))
  for (name in names(runs)) {
    study <- veteran_study()
    arguments <- c(list(Surv(time, status) ~ karno + age + celltype, quote(study), "trt",
                        p = c(0.25, 0.5)), runs[[name]])
    alone <- do.call(pctdiff, arguments)
    copies <- do.call(pctdiff:::pctdiff_on_threads, c(list(6), arguments))
    expect_length(copies, 6)
    for (copy in copies) expect_identical(copy[numbers], alone[numbers], label = name)
  }
})
