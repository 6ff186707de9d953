# What a result holds, beyond the identity with `pctdiff analyse`: the status
# and missing-value rules of the data frame, the profiles, and the methods.

numbers_of <- function(res) {
  list(fit = res$fit[c("loglik", "coefficients", "vcov")], queries = as.data.frame(res))
}

test_that("the status codings of Surv() give the same study", {
  study <- veteran_study()
  base <- pctdiff(Surv(time, status) ~ karno + age, study, "trt", p = c(0.25, 0.5))
  codings <- list(logical = study$status == 1, one_two = study$status + 1,
                  integer = as.integer(study$status))
  for (coding in names(codings)) {
    recoded <- study
    recoded$status <- codings[[coding]]
    res <- pctdiff(Surv(time, status) ~ karno + age, recoded, "trt", p = c(0.25, 0.5))
    expect_identical(numbers_of(res), numbers_of(base), label = coding)
  }
})

test_that("rows with a missing value in a used column are left out and counted", {
  study <- mixed_study()
  res <- pctdiff(Surv(time, died) ~ x + dose, study, "arm", p = c(0.3, 0.5))
  used <- c("time", "died", "arm", "x", "dose")
  complete <- study[stats::complete.cases(study[used]), ]
  expect_identical(res$data$left_out, nrow(study) - nrow(complete))
  expect_identical(res$data$rows_read, nrow(study))
  expect_identical(res$data$rows_used, nrow(complete))
  expect_identical(sum(res$data$groups$rows), nrow(complete))
  # The same as the study without those rows, the unused column's NA aside.
  expect_identical(numbers_of(pctdiff(Surv(time, died) ~ x + dose, complete, "arm",
                                      p = c(0.3, 0.5))),
                   numbers_of(res))
})

test_that("the groups come in the order of first appearance unless given", {
  study <- mixed_study()
  first <- pctdiff(Surv(time, died) ~ x, study, "arm")
  expect_identical(first$data$groups$label, mixed_labels)
  swapped <- pctdiff(Surv(time, died) ~ x, study, "arm", groups = rev(mixed_labels))
  expect_identical(swapped$data$groups$label, rev(mixed_labels))
  expect_identical(swapped$queries$time_group1, first$queries$time_group2)
})

test_that("a profile is named by its name in 'at', else by its text", {
  study <- veteran_study()
  forms <- list(list(old = list(age = 70, karno = 50)), list(old = "age=70,karno=50"),
                list(list(age = 70, karno = 50)))
  results <- lapply(forms, function(at) pctdiff(Surv(time, status) ~ karno + age, study, "trt",
                                                at = at))
  expect_identical(results[[1]]$queries$profile, "old")
  expect_identical(results[[3]]$queries$profile, "age=70,karno=50")
  expect_identical(results[[2]]$queries, results[[1]]$queries)
  expect_identical(results[[3]]$queries[-1], results[[1]]$queries[-1])
  expect_identical(unlist(results[[1]]$queries[c("karno", "age")], use.names = FALSE), c(50, 70))
  means <- pctdiff(Surv(time, status) ~ karno + age, study, "trt")$queries
  expect_equal(unlist(means[c("karno", "age")], use.names = FALSE),
               c(mean(study$karno), mean(study$age)), tolerance = 1e-6)
})

test_that("coef and vcov name the covariates and agree with the coefficient table", {
  res <- pctdiff(Surv(time, status) ~ karno + age + diagtime, veteran_study(), "trt")
  estimates <- coef(res)
  expect_identical(names(estimates), c("karno", "age", "diagtime"))
  expect_identical(unname(estimates), res$fit$coefficients$estimate)
  covariance <- vcov(res)
  expect_identical(dimnames(covariance), list(names(estimates), names(estimates)))
  expect_identical(covariance, t(covariance))
  expect_equal(sqrt(diag(covariance)), stats::setNames(res$fit$coefficients$se, names(estimates)),
               tolerance = 1e-6)
})

test_that("the fit's warnings are R warnings and stay in the result", {
  warnings <- character()
  res <- withCallingHandlers(
    pctdiff(Surv(time, status) ~ x, ordered_study(), "arm"),
    pctdiff_warning = function(w) {
      warnings <<- c(warnings, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
  expect_gt(length(res$fit$warnings), 0)
  expect_identical(warnings, res$fit$warnings)
  expect_identical(suppressWarnings(pctdiff(Surv(time, status) ~ karno, veteran_study(),
                                            "trt"))$fit$warnings, character())
})
