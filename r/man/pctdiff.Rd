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

The data frame goes to the double-precision engine of the command
\command{pctdiff analyse}, compiled into the package, as its vectors: the
builder that makes the study of \command{pctdiff analyse} from the fields
of a file checks them and the same run computes the results, so that
\code{pctdiff()} and \command{pctdiff analyse --format json} on the same
study give the same numbers, to the last bit. The engine
keeps no process-wide state: several runs may go at once, on R's threads
or in forked processes.
}
\usage{
pctdiff(formula, data, group, p = 0.5, at = list(mean = NULL),
        groups = NULL, curve = c("exp", "product"),
        interval = c("test", "calibrated"), bootstrap = 1000,
        seed = 20261222, threads = NULL, target = NULL,
        survival_at = NULL, rmst = NULL, simultaneous = FALSE,
        null_difference = 0)

\method{print}{pctdiff}(x, ...)
\method{as.data.frame}{pctdiff}(x, row.names = NULL, optional = FALSE, ...)
\method{coef}{pctdiff}(object, ...)
\method{vcov}{pctdiff}(object, ...)
}
\arguments{
\item{formula}{a formula \code{Surv(time, status) ~ x1 + x2 + ...}. The left
  side is a right-censored \code{\link[survival]{Surv}} response; the status
  follows \code{Surv}'s rules (0/1, \code{FALSE}/\code{TRUE}, or 1/2, where 1,
  \code{TRUE} and 2 mean an event), applied as \command{pctdiff analyse}
  applies them without \option{--event-value}: to the status as the data
  hold it, over the rows used (rows left out, or of other groups, decide
  nothing), and codes that \code{Surv} would make \code{NA} (0, 1 and 2
  together) are refused by name. \code{Surv(time, status == 2)} names the
  event code. \code{Surv} is found even when the
  survival package is not attached. The right side adds up columns of
  \code{data}: numeric columns are covariates; factors, characters and
  logicals are factors, coded as \command{pctdiff analyse} codes text columns
  and those of \option{--factors}: one 0/1 column per level except the
  reference, named \code{COL=LEVEL}. A factor keeps its own order of its
  levels, as \code{coxph} does: its first level found in the rows used is the
  reference, so \code{relevel()} chooses it. The levels of a character
  column are the labels found in the rows used, sorted in byte order, or by
  value when they all look like numbers; \code{FALSE} is the reference of a
  logical. \code{factor(x)} (or \code{as.factor(x)}) of a column reads it as
  \code{factor()} makes it, its levels sorted by value or in the locale's
  order. \code{.} stands for every column but the
  response's and \code{group}. \code{strata()}, \code{tt()},
  \code{cluster()}, \code{offset()}, \code{frailty()}, interactions
  (\code{a:b}, \code{a*b}) and other transformations (\code{log(age)},
  \code{I(age^2)}, \code{ns(age, 3)}) are refused with a message naming
  them: add a transformed column to \code{data} instead. The model is
  stratified by \code{group} and by nothing else. \code{Surv(time, status) ~ 1}
  fits no covariates, the unadjusted comparison of \command{pctdiff analyse
  --covariates none}: each group's curve is its own (with \code{curve =
  "product"} its Kaplan-Meier curve), the profiles are \code{"mean"} and the
  marginal ones (which then give the same answers), and the coefficient table
  is empty.}
\item{data}{a data frame holding every column the formula and \code{group}
  name. A row with a missing value (\code{NA} or \code{NaN}) in a used
  column is left out, as \code{na.omit} does, and counted in
  \code{res$data$left_out}. A label that \command{pctdiff analyse} would read
  as a missing value (empty, \code{"NA"}, \code{"NaN"} or \code{"."} in any
  case, after the blanks around it) is refused instead; labels are compared
  without the blanks around them.}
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
  \code{list(celltype = "large")}, which sets its indicator columns, or by a
  number of the same value for labels that are numbers), or one string in the form of
  \option{--at}, such as \code{"karno=80,age=60"}. An unnamed entry is named
  by its \option{--at} text. A character vector, such as
  \code{c("mean", "marginal")}, gives one profile per string, each named by
  its text. \code{"marginal"} is the marginal (standardized) profile: each
  group's adjusted curve averaged over the covariates of every row used (of
  the rows of \code{target} when it is given); \code{"marginal:LABEL"}
  averages over the rows of group LABEL. A marginal query has no covariate
  values (\code{NA} in \code{queries}) and cannot be plotted.}
