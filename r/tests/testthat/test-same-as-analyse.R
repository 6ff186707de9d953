# The same study through pctdiff() and through `pctdiff analyse` (from a
# CSV file written by R itself) gives the same numbers in every field of the
# JSON, the CSV and the text report, to the last bit.

# The study with the levels of factor `name` in byte order, as `pctdiff
# analyse` sorts a text column's: pctdiff() keeps a factor's own order,
# which the command can match only in its reference (--reference).
sorted_levels <- function(study, name) {
  study[[name]] <- factor(as.character(study[[name]]), levels = sort(levels(study[[name]])))
  study
}

# Each case: the data, the call's arguments, and the command's options.
identity_cases <- list(
  veteran = list(
    data = veteran_study(),
    formula = Surv(time, status) ~ karno + age + diagtime + prior,
    group = "trt",
    args = list(p = c(0.25, 0.5, 0.9), groups = c(1, 2),
                at = list(mean = NULL, "karno=80" = list(karno = 80),
                          "age=70,prior=10" = "age=70,prior=10")),
    options = c("--time", "time", "--status", "status", "--group", "trt",
                "--covariates", "karno,age,diagtime,prior", "--p", "0.25,0.5,0.9",
                "--at", "mean", "--at", "karno=80", "--at", "age=70,prior=10",
                "--groups", "1,2")),
  factors = list(
    data = sorted_levels(coded_study(), "celltype"),
    formula = Surv(time, status) ~ karno + celltype + prior + old,
    group = "trt",
    args = list(p = c(0.3, 0.6), curve = "product",
                at = list(mean = NULL, "celltype=large,prior=10" =
                            list(celltype = "large", prior = 10),
                          "old=TRUE" = list(old = TRUE))),
    options = c("--time", "time", "--status", "status", "--group", "trt",
                "--covariates", "karno,celltype,prior,old", "--factors", "prior",
                "--reference", "prior=10",
                "--p", "0.3,0.6", "--curve", "product", "--at", "mean",
                "--at", "celltype=large,prior=10", "--at", "old=TRUE")),
  calibrated = list(
    data = sorted_levels(coded_study(), "celltype"),
    formula = Surv(time, status) ~ karno + celltype + prior,
    group = "trt",
    args = list(p = c(0.1, 0.5, 0.92, 0.966, 0.97), interval = "calibrated", bootstrap = 40,
                seed = 977, threads = 2,
                at = list("celltype=squamous" = list(celltype = "squamous"))),
    options = c("--time", "time", "--status", "status", "--group", "trt",
                "--covariates", "karno,celltype,prior", "--factors", "prior",
                "--reference", "prior=10",
                "--p", "0.1,0.5,0.92,0.966,0.97", "--interval", "calibrated", "--bootstrap", "40",
                "--seed", "977", "--threads", "2", "--at", "celltype=squamous")),
  simultaneous = list(
    data = veteran_study(),
    formula = Surv(time, status) ~ karno + age,
    group = "trt",
    args = list(p = c(0.25, 0.5, 0.75), interval = "calibrated", bootstrap = 60, seed = 5,
                threads = 2, simultaneous = TRUE,
                at = list(mean = NULL, "karno=80" = list(karno = 80))),
    options = c("--time", "time", "--status", "status", "--group", "trt",
                "--covariates", "karno,age", "--p", "0.25,0.5,0.75", "--interval", "calibrated",
                "--bootstrap", "60", "--seed", "5", "--threads", "2", "--simultaneous",
                "--at", "mean", "--at", "karno=80")),
  mixed = list(
    data = mixed_study(),
    formula = Surv(time, died) ~ x + dose,
    group = "arm",
    args = list(p = c(0.3, 0.5), at = list(mean = NULL, "x=61.25" = list(x = 61.25))),
    options = c("--time", "time", "--status", "died", "--group", "arm",
                "--covariates", "x,dose", "--p", "0.3,0.5", "--at", "mean", "--at", "x=61.25")),
  one_two = list(
    data = sorted_levels(one_two_study(), "celltype"),
    formula = Surv(time, status) ~ karno + celltype,
    group = "trt",
    args = list(p = c(0.25, 0.5)),
    options = c("--time", "time", "--status", "status", "--group", "trt",
                "--covariates", "karno,celltype", "--p", "0.25,0.5")),
  one_two_of_three_groups = list(
    data = one_two_three_groups(),
    formula = Surv(time, status) ~ karno + age,
    group = "trt",
    args = list(groups = c(2, 1)),
    options = c("--time", "time", "--status", "status", "--group", "trt",
                "--covariates", "karno,age", "--groups", "2,1")),
  unadjusted = list(
    data = mixed_study(),
    formula = Surv(time, died) ~ 1,
    group = "arm",
    args = list(p = c(0.25, 0.5), curve = "product"),
    options = c("--time", "time", "--status", "died", "--group", "arm", "--covariates", "none",
                "--p", "0.25,0.5", "--curve", "product")),
  warned = list(
    data = ordered_study(),
    formula = Surv(time, status) ~ x,
    group = "arm",
    args = list(at = list("x=3" = list(x = 3))),
    options = c("--time", "time", "--status", "status", "--group", "arm", "--covariates", "x",
                "--at", "x=3"))
)

