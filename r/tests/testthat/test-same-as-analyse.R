# The same study through pctdiff() and through `pctdiff analyse` (from a
# CSV file written by R itself) gives the same numbers in every field of the
# JSON, the CSV and the text report, to the last bit.

# Each case: the data, the call's arguments, and the command's options.
identity_cases <- list(
  veteran = list(
    data = veteran_study(),
    formula = Surv(time, status) ~ karno + age + diagtime + prior,
    group = "trt",
    p = c(0.25, 0.5, 0.9),
    at = list(mean = NULL, "karno=80" = list(karno = 80), "age=70,prior=10" = "age=70,prior=10"),
    groups = c(1, 2),
    options = c("--time", "time", "--status", "status", "--group", "trt",
                "--covariates", "karno,age,diagtime,prior", "--p", "0.25,0.5,0.9",
                "--at", "mean", "--at", "karno=80", "--at", "age=70,prior=10",
                "--groups", "1,2")),
  mixed = list(
    data = mixed_study(),
    formula = Surv(time, died) ~ x + dose,
    group = "arm",
    p = c(0.3, 0.5),
    at = list(mean = NULL, "x=61.25" = list(x = 61.25)),
    groups = NULL,
    options = c("--time", "time", "--status", "died", "--event-value", "TRUE", "--group", "arm",
                "--covariates", "x,dose", "--p", "0.3,0.5", "--at", "mean", "--at", "x=61.25")),
  warned = list(
    data = ordered_study(),
    formula = Surv(time, status) ~ x,
    group = "arm",
    p = 0.5,
    at = list("x=3" = list(x = 3)),
    groups = NULL,
    options = c("--time", "time", "--status", "status", "--group", "arm", "--covariates", "x",
                "--at", "x=3"))
)

run_case <- function(case) {
  withCallingHandlers(
    pctdiff(case$formula, data = case$data, group = case$group, p = case$p, at = case$at,
            groups = case$groups),
    pctdiff_warning = function(w) invokeRestart("muffleWarning"))
}

number <- function(value) if (is.null(value)) NA_real_ else engine_real(value)

# The case's data as a CSV file for the command.
case_file <- function(case) {
  file <- tempfile(fileext = ".csv")
  write_study(case$data, file)
  file
}

test_that("every field of the JSON is the same as in the R result", {
  program <- analyse_program()
  for (name in names(identity_cases)) {
    case <- identity_cases[[name]]
    file <- case_file(case)
    json <- jsonlite::fromJSON(paste(run_analyse(program, file, c(case$options, "--format", "json")),
                                     collapse = "\n"), simplifyVector = FALSE)
    res <- run_case(case)

    expect_identical(res$data$rows_read, as.integer(json$data$rows_read), label = name)
    expect_identical(res$data$rows_used, as.integer(json$data$rows_used), label = name)
    expect_identical(res$data$left_out, as.integer(json$data$rows_left_out), label = name)
    groups <- json$data$groups
    expect_identical(res$data$groups$label, vapply(groups, `[[`, "", "label"), label = name)
    expect_identical(res$data$groups$rows, vapply(groups, function(g) as.integer(g$rows), 0L))
    expect_identical(res$data$groups$events, vapply(groups, function(g) as.integer(g$events), 0L))

    expect_identical(res$fit$loglik, number(json$fit$loglik), label = name)
    expect_identical(res$fit$warnings, as.character(unlist(json$fit$warnings)), label = name)
    coefficients <- json$fit$coefficients
    expect_identical(res$fit$coefficients$name, vapply(coefficients, `[[`, "", "name"))
    for (field in c("estimate", "se", "z", "p_value", "hazard_ratio")) {
      expect_identical(res$fit$coefficients[[field]],
                       vapply(coefficients, function(c) number(c[[field]]), 0),
                       label = paste(name, field))
    }

    queries <- json$queries
    expect_identical(nrow(res$queries), length(queries), label = name)
    for (q in seq_along(queries)) {
      query <- queries[[q]]
      row <- res$queries[q, ]
      label <- paste(name, "query", q)
      expect_identical(row$profile, query$profile, label = label)
      expect_identical(row$status, query$status, label = label)
      for (covariate in names(query$covariates)) {
        expect_identical(row[[covariate]], number(query$covariates[[covariate]]), label = label)
      }
      expected <- c(p = number(query$p), survival_level = number(query$survival_level),
                    time_group1 = number(query$time_group1),
                    time_group2 = number(query$time_group2),
                    difference = number(query$difference),
                    lower95 = number(query$ci95[[1]]), upper95 = number(query$ci95[[2]]),
                    lower90 = number(query$ci90[[1]]), upper90 = number(query$ci90[[2]]))
      expect_identical(unlist(row[names(expected)]), expected, label = label)
    }
  }
})

test_that("as.data.frame has the columns and values of the CSV, and print the text report", {
  program <- analyse_program()
  for (name in names(identity_cases)) {
    case <- identity_cases[[name]]
    file <- case_file(case)
    res <- run_case(case)
    frame <- as.data.frame(res)

    csv <- utils::read.csv(text = run_analyse(program, file, c(case$options, "--format", "csv")),
                           colClasses = "character", check.names = FALSE, na.strings = NULL)
    expect_identical(names(frame), names(csv), label = name)
    for (column in names(csv)) {
      expected <- if (column %in% c("profile", "status")) csv[[column]] else
        number(ifelse(nzchar(csv[[column]]), as.numeric(csv[[column]]), NA_real_))
      expect_identical(frame[[column]], expected, label = paste(name, column))
    }

    # The report names the data by its file there and by the data's name here.
    text <- run_analyse(program, file, case$options)
    expect_identical(res$report[-1], text[-1], label = name)
    expect_identical(res$report[1], "Data: case$data")
    printed <- utils::capture.output(print(res))
    expect_identical(utils::tail(printed, length(res$report)), res$report, label = name)
  }
})
