# Marginal profiles, their target, and the answers at fixed times: the
# result's data frames, the report, and the refusals of bad requests.

test_that("marginal profiles and answers at fixed times are data frames of the CSV's columns", {
  res <- pctdiff(Surv(time, status) ~ karno + celltype, veteran_study(), "trt",
                 at = c("mean", "marginal", "marginal:2"), survival_at = c(100, 200), rmst = 300)
  expect_identical(res$queries$estimand, c("conditional", "marginal", "marginal"))
  expect_identical(res$queries$profile, c("mean", "marginal", "marginal:2"))
  expect_true(all(is.na(res$queries$karno[2:3])))
  expect_false(is.na(res$queries$karno[1]))
  expect_identical(names(res$survival_at),
                   c("profile", "estimand", "time", "survival_group1", "se_group1",
                     "lower95_group1", "upper95_group1", "survival_group2", "se_group2",
                     "lower95_group2", "upper95_group2", "difference", "se_difference",
                     "lower95", "upper95", "p_value"))
  expect_identical(names(res$rmst),
                   c("profile", "estimand", "tau", "rmst_group1", "se_group1", "rmst_group2",
                     "se_group2", "difference", "se_difference", "lower95", "upper95",
                     "lower90", "upper90", "p_value"))
  expect_identical(nrow(res$survival_at), 6L)
  expect_identical(res$survival_at$time, rep(c(100, 200), 3))
  expect_identical(res$rmst$estimand, c("conditional", "marginal", "marginal"))
  expect_equal(res$survival_at$difference,
               res$survival_at$survival_group1 - res$survival_at$survival_group2)
  printed <- utils::capture.output(print(res))
  expect_true(any(printed == "Survival at time 100, profile \"marginal\" (marginal)"))
  expect_true(any(printed == "Restricted mean survival time to 300, profile \"mean\" (conditional)"))
  expect_true(any(printed ==
                    "  marginal: each group's curve averaged over the 68 rows of group \"2\""))
  # Marginal profiles are drawn as `pctdiff analyse --plot` draws them.
  types <- vapply(pctdiff:::plot_pages(res), `[[`, "", "type")
  expect_true(all(c("query", "rmst") %in% types))
  # Without answers at fixed times, the frames have no rows.
  plain <- pctdiff(Surv(time, status) ~ karno, veteran_study(), "trt")
  expect_identical(nrow(plain$survival_at), 0L)
  expect_identical(nrow(plain$rmst), 0L)
  expect_identical(plain$queries$estimand, "conditional")
})

test_that("a target data frame is read with the study's levels and its missing values left out", {
  study <- veteran_study()
  target <- study[study$trt == 2, c("karno", "celltype")]
  # The same rows as the group's target: the same estimates (not the same
  # standard errors: a data frame's rows are fixed, a group's sampled).
  by_group <- pctdiff(Surv(time, status) ~ karno + celltype, study, "trt", at = "marginal:2",
                      survival_at = 100)
  given <- pctdiff(Surv(time, status) ~ karno + celltype, study, "trt", at = "marginal",
                   target = target, survival_at = 100)
  expect_equal(given$survival_at$survival_group1, by_group$survival_at$survival_group1,
               tolerance = 1e-12)
  expect_equal(given$queries$time_group1, by_group$queries$time_group1, tolerance = 1e-12)
  # Its celltype as characters, with a missing value: the row is left out.
  as_text <- target
  as_text$celltype <- as.character(as_text$celltype)
  as_text$karno[1] <- NA
  left_out <- pctdiff(Surv(time, status) ~ karno + celltype, study, "trt", at = "marginal",
                      target = as_text)
  expect_true(any(left_out$report ==
                    "  marginal: each group's curve averaged over the 67 rows of as_text"))
  unknown <- target
  unknown$celltype <- as.character(unknown$celltype)
  unknown$celltype[3] <- "giant"
  expect_error(pctdiff(Surv(time, status) ~ karno + celltype, study, "trt", at = "marginal",
                       target = unknown),
               "unknown, row 3: column \"celltype\": \"giant\" is not a level of the study's factor",
               fixed = TRUE, class = "pctdiff_error")
})

test_that("bad requests of marginal profiles and fixed times are refused naming the argument", {
  cases <- list(
    list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", at = "marginal:3")),
         "usage", "'at' \"marginal:3\": no group \"3\" to average over; the groups are \"1\" and \"2\""),
    list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", survival_at = 2000)),
         "input", "'survival_at': the time 2000 is beyond the follow-up of group \"1\", whose last time (event or censoring) is 553"),
    list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", rmst = -1)),
         "usage", "'rmst': \"-1\" is negative"),
    list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", rmst = NA_real_)),
         "usage", "'rmst': \"nan\" is not a number"),
    list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", survival_at = "a")),
         "usage", "'survival_at' must be NULL or one or more numbers"),
    list(quote(pctdiff(Surv(time, status) ~ karno + age, veteran, "trt", at = "marginal",
                       target = veteran[c("karno")])),
         "usage", "'target': no column \"age\""),
    list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", target = veteran)),
         "usage", "'target': no at = \"marginal\" profile averages over its rows"),
    list(quote(pctdiff(Surv(time, status) ~ karno, veteran, "trt", at = "marginal",
                       target = list(karno = 1))),
         "usage", "'target' must be NULL or a data frame"))
  veteran <- veteran_study()
  for (case in cases) {
    condition <- tryCatch(eval(case[[1]]), pctdiff_error = function(e) e)
    expect_s3_class(condition, "pctdiff_error")
    expect_identical(condition$kind, case[[2]], label = deparse1(case[[1]]))
    expect_true(grepl(case[[3]], conditionMessage(condition), fixed = TRUE),
                label = paste(deparse1(case[[1]]), conditionMessage(condition)))
  }
})

test_that("the answers at fixed times are those of pctdiff analyse --survival-csv and --rmst-csv", {
  program <- analyse_program()
  study <- one_two_study()
  file <- tempfile(fileext = ".csv")
  write_study(study[c("time", "status", "trt", "karno", "age")], file)
  res <- pctdiff(Surv(time, status) ~ karno + age, study, "trt", at = c("mean", "marginal"),
                 survival_at = c(30, 100), rmst = 200)
  survival <- tempfile(fileext = ".csv")
  rmst <- tempfile(fileext = ".csv")
  run_analyse(program, file, c("--time", "time", "--status", "status", "--group", "trt",
                               "--covariates", "karno,age", "--at", "mean", "--at", "marginal",
                               "--survival-at", "30,100", "--rmst", "200", "--survival-csv",
                               survival, "--rmst-csv", rmst))
  for (part in list(list(res$survival_at, survival), list(res$rmst, rmst))) {
    csv <- utils::read.csv(part[[2]], check.names = FALSE)
    expect_identical(names(part[[1]]), names(csv))
    for (column in names(csv)) expect_equal(part[[1]][[column]], csv[[column]], tolerance = 1e-15)
  }
})