run_case <- function(case) {
  withCallingHandlers(
    do.call(pctdiff, c(list(case$formula, data = quote(case$data), group = case$group),
                       case$args)),
    pctdiff_warning = function(w) invokeRestart("muffleWarning"))
}

number <- function(value) if (is.null(value)) NA_real_ else as.double(value)
flag <- function(value) if (is.null(value)) NA else value
whole <- function(value) if (is.null(value)) NA_integer_ else as.integer(value)

# The case's data as a CSV file for the command.
case_file <- function(case) {
  file <- tempfile(fileext = ".csv")
  write_study(case$data, file)
  file
}

case_json <- function(program, file, case) {
  jsonlite::fromJSON(paste(run_analyse(program, file, c(case$options, "--format", "json")),
                           collapse = "\n"), simplifyVector = FALSE)
}

test_that("the cases cover factors, the product curve, calibrated intervals and warnings", {
  methods <- lapply(identity_cases, function(case) run_case(case)$method)
  expect_setequal(vapply(methods, `[[`, "", "curve"), c("exp", "product"))
  expect_setequal(vapply(methods, `[[`, "", "interval"), c("test", "calibrated"))
  calibrated <- run_case(identity_cases$calibrated)
  expect_gt(length(calibrated$data$factors), 0)
  # Replicates left out (with their warning), a failed bootstrap, a refusal.
  expect_gt(max(calibrated$queries$replicates_left_out, na.rm = TRUE), 0)
  expect_true(all(c("ok", "bootstrap_failed", "not_reached_group1") %in%
                    calibrated$queries$status))
  expect_gt(length(calibrated$fit$warnings), 0)
})

test_that("a status coded 1/2 is read as Surv() reads it, whatever the form of the response", {
  coded <- one_two_study()
  for (formula in list(Surv(time, status == 2) ~ karno, Surv(time, event = status) ~ karno,
                       survival::Surv(time, status) ~ karno)) {
    expect_identical(pctdiff(formula, coded, "trt")$fit$coefficients,
                     pctdiff(Surv(time, status) ~ karno, veteran_study(), "trt")$fit$coefficients,
                     label = deparse1(formula))
  }
  res <- pctdiff(Surv(time, status) ~ karno, coded, "trt")
  expect_identical(res$data$groups$events, c(64L, 64L))
  expect_true("  status: \"2\" = event, \"1\" = censored (codes 1/2 read as R's Surv reads them)" %in%
                res$report)
})

