# The study of a data frame run through the engine of `pctdiff analyse`.
#
# The data frame's used columns go to the compiled engine as vectors
# (src/bridge.cpp), which builds the study from them with the same builder
# as the reader of `pctdiff analyse` and runs the same run function, so
# that both give the same numbers. This file checks what belongs to R (the
# formula, the types of the columns, the shapes of the arguments) and leaves
# the rules of the study (labels, codes, missing values, group selection,
# profiles, levels) to the engine.
pctdiff <- function(formula, data, group, p = 0.5, at = list(mean = NULL),
                    groups = NULL, curve = c("exp", "product"), interval = c("test", "calibrated"),
                    bootstrap = 1000, seed = 20261222, threads = NULL, target = NULL,
                    survival_at = NULL, rmst = NULL, simultaneous = FALSE,
                    null_difference = 0) {
  call <- match.call()
  data_name <- if (missing(data)) "data" else deparse1(substitute(data))
  target_name <- if (is.null(target)) "" else deparse1(substitute(target))
  request <- study_request(formula, data, group, p, at, groups, curve, interval, bootstrap, seed,
                           threads, data_name, call)
  if (!is_single(simultaneous, is.logical)) refuse(call, "'simultaneous' must be TRUE or FALSE")
  request$simultaneous <- simultaneous
  if (!is_single(null_difference, is.numeric) || !is.finite(null_difference)) {
    refuse(call, "'null_difference' must be one finite number")
  }
  request$null_difference <- as.double(null_difference)
  request <- c(request, estimand_request(target, target_name, survival_at, rmst,
                                         request$covariates, call))
  res <- result_object(engine_call(pctdiff_run, list(request), call), call, formula)
  for (message in res$fit$warnings) warning(pctdiff_warning(message, call))
  res
}

# The same study run `copies` times at once, each run on a thread of its
# own in the engine: the list of the results as pctdiff() returns them,
# without its warnings. For the tests of reentrancy.
pctdiff_on_threads <- function(copies, formula, data, group, p = 0.5, at = list(mean = NULL),
                               groups = NULL, curve = c("exp", "product"),
                               interval = c("test", "calibrated"), bootstrap = 1000,
                               seed = 20261222, threads = NULL) {
  call <- match.call()
  request <- study_request(formula, data, group, p, at, groups, curve, interval, bootstrap, seed,
                           threads, deparse1(substitute(data)), call)
  request$simultaneous <- FALSE
  request <- c(request, estimand_request(NULL, "", NULL, NULL, request$covariates, call))
  answers <- engine_call(pctdiff_run_threads, list(request, as.integer(copies)), call)
  lapply(answers, function(answer) {
    if (!is.null(answer$kind)) stop(pctdiff_error(answer$message, answer$kind, call))
    result_object(answer, call, formula)
  })
}

# The request that src/bridge.h describes, after the checks of R's part.
study_request <- function(formula, data, group, p, at, groups, curve, interval, bootstrap, seed,
                          threads, data_name, call) {
  at <- profile_arguments(at)
  curve <- one_of(curve, c("exp", "product"), "curve", call)
  interval <- one_of(interval, c("test", "calibrated"), "interval", call)
  check_arguments(formula, data, group, p, at, groups, bootstrap, seed, threads, call)
  model <- formula_parts(formula, data, group, call)
  list(
    data_name = data_name,
    columns = c(list(model$time, column_cells(model$status), column_cells(data[[group]])),
                unname(lapply(model$columns, column_cells))),
    time = model$time_name,
    status = model$status_name,
    group = group,
    covariates = model$covariates,
    factors = model$factors,
    groups = if (is.null(groups)) NULL else cells(groups),
    p = as.double(p),
    at = profile_list(at, call),
    curve = curve,
    interval = interval,
    bootstrap = as.double(bootstrap),
    seed = as.double(seed),
    threads = if (is.null(threads)) NULL else as.double(threads))
}

# The profiles of `at` given as strings ("marginal", "marginal:LABEL",
# "mean", "age=60") as a list of those strings, each named by itself.
profile_arguments <- function(at) {
  if (!is.character(at) || anyNA(at)) return(at)
  stats::setNames(as.list(at), if (is.null(names(at))) at else ifelse(nzchar(names(at)), names(at), at))
}

