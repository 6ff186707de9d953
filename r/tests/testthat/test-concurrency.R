# Several studies at once: in forked R processes, and on several threads of
# the engine in one process, the results are those of one study at a time.

concurrent_calls <- lapply(c(0.25, 0.5, 0.75), function(p) {
  list(formula = Surv(time, status) ~ karno + age + prior, p = c(p, 0.9),
       at = list(mean = NULL, "karno=70" = list(karno = 70)))
})

run_call <- function(call) {
  pctdiff(call$formula, veteran_study(), "trt", p = call$p, at = call$at)[c("fit", "queries")]
}

test_that("runs in forked processes give the results of runs one after another", {
  skip_on_os("windows")
  one_by_one <- lapply(concurrent_calls, run_call)
  at_once <- parallel::mclapply(rep(concurrent_calls, 2), run_call, mc.cores = 2)
  expect_identical(at_once, rep(one_by_one, 2))
})

test_that("runs on several threads at once give the result of one run", {
  if (!pctdiff:::engine_traits()$reentrant) {
    skip("the engine of this build keeps process-wide state")
  }
  alone <- pctdiff(Surv(time, status) ~ karno + age, veteran_study(), "trt", p = c(0.25, 0.5))
  copies <- pctdiff:::pctdiff_on_threads(8, Surv(time, status) ~ karno + age, veteran_study(),
                                         "trt", p = c(0.25, 0.5))
  expect_length(copies, 8)
  for (copy in copies) expect_identical(copy[c("data", "fit", "queries", "report")],
                                        alone[c("data", "fit", "queries", "report")])
})
