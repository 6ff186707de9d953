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

test_that("factor, character and logical covariates are coded as analyse codes them", {
  study <- coded_study()
  study$cell <- as.character(study$celltype)
  res <- pctdiff(Surv(time, status) ~ karno + cell + prior + old, study, "trt",
                 at = list(large = list(cell = "large", prior = 10)))
  indicators <- c("cell=large", "cell=smallcell", "cell=squamous")
  expect_identical(names(coef(res)), c("karno", indicators, "prior=0", "old=TRUE"))
  # A character vector's levels in byte order, a factor's in its own order
  # (prior's 10 before 0); the first is the reference.
  expect_identical(res$data$factors, list(cell = c("adeno", "large", "smallcell", "squamous"),
                                          prior = c("10", "0"), old = c("FALSE", "TRUE")))
  expect_identical(unlist(res$queries[1, c(indicators, "prior=0")], use.names = FALSE),
                   c(1, 0, 0, 0))
  expect_identical(res$queries$old, mean(study$old))

  # The same study with the indicators as numeric columns.
  numeric <- study
  for (level in c("large", "smallcell", "squamous")) numeric[[level]] <- +(study$cell == level)
  numeric$prior0 <- +(study$prior == "0")
  numeric$oldTRUE <- +study$old
  same <- pctdiff(Surv(time, status) ~ karno + large + smallcell + squamous + prior0 + oldTRUE,
                  numeric, "trt",
                  at = list(large = list(large = 1, smallcell = 0, squamous = 0, prior0 = 0)))
  expect_identical(unname(coef(same)), unname(coef(res)))
  expect_identical(same$queries[c("time_group1", "time_group2", "lower95", "upper95")],
                   res$queries[c("time_group1", "time_group2", "lower95", "upper95")])

  # And the fit of survival's coxph with the same reference levels, at its
  # tightest convergence: the README's 2e-12 standard errors.
  peer <- survival::coxph(Surv(time, status) ~ karno + cell + prior + old +
                            strata(trt), study, ties = "breslow",
                          control = survival::coxph.control(eps = 1e-14, iter.max = 100,
                                                            toler.chol = 1e-15))
  in_se <- abs(unname(coef(res)) - unname(coef(peer))) / sqrt(diag(vcov(peer)))
  expect_lte(max(in_se), 2e-12)
  expect_equal(unname(sqrt(diag(vcov(res)))), unname(sqrt(diag(vcov(peer)))), tolerance = 1e-12)
})

test_that("a factor's own level order, relevel() and factor(x) give coxph's coefficient table", {
  study <- survival::rotterdam
  study$size <- relevel(study$size, ">50")
  res <- pctdiff(Surv(dtime, death) ~ age + size + factor(grade), study, "hormon")
  expect_identical(res$data$factors, list(size = c(">50", "<=20", "20-50"), grade = c("2", "3")))
  expect_identical(names(coef(res)), c("age", "size=<=20", "size=20-50", "grade=3"))
  peer <- survival::coxph(Surv(dtime, death) ~ age + size + factor(grade) + strata(hormon), study,
                          ties = "breslow",
                          control = survival::coxph.control(eps = 1e-14, iter.max = 100,
                                                            toler.chol = 1e-15))
  expect_equal(unname(coef(res)), unname(coef(peer)), tolerance = 1e-10)
  expect_equal(unname(sqrt(diag(vcov(res)))), unname(sqrt(diag(vcov(peer)))), tolerance = 1e-10)
  expect_match(res$report, "factor \"size\": levels \">50\" \\(reference\\)", all = FALSE)
  expect_error(pctdiff(Surv(dtime, death) ~ age + grade + factor(grade), study, "hormon"),
               "\"grade\" is on the right side twice", class = "pctdiff_error")
})

test_that("calibrated intervals are the same on any number of threads, and differ by seed", {
  run <- function(threads, seed = 20261222) {
    pctdiff(Surv(time, status) ~ karno + celltype, veteran_study(), "trt", p = c(0.25, 0.5),
            interval = "calibrated", bootstrap = 30, seed = seed, threads = threads)
  }
  one <- run(1)
  expect_identical(run(3)[c("queries", "replicates")], one[c("queries", "replicates")])
  expect_identical(one$queries$replicates_kept + one$queries$replicates_left_out, c(30L, 30L))
  expect_false(identical(run(2, seed = 1)$queries$crit95, one$queries$crit95))
})