test_that("every field of the JSON is the same as in the R result", {
  program <- analyse_program()
  for (name in names(identity_cases)) {
    case <- identity_cases[[name]]
    json <- case_json(program, case_file(case), case)
    res <- run_case(case)

    data <- json$data
    expect_identical(res$data$rows_read, whole(data$rows_read), label = name)
    expect_identical(res$data$rows_used, whole(data$rows_used), label = name)
    expect_identical(res$data$left_out, whole(data$rows_left_out), label = name)
    expect_identical(res$data$other_groups, whole(data$rows_other_groups), label = name)
    groups <- data$groups
    expect_identical(res$data$groups$label, vapply(groups, `[[`, "", "label"), label = name)
    expect_identical(res$data$groups$rows, vapply(groups, function(g) whole(g$rows), 0L))
    expect_identical(res$data$groups$events, vapply(groups, function(g) whole(g$events), 0L))
    factors <- stats::setNames(lapply(data$factors, function(f) as.character(unlist(f$levels))),
                               vapply(data$factors, `[[`, "", "name"))
    expect_identical(res$data$factors, factors, label = name)

    method <- json$method
    expect_identical(res$method, list(engine = method$engine, curve = method$curve,
                                      interval = method$interval,
                                      bootstrap = whole(method$bootstrap),
                                      seed = number(method$seed)), label = name)

    expect_identical(res$fit$loglik, number(json$fit$loglik), label = name)
    expect_identical(res$fit$warnings, as.character(unlist(json$fit$warnings)), label = name)
    coefficients <- json$fit$coefficients
    expect_identical(res$fit$coefficients$name, vapply(coefficients, `[[`, "", "name"))
    for (field in c("estimate", "se", "z", "p_value", "hazard_ratio")) {
      expect_identical(res$fit$coefficients[[field]],
                       vapply(coefficients, function(c) number(c[[field]]), 0),
                       label = paste(name, field))
    }

    if (is.null(json$simultaneous)) {
      expect_null(res$simultaneous, label = name)
    } else {
      bands <- json$simultaneous
      expect_identical(res$simultaneous$profile, vapply(bands, `[[`, "", "profile"))
      expect_identical(res$simultaneous$levels, vapply(bands, function(b) whole(b$levels), 0L))
      expect_identical(res$simultaneous$replicates_kept,
                       vapply(bands, function(b) whole(b$replicates_kept), 0L))
      expect_identical(res$simultaneous$crit95,
                       vapply(bands, function(b) number(b$critical_values[[1]]), 0))
      expect_identical(res$simultaneous$crit90,
                       vapply(bands, function(b) number(b$critical_values[[2]]), 0))
    }

    queries <- json$queries
    expect_identical(nrow(res$queries), length(queries), label = name)
    for (q in seq_along(queries)) {
      query <- queries[[q]]
      row <- res$queries[q, ]
      label <- paste(name, "query", q)
      expect_identical(row$profile, query$profile, label = label)
      expect_identical(row$status, query$status, label = label)
      expect_identical(names(query$covariates), res$fit$coefficients$name, label = label)
      for (covariate in names(query$covariates)) {
        expect_identical(row[[covariate]], number(query$covariates[[covariate]]), label = label)
      }
      critical <- query$critical_values
      expected <- c(p = number(query$p), survival_level = number(query$survival_level),
                    time_group1 = number(query$time_group1),
                    time_group2 = number(query$time_group2),
                    difference = number(query$difference),
                    lower95 = number(query$ci95[[1]]), upper95 = number(query$ci95[[2]]),
                    lower90 = number(query$ci90[[1]]), upper90 = number(query$ci90[[2]]),
                    crit95 = number(critical[[1]]), crit90 = number(critical[[2]]))
      expect_identical(unlist(row[names(expected)]), expected, label = label)
      by_limit <- query$critical_values_by_limit
      limits <- if (is.null(by_limit)) rep(NA_real_, 4) else
        vapply(c(by_limit$ci95, by_limit$ci90),
               function(c) if (identical(c, "inf")) Inf else number(c), 0)
      expect_identical(unname(unlist(row[c("crit95_lower", "crit95_upper", "crit90_lower",
                                           "crit90_upper")])), limits, label = label)
      wider <- if (is.null(query$wider_than_test)) c(NA, NA) else
        vapply(query$wider_than_test, isTRUE, TRUE)
      expect_identical(c(row$wider_than_test95, row$wider_than_test90), wider, label = label)
      expect_identical(c(row$difference_in95, row$difference_in90),
                       c(flag(query$difference_in_ci95), flag(query$difference_in_ci90)),
                       label = label)
      if (is.null(res$simultaneous)) {
        expect_null(query$simultaneous95, label = label)
      } else {
        band <- c(lower_simultaneous95 = number(query$simultaneous95[[1]]),
                  upper_simultaneous95 = number(query$simultaneous95[[2]]),
                  lower_simultaneous90 = number(query$simultaneous90[[1]]),
                  upper_simultaneous90 = number(query$simultaneous90[[2]]))
        expect_identical(unlist(row[names(band)]), band, label = label)
        open_flags <- function(flags) if (is.null(flags)) c(NA, NA) else
          vapply(flags, isTRUE, TRUE)
        expect_identical(unname(unlist(row[c("lower_simultaneous95_open",
                                             "upper_simultaneous95_open",
                                             "lower_simultaneous90_open",
                                             "upper_simultaneous90_open")])),
                         c(open_flags(query$simultaneous95_open),
                           open_flags(query$simultaneous90_open)), label = label)
      }
      replicates <- query$bootstrap
      if (is.null(res$replicates)) {
        expect_null(replicates, label = label)
      } else {
        expect_identical(unlist(res$replicates[q, ]),
                         c(kept = whole(replicates$kept),
                           left_out_fit = whole(replicates$left_out_fit),
                           left_out_level = whole(replicates$left_out_level)), label = label)
      }
    }
  }
})

