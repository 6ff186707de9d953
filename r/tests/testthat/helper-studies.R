# Studies and comparisons shared by the tests.

library(survival)

# The veteran study: celltype a factor, the rest numeric.
veteran_study <- function() {
  survival::veteran
}

# The veteran study with `prior` (0 or 10) as a factor whose labels look
# like numbers, listed with its larger level first, and a logical column.
coded_study <- function() {
  study <- survival::veteran
  study$prior <- factor(study$prior, levels = c(10, 0))
  study$old <- study$age >= 65
  study
}

# The veteran study with its status coded 1 (censored) / 2 (died), as
# examples/veteran.csv has it.
one_two_study <- function() {
  study <- survival::veteran
  study$status <- study$status + 1
  study
}

# The same with a third group whose rows hold the code 0: rows of other
# groups decide nothing, not the reading of the status codes.
one_two_three_groups <- function() {
  study <- one_two_study()
  study$trt[c(3, 70, 100)] <- 3
  study$status[c(3, 70, 100)] <- 0
  study
}

# A generated study with what the veteran study lacks: times and covariates
# that are not round numbers, an integer covariate, text group labels with a
# comma and quotes whose first appearance is not their sorted order, a
# logical status, and missing values in used columns (and in an unused one,
# which must not count).
mixed_labels <- c("treated, \"high\"", "control")

mixed_study <- function() {
  set.seed(20240611)
  n <- 90
  arm <- factor(sample(mixed_labels, n, replace = TRUE))
  arm[1] <- mixed_labels[1]
  x <- rnorm(n, 50, 10)
  dose <- sample(1:5, n, replace = TRUE)
  time <- rexp(n, exp(-4 + 0.02 * (x - 50) + 0.3 * (arm == mixed_labels[1])))
  study <- data.frame(time = time, died = runif(n) < 0.8, arm = arm, x = x, dose = dose,
                      unused = NA_real_)
  study$time[c(3, 40)] <- NA
  study$x[c(40, 41)] <- NA
  study$died[7] <- NA
  study
}

# Within each group the covariate falls as the time rises: the likelihood
# grows without bound, and the fit warns.
ordered_study <- function() {
  data.frame(time = rep(1:6, 2), status = 1, arm = rep(c("one", "two"), each = 6), x = rep(6:1, 2))
}

# The built `pctdiff` program of the repository, which scripts/test.sh names
# in PCTDIFF_BINARY; the test is skipped when it is not set.
analyse_program <- function() {
  program <- Sys.getenv("PCTDIFF_BINARY")
  if (!nzchar(program)) skip("PCTDIFF_BINARY does not name the pctdiff program")
  if (!file.exists(program)) stop("PCTDIFF_BINARY names ", program, ", which does not exist")
  program
}

# Writes the columns of `data` to a CSV file as a person would, numbers with
# 17 significant digits (which read back as the same double), NA empty.
write_study <- function(data, path) {
  cells <- lapply(data, function(column) {
    text <- if (is.double(column)) sprintf("%.17g", column) else as.character(column)
    text[is.na(column)] <- ""
    text
  })
  utils::write.table(as.data.frame(cells, check.names = FALSE), path, sep = ",", quote = TRUE,
                     qmethod = "double", row.names = FALSE, col.names = names(data), na = "")
}

# Runs `pctdiff analyse FILE ARGS...` and returns its standard output.
run_analyse <- function(program, file, args) {
  err <- tempfile()
  out <- system2(program, c("analyse", shQuote(file), args), stdout = TRUE, stderr = err)
  status <- attr(out, "status")
  if (!is.null(status)) stop("pctdiff analyse failed: ", paste(readLines(err), collapse = "\n"))
  out
}