# The part of the request about the marginal profiles' target and the
# answers at fixed times (src/bridge.h): the target's covariate columns
# (NULL without a target), its name, the times and horizons (NULL for
# none). The engine checks their values as `pctdiff analyse` checks
# --target, --survival-at and --rmst.
estimand_request <- function(target, target_name, survival_at, rmst, covariates, call) {
  if (!is.null(target)) {
    if (!is.data.frame(target)) refuse(call, "'target' must be NULL or a data frame")
    unknown <- setdiff(covariates, names(target))
    if (length(unknown)) {
      refuse(call, "'target': no column ", paste0("\"", unknown, "\"", collapse = ", "),
             " for the covariate", if (length(unknown) > 1L) "s", " of 'formula'")
    }
    for (name in covariates) {
      x <- target[[name]]
      if (!is.null(dim(x)) || !(is.numeric(x) && !is.object(x) || is_label_column(x))) {
        refuse(call, "'target': the column \"", name, "\" is a ", class(x)[1L],
               "; covariates are numbers, factors, characters or logicals")
      }
    }
  }
  for (times in list(list("survival_at", survival_at), list("rmst", rmst))) {
    if (!is.null(times[[2]]) && (!is.numeric(times[[2]]) || length(times[[2]]) == 0L)) {
      refuse(call, "'", times[[1]], "' must be NULL or one or more numbers")
    }
  }
  list(target = if (!is.null(target)) unname(lapply(target[covariates], column_cells)),
       target_name = target_name,
       survival_at = if (!is.null(survival_at)) as.double(survival_at),
       rmst = if (!is.null(rmst)) as.double(rmst))
}

# The choice of `value` among `choices` as match.arg makes it (the first
# when `value` is the default vector), refused with the argument's name.
one_of <- function(value, choices, argument, call) {
  if (identical(value, choices)) return(choices[1L])
  if (!is_single(value, is.character) || !value %in% choices) {
    refuse(call, "'", argument, "' must be ", paste0("\"", choices, "\"", collapse = " or "))
  }
  value
}

# Calls the engine's routine with `arguments`, and signals its refusal as a
# "pctdiff_error".
engine_call <- function(routine, arguments, call) {
  answer <- do.call(.Call, c(list(routine), arguments))
  if (!is.null(answer$error)) stop(pctdiff_error(answer$error$message, answer$error$kind, call))
  answer$result
}

# The "pctdiff" object of an engine result.
result_object <- function(result, call, formula) {
  structure(list(
    call = call,
    formula = formula,
    data = list(name = result$data$name,
                time_name = result$data$time_name,
                rows_read = result$data$rows_read,
                rows_used = result$data$rows_used,
                left_out = result$data$left_out,
                other_groups = result$data$other_groups,
                groups = columns_frame(result$data$groups),
                factors = result$data$factors),
    method = result$method,
    fit = list(loglik = result$fit$loglik,
               coefficients = columns_frame(result$fit$coefficients),
               vcov = result$fit$vcov,
               warnings = result$fit$warnings),
    queries = columns_frame(result$queries),
    survival_at = columns_frame(result$survival_at),
    rmst = columns_frame(result$rmst),
    curves = columns_frame(result$curves),
    replicates = if (!is.null(result$replicates)) columns_frame(result$replicates),
    simultaneous = if (!is.null(result$simultaneous)) columns_frame(result$simultaneous),
    report = result$report,
    engine = result$engine), class = "pctdiff")
}

# The condition of a refused run: kind is "usage" (an argument), "input" (a
# value in the data), "fit" (nothing to fit), "interrupt" (the user
# interrupted a calibrated run), "memory" or "internal".
pctdiff_error <- function(message, kind, call) {
  structure(class = c("pctdiff_error", "error", "condition"),
            list(message = message, call = call, kind = kind))
}

pctdiff_warning <- function(message, call) {
  structure(class = c("pctdiff_warning", "warning", "condition"),
            list(message = message, call = call))
}

