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
\method{plot}{pctdiff}(x, which = NULL, ask = NULL, ...)
}
\arguments{
\item{x}{a result of \code{\link{pctdiff}}.}
\item{which}{the pages to draw, by number (\code{NULL}, the default: all):
  the queries' pages are numbered as the rows of \code{as.data.frame(x)},
  the summary pages follow.}
\item{ask}{whether to wait for the user before each new page, as
  \code{\link[grDevices]{devAskNewPage}} does; \code{NULL} (the default)
  asks when more than one page is drawn on an interactive device.}
\item{\dots}{not used.}
}
\details{
A query page shows in its top panel both groups' adjusted survival curves
under the query's covariates, exactly the step curves the computation uses
(in the curve form of the run), with the level \eqn{1 - p} dashed and each
group's percentile time dropped to the axis. Its bottom panel shows, for each
candidate difference, the smallest test statistic \eqn{W} over the pairs of
steps that cover it, as the step function it is; a difference belongs to
the 95\% (90\%) interval where the statistic lies at or below the 95\%
(90\%) critical value of the query (the \eqn{\chi^2_1} points, or the
calibrated ones), so that the shaded bands are the intervals of the result.
The statistic is computed exactly up to three times the 95\% critical
value, where its axis is cut. A refused query, and one whose bootstrap
failed, have the top panel only and a note saying why.

A summary page plots the difference of the percentile times against \eqn{p}
with both intervals as bands and a line at zero.

The numbers drawn are the result's own (its queries) and, computed when a
page is drawn, the curves and the statistic of the fitted study the result
holds; a result read back from a file (\code{readRDS}) holds none and is
refused: run \code{pctdiff()} again.
}
\value{\code{x}, invisibly.}
\examples{
library(survival)
res <- pctdiff(Surv(time, status) ~ karno + age, data = veteran, group = "trt",
               p = c(0.25, 0.5, 0.75))
plot(res, which = 2)
}
\keyword{hplot}