test_that("Surv(time, status) ~ 1 compares each group's own curve, as survfit draws it", {
  # Each group's exp(-H) curve of its Nelson-Aalen cumulative hazard, or its
  # Kaplan-Meier curve, at its event times; the fit is coxph's null fit
  # stratified by group. make_unadjusted_reference.R in the repository's
  # tests/data/peer checks the same against the command.
  study <- mixed_study()
  complete <- study[stats::complete.cases(study[c("time", "died", "arm")]), ]
  forms <- list(exp = survfit(Surv(time, died) ~ arm, complete, ctype = 1, stype = 2),
                product = survfit(Surv(time, died) ~ arm, complete))
  null <- coxph(Surv(time, died) ~ strata(arm), complete, ties = "breslow")
  for (curve in names(forms)) {
    res <- pctdiff(Surv(time, died) ~ 1, study, "arm", p = c(0.25, 0.5), curve = curve)
    expect_identical(res$data$rows_used, nrow(complete))
    expect_identical(nrow(res$fit$coefficients), 0L)
    expect_identical(dim(vcov(res)), c(0L, 0L))
    expect_equal(res$fit$loglik, null$loglik[1], tolerance = 1e-12)
    expect_identical(res$queries$profile, c("mean", "mean"))
    expect_true(all(res$queries$status == "ok"))
    sf <- forms[[curve]]
    label <- sub("^arm=", "", rep(names(sf$strata), sf$strata))
    page <- pctdiff:::plot_pages(res)[[1]]
    for (g in c("group1", "group2")) {
      events <- paste0("\"", label, "\"") == page[[g]]$label & sf$n.event > 0
      expect_equal(page[[g]]$time, sf$time[events], tolerance = 1e-15, label = curve)
      expect_equal(page[[g]]$survival, sf$surv[events], tolerance = 1e-13, label = curve)
    }
  }
})

test_that("each answered query has the p-value of null_difference, a refused one none", {
  study <- veteran_study()
  # Follow-up ends at day 200: neither group's curve falls to 0.1.
  study$status[study$time > 200] <- 0
  res <- pctdiff(Surv(time, status) ~ karno, study, "trt", p = c(0.5, 0.9))
  q <- res$queries
  expect_identical(q$status, c("ok", "not_reached_both"))
  expect_true(q$p_value[1] > 0 && q$p_value[1] < 1)
  expect_identical(q$p_value_bound, c(FALSE, NA))
  expect_true(is.na(q$p_value[2]))
  expect_identical(q$null_difference, c(0, 0))
  # Far from the interval the null is rejected at both levels.
  far <- pctdiff(Surv(time, status) ~ karno, study, "trt", p = 0.5,
                 null_difference = q$upper95[1] + 100)
  expect_true(far$queries$p_value < 0.05)
  expect_identical(far$queries$null_difference, q$upper95[1] + 100)
  expect_true(any(grepl("not estimable: the curves of", res$report, fixed = TRUE)))
  expect_error(pctdiff(Surv(time, status) ~ karno, study, "trt", null_difference = NA),
               "'null_difference' must be one finite number", fixed = TRUE)
})

test_that("the curves are the table of --curves, one row per step, with counts that add up", {
  res <- pctdiff(Surv(time, status) ~ karno, veteran_study(), "trt",
                 at = list("karno=60" = list(karno = 60), marginal = "marginal"))
  curves <- res$curves
  expect_identical(names(curves), c("profile", "estimand", "group", "time", "survival",
                                    "lower95", "upper95", "n_risk", "n_event", "n_censor"))
  expect_identical(unique(curves$profile), c("karno=60", "marginal"))
  expect_identical(unique(curves$estimand), c("conditional", "marginal"))
  peer <- survival::survfit(survival::coxph(Surv(time, status) ~ karno + strata(trt),
                                            veteran_study(), ties = "breslow"),
                            newdata = data.frame(karno = 60), censor = FALSE)
  ours <- curves[curves$profile == "karno=60", ]
  expect_equal(ours$time, peer$time)
  expect_equal(ours$survival, peer$surv, tolerance = 1e-9)
  expect_equal(ours$lower95, peer$lower, tolerance = 1e-9)
  expect_identical(ours$n_risk, as.integer(peer$n.risk))
  expect_identical(ours$n_event, as.integer(peer$n.event))
  for (g in unique(ours$group)) {
    steps <- ours[ours$group == g, ]
    expect_identical(head(steps$n_risk, -1) - head(steps$n_event, -1) - head(steps$n_censor, -1),
                     steps$n_risk[-1])
  }
})

test_that("many rows left out for missing values, and of other events, are R warnings", {
  study <- survival::flchain
  expect_warning(
    expect_warning(pctdiff(Surv(futime, death) ~ age + chapter, study, "sex"),
                   "7874 rows \\(72.5 %\\) are left out for a missing value: column \"chapter\""),
    "every one of the 2169 used is an event")
})