refuse <- function(call, ...) {
  stop(pctdiff_error(paste0(...), "usage", call))
}

# A named list of equal-length columns as a data frame, names kept as given
# (covariate names such as "celltype=large" included).
columns_frame <- function(columns) {
  structure(columns, class = "data.frame",
            row.names = .set_row_names(if (length(columns)) length(columns[[1]]) else 0L))
}

is_single <- function(x, type) {
  length(x) == 1L && !is.na(x) && type(x)
}

# The arguments' types and shapes; the engine checks their values (the
# levels, the bootstrap's bounds) as `pctdiff analyse` checks its options.
check_arguments <- function(formula, data, group, p, at, groups, bootstrap, seed, threads, call) {
  if (missing(formula) || !inherits(formula, "formula") || length(formula) != 3L) {
    refuse(call, "'formula' must be a formula with a response, Surv(time, status) ~ covariates")
  }
  if (missing(data) || !is.data.frame(data)) refuse(call, "'data' must be a data frame")
  if (nrow(data) == 0L) refuse(call, "'data' has no rows")
  if (missing(group) || !is_single(group, is.character)) {
    refuse(call, "'group' must be the name of a column of 'data'")
  }
  if (!group %in% names(data)) refuse(call, "'group': no column \"", group, "\" in 'data'")
  if (!is.numeric(p) || length(p) == 0L || anyNA(p)) {
    refuse(call, "'p' must be one or more numbers without missing values")
  }
  if (!is.list(at) || length(at) == 0L) {
    refuse(call, "'at' must be a list of profiles, such as list(mean = NULL, older = list(age = 70))")
  }
  if (!is.null(groups) && (!is.atomic(groups) || length(groups) != 2L || anyNA(groups))) {
    refuse(call, "'groups' must be NULL or the labels of group 1 and group 2, such as c(\"1\", \"2\")")
  }
  for (number in list(list("bootstrap", bootstrap), list("seed", seed))) {
    if (!is_single(number[[2]], is.numeric)) refuse(call, "'", number[[1]], "' must be one number")
  }
  if (!is.null(threads) && !is_single(threads, is.numeric)) {
    refuse(call, "'threads' must be NULL (one per processor) or one number")
  }
}

# A column as the engine takes it: numbers, factors, characters and
# logicals as they are, and other classes (dates, ...) as their texts.
column_cells <- function(x) {
  if (is.factor(x) || is.logical(x) || is.character(x) || is.numeric(x) && !is.object(x)) {
    return(x)
  }
  as.character(x)
}

# A single value or labels as the engine reads them in a choice: numbers as
# they are, and factors, characters and logicals as their labels.
cells <- function(x) {
  if (is.factor(x) || is.logical(x)) return(as.character(x))
  if (is.character(x) || is.numeric(x) && !is.object(x)) return(x)
  as.character(x)
}

# Whether a column is read as a factor: its values are labels, not numbers.
is_label_column <- function(x) {
  is.factor(x) || is.character(x) || is.logical(x)
}