# A CSV field as the R result holds it: empty is NA, "true"/"false" a
# logical, otherwise of the column's type.
csv_value <- function(text, like) {
  if (is.character(like)) return(text)
  text[!nzchar(text)] <- NA
  if (is.logical(like)) return(unname(c(true = TRUE, false = FALSE)[text]))
  if (is.integer(like)) return(as.integer(text))
  as.numeric(text)
}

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
      expect_identical(frame[[column]], csv_value(csv[[column]], frame[[column]]),
                       label = paste(name, column))
    }

    # The report names the data by its file there and by the data's name here.
    text <- run_analyse(program, file, case$options)
    expect_identical(res$report[-1], text[-1], label = name)
    expect_identical(res$report[1], "Data: case$data")
    printed <- utils::capture.output(print(res))
    expect_identical(utils::tail(printed, length(res$report)), res$report, label = name)
  }
})

test_that("plot(res, file =) writes the pages that analyse --plot writes, byte for byte", {
  program <- analyse_program()
  study <- veteran_study()
  file <- tempfile(fileext = ".csv")
  write_study(study, file)
  res <- pctdiff(Surv(time, status) ~ karno + age, study, "trt", p = c(0.25, 0.5, 0.75))
  look <- c("--plot-size", "3.5x3", "--group-names", "1=Standard,2=Test", "--time-label", "days",
            "--plot-panels", "curves")
  from_r <- file.path(tempdir(), "from-r.svg")
  from_command <- file.path(tempdir(), "from-command.svg")
  files <- plot(res, file = from_r, size = c(3.5, 3), group_names = c("1" = "Standard", "2" = "Test"),
                time_label = "days", panels = "curves")
  run_analyse(program, file, c("--time", "time", "--status", "status", "--group", "trt",
                               "--covariates", "karno,age", "--p", "0.25,0.5,0.75",
                               "--plot", shQuote(from_command), look))
  # One SVG page per query and the summary, numbered alike.
  expect_length(files, 4L)
  # cairo numbers its surfaces from the start of the process, and this R
  # session has drawn pages before: the pages are the same but for those
  # numbers.
  page_text <- function(path) {
    gsub("surface[0-9]+", "surface", rawToChar(readBin(path, "raw", 1e7)))
  }
  for (k in seq_along(files)) {
    command_page <- sub("from-r", "from-command", files[k], fixed = TRUE)
    expect_identical(page_text(files[k]), page_text(command_page), label = files[k])
  }
  unlink(c(file, files, sub("from-r", "from-command", files, fixed = TRUE)))
})
