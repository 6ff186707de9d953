\name{pctdiff}
\alias{pctdiff}
\alias{print.pctdiff}
\alias{as.data.frame.pctdiff}
\alias{coef.pctdiff}
\alias{vcov.pctdiff}
\title{Percentile survival times of two groups and their difference}
\description{
Fits a Cox proportional hazards model stratified by group to a two-group
survival study and answers percentile queries: for each covariate profile
and level \eqn{p}, each group's estimated \eqn{p}-th percentile survival time
(the time at which the group's adjusted survival falls to \eqn{1 - p}), their
difference (group 1 minus group 2) and its 95\% and 90\% confidence
intervals, found by inverting a two-sample test.

The data frame goes to the engine of the command \command{pctdiff analyse},
compiled into the package, as the cells of a CSV file would: the same reader
checks them and the same run computes the results, so that \code{pctdiff()}
and \command{pctdiff analyse --format json} on the same study give the same
numbers, to the last bit.
}
\usage{
pctdiff(formula, data, group, p = 0.5, at = list(mean = NULL),
        groups = NULL, curve = "exponential", interval = "test")

\method{print}{pctdiff}(x, ...)
\method{as.data.frame}{pctdiff}(x, row.names = NULL, optional = FALSE, ...)
\method{coef}{pctdiff}(object, ...)
\method{vcov}{pctdiff}(object, ...)
}
\arguments{
\item{formula}{a formula \code{Surv(time, status) ~ x1 + x2 + ...}. The left
  side is a right-censored \code{\link[survival]{Surv}} response; the status
  follows \code{Surv}'s rules (0/1, \code{FALSE}/\code{TRUE}, or 1/2, where 1,
  \code{TRUE} and 2 mean an event). \code{Surv} is found even when the
  survival package is not attached. The right side adds up columns of
  \code{data}: numeric columns are covariates; factors, characters and
  logicals are factors, coded as \command{pctdiff analyse} codes text columns
  (one 0/1 column per level except the reference, the first level in sorted
  order, named \code{COL=LEVEL}). \code{.} stands for every column but the
  response's and \code{group}. \code{strata()}, \code{tt()},
  \code{cluster()}, \code{offset()}, \code{frailty()}, interactions
  (\code{a:b}, \code{a*b}) and transformations (\code{log(age)},
  \code{I(age^2)}, \code{ns(age, 3)}) are refused with a message naming
  them: add a transformed column to \code{data} instead. The model is
  stratified by \code{group} and by nothing else.}
\item{data}{a data frame holding every column the formula and \code{group}
  name. A row with a missing value (\code{NA}, \code{NaN}, or a label that
  is empty, \code{"NA"}, \code{"NaN"} or \code{"."}) in a used column is left
  out, as \code{na.omit} does, and counted in \code{res$data$left_out}.}
\item{group}{the name of the column of \code{data} that holds the group:
  numbers, labels, a factor or a logical, with exactly two values after
  \code{groups} is applied.}
\item{p}{the levels, one or more numbers with \eqn{0 < p < 1} (as
  \option{--p}); default 0.5, the median. The answer at level \eqn{p} is the
  time at which survival falls to \eqn{1 - p}.}
\item{at}{the covariate profiles (as \option{--at}), a named list; the names
  name the profiles in the results. An entry is \code{NULL} (every covariate
  at its mean over the rows used; the default is \code{list(mean = NULL)}),
  a named list of single values such as \code{list(karno = 80, age = 60)}
  (the covariates not named at their means; a factor is given by its level,
  \code{list(celltype = "large")}), or one string in the form of
  \option{--at}, such as \code{"karno=80,age=60"}. An unnamed entry is named
  by its \option{--at} text.}
\item{groups}{\code{NULL} (the default: the two values in the order in which
  they first occur in \code{data}) or the values of group 1 and group 2, such
  as \code{c("1", "2")} or \code{c(1, 2)} (as \option{--groups}). The
  difference is group 1 minus group 2.}
\item{curve}{the form of the adjusted survival curve (as \option{--curve}):
  \code{"exponential"}, \eqn{S(t) = \exp(-\Lambda_0(t) e^{\beta'(z -
  \bar x)})} with the Breslow baseline at the covariate means, the default.
  A build without other forms refuses any other value.}
\item{interval}{the interval method (as \option{--interval}): \code{"test"},
  the inversion of the two-sample test at the \eqn{\chi^2_1} critical
  values, the default. A build without other methods refuses any other
  value.}
\item{x, object}{a result of \code{pctdiff()}.}
\item{row.names, optional}{as for \code{\link{as.data.frame}};
  \code{optional} is ignored.}
\item{\dots}{not used.}
}
\value{
\code{pctdiff()} returns an object of class \code{"pctdiff"}, a list with
\item{call}{the call.}
\item{formula}{the formula.}
\item{data}{the data summary: \code{name} (the data as the call names it),
  \code{rows_read}, \code{rows_used}, \code{left_out} (rows left out for a
  missing value) and \code{groups}, a data frame with each group's
  \code{label}, \code{rows} and \code{events}, group 1 first.}
\item{fit}{the fit: \code{loglik} (the log partial likelihood at the
  estimates), \code{coefficients} (a data frame with the covariate's
  \code{name}, \code{estimate}, \code{se}, \code{z}, \code{p_value} and
  \code{hazard_ratio}), \code{vcov} (the covariance matrix of the estimates)
  and \code{warnings}, the fit's warnings as text (each is also signalled as
  an R warning of class \code{"pctdiff_warning"}).}
\item{queries}{a data frame with one row per profile and level, profiles
  outermost, with the columns of \command{pctdiff analyse --format csv}:
  \code{profile}, \code{p}, \code{survival_level} (\eqn{1 - p}), one column
  per covariate (its value in the profile), \code{time_group1},
  \code{time_group2}, \code{difference}, \code{lower95}, \code{upper95},
  \code{lower90}, \code{upper90} and \code{status}: \code{"ok"},
  \code{"not_reached_group1"}, \code{"not_reached_group2"} or
  \code{"grid_too_large"}. A number that is not defined (a refused query, a
  level that accepts no difference) is \code{NA}.}
\item{report}{the lines of the text report of \command{pctdiff analyse}.}
\item{pages}{the data of the plot pages (see \code{\link{plot.pctdiff}}).}

\code{print} writes the call and the text report; \code{as.data.frame}
returns \code{queries}; \code{coef} the named estimates; \code{vcov} their
covariance matrix.

A refused run signals an error of class \code{"pctdiff_error"} (also
\code{"error"} and \code{"condition"}) whose message names the culprit: the
argument, or the data row and column. Its element \code{kind} is
\code{"usage"} (an argument), \code{"input"} (a value in the data),
\code{"fit"} (the numerical routines stopped the fit), \code{"memory"} or
\code{"internal"}.
}
\seealso{
\code{\link{plot.pctdiff}}; \code{\link[survival]{coxph}} and
\code{\link[survival]{survfit.coxph}} for the underlying model.
}
\examples{
library(survival)
res <- pctdiff(Surv(time, status) ~ karno + age + diagtime, data = veteran,
               group = "trt", p = c(0.25, 0.5),
               at = list(mean = NULL, karno80 = list(karno = 80)),
               groups = c("1", "2"))
res
as.data.frame(res)
coef(res)
vcov(res)
res$fit$warnings
res$data$left_out

tryCatch(pctdiff(Surv(time, status) ~ karno + strata(celltype), data = veteran,
                 group = "trt"),
         pctdiff_error = function(e) conditionMessage(e))
}
\keyword{survival}