# The response and the covariates of the formula, after the checks that only
# the formula can fail: the response a right-censored Surv(), the right side
# plain columns of `data` added up. Returns the time and status with their
# names, the covariates' names and those of them that are factors. The
# status is the event argument of Surv() as the data hold it (numbers or
# logicals, NA where missing), which the engine reads by the rule of
# `pctdiff analyse` (0/1, 1/2 or TRUE/FALSE, as Surv() reads them) over the
# rows it uses; for a response of another form, Surv()'s own 0/1 status.
formula_parts <- function(formula, data, group, call) {
  response <- formula[[2L]]
  terms <- tryCatch(stats::terms(formula, data = data[setdiff(names(data), group)]),
                    error = function(e) refuse(call, "'formula': ", conditionMessage(e)))
  covariates <- right_side_columns(terms, call)
  wrapped <- attr(covariates, "factor")
  covariates <- as.vector(covariates)
  unknown <- setdiff(covariates, names(data))
  if (length(unknown)) {
    refuse(call, "'formula': no column ", paste0("\"", unknown, "\"", collapse = ", "), " in 'data'")
  }
  if (group %in% covariates) {
    refuse(call, "'formula': the group column \"", group, "\" cannot also be a covariate; ",
           "the model is stratified by group")
  }
  twice <- covariates[duplicated(covariates)]
  if (length(twice)) {
    refuse(call, "'formula': the column \"", twice[1L], "\" is on the right side twice")
  }
  for (name in covariates) {
    x <- data[[name]]
    if (!is.null(dim(x)) || !(is.numeric(x) && !is.object(x) || is_label_column(x))) {
      refuse(call, "'formula': the column \"", name, "\" is a ", class(x)[1L],
             "; covariates are numbers, factors, characters or logicals")
    }
  }
  # factor(x) reads x as a factor, its levels as factor() orders them.
  columns <- data[covariates]
  for (name in covariates[wrapped]) columns[[name]] <- factor(columns[[name]])
  surv <- response_surv(response, formula, data, call)
  names <- surv_names(response)
  if (names[1L] == names[2L]) {
    refuse(call, "'formula': the response ", deparse1(response), " names \"", names[1L],
           "\" as both its time and its status")
  }
  clash <- intersect(names, covariates)
  if (length(clash)) {
    refuse(call, "'formula': the column \"", clash[1L], "\" is in the response and on the right side")
  }
  if (group %in% names) {
    refuse(call, "'group': the column \"", group, "\" is the ",
           if (group == names[1L]) "time" else "status", " of the response ", deparse1(response),
           "; the groups are a column of their own")
  }
  list(time = unname(surv[, "time"]),
       status = response_status(response, surv, formula, data),
       time_name = names[1L],
       status_name = names[2L],
       covariates = covariates,
       columns = columns,
       factors = covariates[vapply(columns, is_label_column, TRUE)])
}

# The reasons the right side's specials are refused.
special_reasons <- c(
  strata = "the model is already stratified by 'group', the only strata it has",
  tt = "time-dependent covariates are not supported",
  cluster = "robust variances for clustered data are not supported",
  frailty = "frailty terms are not supported")

# The names of the columns the right side adds up, after refusing what it
# may not hold, by name: offsets, interactions, strata(), tt() and the other
# specials, and transformations other than factor() of a column. A right
# side of 1 alone adds up none: the unadjusted comparison (`--covariates
# none`). The attribute "factor" tells which of them factor() wraps.
right_side_columns <- function(terms, call) {
  if (!is.null(attr(terms, "offset"))) {
    variables <- as.list(attr(terms, "variables"))[-1L]
    refuse(call, "'formula': ", deparse1(variables[[attr(terms, "offset")[1L]]]),
           " is not supported: an offset is not a covariate")
  }
  labels <- attr(terms, "term.labels")
  order <- attr(terms, "order")
  if (any(order > 1L)) {
    refuse(call, "'formula': the interaction ", labels[order > 1L][1L],
           " is not supported; add the product as a column of 'data'")
  }
  if (length(labels) == 0L) {
    if (attr(terms, "intercept") == 1L) return(structure(character(0), factor = logical(0)))
    refuse(call, "'formula': no covariate on the right side; Surv(time, status) ~ 1 fits none, ",
           "an unadjusted comparison")
  }
  is_factor_call <- function(term) {
    is.call(term) && length(term) == 2L && is.name(term[[2L]]) &&
      deparse1(term[[1L]]) %in% c("factor", "base::factor", "as.factor", "base::as.factor")
  }
  names <- vapply(labels, function(label) {
    term <- str2lang(label)
    if (is.name(term)) return(as.character(term))
    if (is_factor_call(term)) return(as.character(term[[2L]]))
    fun <- if (is.call(term)) term[[1L]] else ""
    if (is.call(fun) && deparse1(fun[[1L]]) %in% c("::", ":::")) fun <- fun[[3L]]
    fun <- deparse1(fun)
    if (fun %in% names(special_reasons)) {
      refuse(call, "'formula': ", label, " is not supported: ", special_reasons[[fun]])
    }
    refuse(call, "'formula': the transformation ", label,
           " is not supported; add the transformed values as a column of 'data'")
  }, "", USE.NAMES = FALSE)
  structure(names, factor = vapply(labels, function(label) is_factor_call(str2lang(label)), TRUE,
                                   USE.NAMES = FALSE))
}

