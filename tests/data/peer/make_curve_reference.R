# Rerun from the repository root: Rscript tests/data/peer/make_curve_reference.R
#
# The peer values of the adjusted curves (tests/analysis/adjusted_curve_test.cpp):
# for each reference study, R's stratified Cox fit with Breslow ties and its
# adjusted survival curve with standard errors at two covariate vectors, the
# covariate means and the first row of group 2. Writes NAME_curves.txt beside
# this script, one key per line:
#   nef N
#   coef / var (column by column) / means: R's fit (means as R reports them)
#   z K v1 ... vNEF: covariate vector K
#   curve K GROUP TIME SURV STDERR: the curve of GROUP under vector K at each
#     event time (rows with n.event > 0); STDERR is survfit's std.err, the
#     standard error of the cumulative hazard, so se(S) = SURV * STDERR.
library(survival)

reference <- "tests/data/reference"
peer <- "tests/data/peer"
number <- function(x) sprintf("%.17g", x)

for (name in c("veteran", "ovarian", "kidney", "rats", "limit2000")) {
  ref <- readLines(file.path(reference, paste0(name, ".ref")))
  key <- function(k) {
    line <- grep(paste0("^", k, " "), ref, value = TRUE)
    as.numeric(strsplit(trimws(line), " +")[[1]][-1])
  }
  nobs1 <- key("nobs1")
  nobs2 <- key("nobs2")
  nef <- key("nef")
  raw <- read.table(file.path(reference, paste0(name, ".txt")))
  X <- as.matrix(raw[, 3 + seq_len(nef), drop = FALSE])
  colnames(X) <- paste0("x", seq_len(nef))
  # Group 1's rows come first in every file.
  d <- data.frame(time = raw[[1]], status = raw[[2]], group = rep(1:2, c(nobs1, nobs2)), X)
  model <- as.formula(paste("Surv(time, status) ~", paste(colnames(X), collapse = " + "),
                            "+ strata(group)"))
  fit <- coxph(model, ties = "breslow", data = d,
               control = coxph.control(eps = 1e-14, iter.max = 100, toler.chol = 1e-15))
  vectors <- list(colMeans(X), X[nobs1 + 1, ])

  out <- c(sprintf("# %s: R %s, survival %s; made by make_curve_reference.R", name,
                   getRversion(), packageVersion("survival")),
           paste("nef", nef),
           paste("coef", paste(number(coef(fit)), collapse = " ")),
           paste("var", paste(number(as.vector(fit$var)), collapse = " ")),
           paste("means", paste(number(fit$means), collapse = " ")))
  for (k in seq_along(vectors)) {
    z <- vectors[[k]]
    out <- c(out, paste("z", k, paste(number(z), collapse = " ")))
    newdata <- as.data.frame(t(z))
    colnames(newdata) <- colnames(X)
    sf <- survfit(fit, newdata = newdata, se.fit = TRUE)
    group <- rep(seq_along(sf$strata), sf$strata)
    events <- sf$n.event > 0
    out <- c(out, sprintf("curve %d %d %s %s %s", k, group[events], number(sf$time[events]),
                          number(sf$surv[events]), number(sf$std.err[events])))
  }
  writeLines(out, file.path(peer, paste0(name, "_curves.txt")))
}
