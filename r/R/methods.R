# The methods of a "pctdiff" result. The printed report is the text report
# of `pctdiff analyse`, written by the engine's own text writer when the
# study was run.

print.pctdiff <- function(x, ...) {
  cat("Call:\n")
  print(x$call)
  cat("\n")
  writeLines(x$report)
  invisible(x)
}

as.data.frame.pctdiff <- function(x, row.names = NULL, optional = FALSE, ...) {
  queries <- x$queries
  if (!is.null(row.names)) attr(queries, "row.names") <- row.names
  queries
}

coef.pctdiff <- function(object, ...) {
  coefficients <- object$fit$coefficients
  stats::setNames(coefficients$estimate, coefficients$name)
}

vcov.pctdiff <- function(object, ...) {
  object$fit$vcov
}