# The environment the response is evaluated in: the formula's, with
# Surv() found even when survival is not attached.
response_enclosure <- function(formula) {
  enclosure <- new.env(parent = environment(formula) %||% parent.frame(2L))
  enclosure$Surv <- survival::Surv
  enclosure
}

# The response evaluated in the data; a right-censored Surv object. Surv()'s
# warning about status codes it does not read is left out: the engine
# refuses those codes by name.
response_surv <- function(response, formula, data, call) {
  invalid <- gettext("Invalid status value, converted to NA", domain = "R-survival")
  surv <- tryCatch(withCallingHandlers(eval(response, data, response_enclosure(formula)),
                                       warning = function(w) {
                                         if (identical(conditionMessage(w), invalid)) {
                                           invokeRestart("muffleWarning")
                                         }
                                       }),
                   error = function(e) refuse(call, "'formula': the response ", deparse1(response),
                                              ": ", conditionMessage(e)))
  if (!inherits(surv, "Surv")) {
    refuse(call, "'formula': the response ", deparse1(response),
           " is not a survival response; write Surv(time, status) on the left side")
  }
  type <- attr(surv, "type")
  if (!identical(type, "right")) {
    refuse(call, "'formula': the response ", deparse1(response), " is a Surv of type \"", type,
           "\"; only right-censored Surv(time, status) is supported")
  }
  if (nrow(surv) != nrow(data)) {
    refuse(call, "'formula': the response ", deparse1(response), " has ", nrow(surv),
           " rows and 'data' ", nrow(data))
  }
  surv
}

`%||%` <- function(a, b) if (is.null(a)) b else a

# The time and status arguments of a response Surv(time, status) as
# written, or NULL for a response of another form.
surv_arguments <- function(response) {
  if (!is.call(response) || !deparse1(response[[1L]]) %in% c("Surv", "survival::Surv")) {
    return(NULL)
  }
  arguments <- as.list(match.call(survival::Surv, response))
  status <- arguments$event %||% arguments$time2
  if (is.null(arguments$time) || is.null(status)) return(NULL)
  list(time = arguments$time, status = status)
}

# The names of the time and status columns: the arguments of Surv(time,
# status) as written, or for a response of another form its text.
surv_names <- function(response) {
  arguments <- surv_arguments(response)
  if (!is.null(arguments)) return(c(deparse1(arguments$time), deparse1(arguments$status)))
  paste0(deparse1(response), c("$time", "$status"))
}

# The status of the response as the data hold it: the status argument of
# Surv(time, status) evaluated in the data when it is numbers or logicals,
# else the 0/1 status of the Surv object `surv`.
response_status <- function(response, surv, formula, data) {
  arguments <- surv_arguments(response)
  if (!is.null(arguments)) {
    status <- eval(arguments$status, data, response_enclosure(formula))
    if (is.logical(status) || is.numeric(status) && !is.object(status)) return(as.vector(status))
  }
  as.integer(surv[, "status"])
}

# The profiles of `at` as the engine takes them: each entry NULL (every
# covariate at its mean), one string in the form of `--at`, or a named list
# (or named vector) of single values; the names are the profiles' names.
profile_list <- function(at, call) {
  names <- names(at) %||% rep("", length(at))
  profiles <- lapply(seq_along(at), function(k) {
    profile <- at[[k]]
    if (is.null(profile) || is_single(profile, is.character)) return(profile)
    values <- as.list(profile)
    ok <- length(values) > 0L && !is.null(names(values)) && all(nzchar(names(values))) &&
      all(vapply(values, function(v) length(v) == 1L && !is.na(v) && is.atomic(v), TRUE))
    if (!ok) {
      refuse(call, "'at': the profile ", if (nzchar(names[k])) names[k] else k,
             " must be NULL, one string, or a named list of single values such as list(age = 60)")
    }
    lapply(values, cells)
  })
  stats::setNames(profiles, names)
}
