\name{plot.pctdiff}
\alias{plot.pctdiff}
\title{The plot pages of a pctdiff result}
\description{
Draws the pages of \command{pctdiff analyse --plot} on the current device
with base graphics: one page per query, in the order of the queries, then
one summary page for each profile answered at three or more levels that
have a difference.
}
\usage{
\method{plot}{pctdiff}(x, which = seq_along(x$pages),
     ask = length(which) > 1L && dev.interactive(), ...)
}
\arguments{
\item{x}{a result of \code{\link{pctdiff}}.}
\item{which}{the pages to draw, indices into \code{x$pages}.}
\item{ask}{whether to wait for the user before each new page, as
  \code{\link[grDevices]{devAskNewPage}} does.}
\item{\dots}{not used.}
}
\details{
A query page shows in its top panel both groups' adjusted survival curves
under the query's covariates, exactly the step curves the computation uses,
with the level \eqn{1 - p} dashed and each group's percentile time dropped to
the axis. Its bottom panel shows, for each candidate difference, the smallest
test statistic \eqn{W}; a difference belongs to the 95\% (90\%) interval
where that curve lies at or below the 95\% (90\%) critical value, so that the
shaded bands are exactly the intervals of the result. The statistic's axis is
cut at three times the 95\% critical value. A refused query has the top
panel only, and a note saying why.

A summary page plots the difference of the percentile times against \eqn{p}
with both intervals as bands and a line at zero.

Everything drawn comes from \code{x$pages}, which the engine fills when the
study is run. A query page is a list with \code{type = "query"},
\code{title}, \code{subtitle}, \code{note}, \code{time_label}, \code{p},
\code{group1} and \code{group2} (each \code{label}, \code{time} and
\code{survival}: the curve is 1 before \code{time[1]} and
\code{survival[i]} from \code{time[i]} on), \code{time1} and \code{time2}
(the percentile times, \code{NA} when absent) and \code{statistic}
(\code{NULL}, or \code{delta} and \code{value}, the sampled statistic,
\code{Inf} where no pair covers; \code{grid_low}, \code{grid_high},
\code{crit95}, \code{crit90}, \code{ci95} and \code{ci90} as
\code{c(lower, upper)} or \code{NULL}, and \code{difference}). A summary
page has \code{type = "summary"}, the words, and \code{points} with the
columns \code{p}, \code{difference}, \code{lower95}, \code{upper95},
\code{lower90} and \code{upper90}.
}
\value{\code{x}, invisibly.}
\examples{
library(survival)
res <- pctdiff(Surv(time, status) ~ karno + age, data = veteran, group = "trt",
               p = c(0.25, 0.5, 0.75))
plot(res, which = 2)
}
\keyword{hplot}