\item{groups}{\code{NULL} (the default: the two values in the order in which
  they first occur in \code{data}) or the values of group 1 and group 2, such
  as \code{c("1", "2")} or \code{c(1, 2)} (as \option{--groups}). The
  difference is group 1 minus group 2.}
\item{curve}{the form of the adjusted survival curve under the covariates
  \eqn{z} (as \option{--curve}), with \eqn{\Lambda_0} the Breslow cumulative
  baseline hazard at the covariate means \eqn{\bar x} and \eqn{h_{0j}} its
  increments: \code{"exp"} (the default), \eqn{S(t) = \exp(-\Lambda_0(t)
  e^{\beta'(z - \bar x)})}, the curve of \code{survfit} on a
  \code{coxph} fit with Breslow ties; or \code{"product"}, \eqn{S(t) =
  \prod_{t_j \le t} (1 - h_{0j})^{e^{\beta'(z - \bar x)}}}.}
\item{interval}{how the intervals' critical values are found (as
  \option{--interval}): \code{"test"} (the default), the \eqn{\chi^2_1}
  points 3.84 and 2.71; or \code{"calibrated"}, for the study at hand by a
  bootstrap within the groups: each group's rows are resampled, the model
  refitted, and the critical values are the 95\% and 90\% quantiles of the
  replicates' statistics at the point difference.}
\item{bootstrap}{the replicates of the calibrated intervals' bootstrap, a
  whole number from 20 to 1000000 (as \option{--bootstrap}); default 1000.
  Checked also when \code{interval = "test"}, which does not use it.}
\item{seed}{the seed of the bootstrap's random streams (as \option{--seed}),
  a whole number from 0 to \eqn{2^{53}} (R's doubles hold every whole number
  up to there; \command{pctdiff analyse} takes seeds up to \eqn{2^{64} - 1});
  default 20261222.}
\item{threads}{the threads of the bootstrap (as \option{--threads}), a whole
  number from 1 to 1024, or \code{NULL} (the default) for one per processor.
  The results are the same for any number of threads. A calibrated run
  stops, with an error of kind \code{"interrupt"}, when the user interrupts
  R.}
\item{target}{\code{NULL} (the default) or a data frame whose rows the
  profile \code{"marginal"} averages over instead of the study's (as
  \option{--target}): a column for each covariate of \code{formula}, a
  factor's values levels of the study's factor. Rows with a missing value
  are left out; the report says how many rows were used. Its rows are taken
  as fixed, not as a sample.}
\item{survival_at}{\code{NULL} (the default) or times at which each
  group's survival is given under every profile, with its standard error
  and 95\% interval on the log scale, and the difference with its standard
  error, 95\% Wald interval and p-value (as \option{--survival-at}); each
  from 0 to the last follow-up time of either group.}
\item{rmst}{\code{NULL} (the default) or horizons to which each group's
  restricted mean survival time (the area under its curve) is given under
  every profile, with the difference, its standard error, 95\% and 90\%
  Wald intervals and p-value (as \option{--rmst}).}
\item{simultaneous}{\code{TRUE} for a band over the levels of each
  profile that holds for all of them at once, besides the pointwise
  intervals (as \option{--simultaneous}): each level's test inverted with
  common critical values, the bootstrap's quantiles of each replicate's
  largest statistic over the levels. It needs
  \code{interval = "calibrated"} and two or more levels in \code{p}.}
\item{null_difference}{the difference of the percentile times (group 1
  minus group 2) that each answered query's p-value tests, one finite
  number (default 0; as \option{--null}). The p-value comes from the test
  the intervals invert: the 95\% (90\%) test rejects the null exactly when
  it lies outside that interval or in a gap of the accepted differences
  (\code{null_in_gap95}), which is \code{p_value < 0.05} (0.10) for the
  test and \code{p_value <= 0.05} (0.10) for the calibrated interval.}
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
  \code{time_name} (the time's name, as the plots label their axis),
  \code{rows_read}, \code{rows_used}, \code{left_out} (rows left out for a
  missing value), \code{other_groups} (rows of a group that \code{groups}
  did not choose), \code{groups}, a data frame with each group's
  \code{label}, \code{rows} and \code{events}, group 1 first, and
  \code{factors}, a named list of each factor's levels, the reference
  first.}
\item{method}{how the queries were answered: \code{engine}
  (\code{"adjusted"}), \code{curve}, \code{interval}, and for calibrated
  intervals \code{bootstrap} and \code{seed} (\code{NA} otherwise).}
\item{fit}{the fit: \code{loglik} (the log partial likelihood at the
  estimates), \code{coefficients} (a data frame with the covariate's
  \code{name}, \code{estimate}, \code{se}, \code{z}, \code{p_value} and
  \code{hazard_ratio}), \code{vcov} (the covariance matrix of the estimates)
  and \code{warnings}, the fit's warnings as text (each is also signalled as
  an R warning of class \code{"pctdiff_warning"}).}
\item{queries}{a data frame with one row per profile and level, profiles
  outermost, with the columns of \command{pctdiff analyse --format csv} in
  its order: \code{profile}, \code{p}, \code{survival_level} (\eqn{1 - p}),
  one column per covariate column (its value in the profile; a factor's
  indicators as \code{COL=LEVEL}), \code{time_group1}, \code{time_group2},
  \code{difference}, \code{lower95}, \code{upper95}, \code{lower90},
  \code{upper90}, \code{status}, \code{difference_in95} and
  \code{difference_in90} (logical: whether the point difference lies in
  that interval), \code{interval} (\code{"test"} or \code{"calibrated"}),
  \code{bootstrap} and \code{seed} (of a calibrated run),
  \code{replicates_kept} and \code{replicates_left_out} (of a calibrated
  query), \code{crit95} and \code{crit90} (the critical values the limits
  were found with), \code{estimand} (\code{"conditional"} or
  \code{"marginal"}), \code{lower95_open}, \code{upper95_open},
  \code{lower90_open}, \code{upper90_open} (logical: the limit is open, the
  accepted differences reaching the end of the differences of the event
  times; the limit is then \code{NA}), \code{null_difference},
  \code{p_value}, \code{p_value_bound} (\code{TRUE} when the p-value is
  only a bound, for a marginal profile far beyond the null),
  \code{null_in_gap95} and \code{null_in_gap90}, \code{crit95_lower},
  \code{crit95_upper}, \code{crit90_lower} and \code{crit90_upper} (of a
  calibrated query: the critical value each limit was sought with,
  \code{Inf} when it is infinite) and \code{wider_than_test95},
  \code{wider_than_test90} (logical, of a calibrated query: whether its
  interval reaches beyond the test's). The status is \code{"ok"} (the 95\%
  interval exists; the 90\% one may not), \code{"no_interval"} (neither
  level accepts a difference), \code{"not_reached_group1"} or
  \code{"not_reached_group2"} (that group's curve does not fall to
  \eqn{1 - p}, the other's does and its time is given),
  \code{"not_reached_both"} (neither curve falls to it),
  \code{"bootstrap_failed"} (fewer than 20 replicates kept: the times and
  the difference, no intervals), \code{"infinite_critical_value"} (a
  critical value of a limit of the 95\% interval is infinite: no 95\%
  interval, and a warning) or \code{"many_replicates_left_out"} (a
  calibrated interval exists, but more than 25\% of the replicates were left
  out, and a warning). A value
  that the CSV leaves empty is \code{NA}.}
\item{survival_at}{a data frame with one row per profile and time of
  \code{survival_at} (none without), with the columns of \command{pctdiff
  analyse --survival-csv}: \code{profile}, \code{estimand}, \code{time},
  \code{survival_group1}, \code{se_group1}, \code{lower95_group1},
  \code{upper95_group1}, the same for group 2, \code{difference},
  \code{se_difference}, \code{lower95}, \code{upper95} and \code{p_value}
  (\code{NA} for an interval that does not exist, as at time 0).}
\item{rmst}{a data frame with one row per profile and horizon of
  \code{rmst}, with the columns of \command{pctdiff analyse --rmst-csv}:
  \code{profile}, \code{estimand}, \code{tau}, \code{rmst_group1},
  \code{se_group1}, \code{rmst_group2}, \code{se_group2},
  \code{difference}, \code{se_difference}, \code{lower95}, \code{upper95},
  \code{lower90}, \code{upper90} and \code{p_value}.}
\item{curves}{a data frame with one row per step of each profile's two
  curves, the table of \command{pctdiff analyse --curves}: \code{profile},
  \code{estimand}, \code{group} (the label), \code{time} (an event time of
  the group), \code{survival} (just after it), \code{lower95} and
  \code{upper95} (the pointwise 95\% band on the log scale, \code{NA} where
  it has none), \code{n_risk} (the group's rows at risk at \code{time}),
  \code{n_event} (its events at \code{time}) and \code{n_censor} (its rows
  censored from \code{time} up to the next step). The counts are the group's
  own for a marginal profile too.}
\item{replicates}{for calibrated intervals, a data frame with one row per
  query: the replicates \code{kept}, and those left out because the fit
  could not be made (\code{left_out_fit}) or a curve did not reach the level
  (\code{left_out_level}); missing (NA) for a query refused before its bootstrap,
  as \command{pctdiff analyse} counts them. \code{NULL} for the test.}
\item{simultaneous}{with \code{simultaneous = TRUE}, a data frame with one
  row per profile: its \code{profile}, the answered \code{levels}, the
  \code{replicates_kept} (those that kept every level) and the common
  critical values \code{crit95} and \code{crit90} (NA when the band has
  none); \code{queries} then has the columns
  \code{lower_simultaneous95}, \code{upper_simultaneous95},
  \code{lower_simultaneous90}, \code{upper_simultaneous90},
  \code{simultaneous_crit95}, \code{simultaneous_crit90} and the four
  logical \code{lower_simultaneous95_open} \dots
  \code{upper_simultaneous90_open} at the end, as the CSV of
  \command{pctdiff analyse --simultaneous} (an open limit is NA). \code{NULL}
  otherwise.}
\item{report}{the lines of the text report of \command{pctdiff analyse}.}
\item{engine}{the fitted study, for \code{\link{plot.pctdiff}}: an external
  pointer, which \code{saveRDS} and \code{save} do not keep.}

\code{print} writes the call and the text report; \code{as.data.frame}
returns \code{queries}; \code{coef} the named estimates; \code{vcov} their
covariance matrix.

A refused run signals an error of class \code{"pctdiff_error"} (also
\code{"error"} and \code{"condition"}) whose message names the culprit: the
argument, or the data row and column. Its element \code{kind} is
\code{"usage"} (an argument), \code{"input"} (a value in the data),
\code{"fit"} (nothing to fit), \code{"interrupt"}, \code{"memory"} or
\code{"internal"}. The fit's warnings, and a warning for a calibrated query
that left out more than a quarter of its replicates, are R warnings of
class \code{"pctdiff_warning"}.
}
\seealso{
\code{\link{plot.pctdiff}}; \code{\link[survival]{coxph}} and
\code{\link[survival]{survfit.coxph}} for the underlying model.
}
\examples{
library(survival)
res <- pctdiff(Surv(time, status) ~ karno + age + celltype, data = veteran,
               group = "trt", p = c(0.25, 0.5),
               at = list(mean = NULL, karno80 = list(karno = 80)),
               groups = c("1", "2"))
res
as.data.frame(res)
coef(res)
vcov(res)
res$fit$warnings
res$data$factors

# Calibrated intervals (a small bootstrap, for the example's time).
cal <- pctdiff(Surv(time, status) ~ karno + celltype, data = veteran,
               group = "trt", at = list(large = list(celltype = "large")),
               interval = "calibrated", bootstrap = 50, threads = 2)
as.data.frame(cal)[, c("difference", "lower95", "upper95", "crit95")]

tryCatch(pctdiff(Surv(time, status) ~ karno + strata(celltype), data = veteran,
                 group = "trt"),
         pctdiff_error = function(e) conditionMessage(e))
}
\keyword{survival}
