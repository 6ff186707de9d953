\name{plot.pctdiff}
\alias{plot.pctdiff}
\title{The plot pages of a pctdiff result}
\description{
Draws the pages of \command{pctdiff analyse --plot} for a result: one page
per query, in the order of the queries, then one summary page for each
profile answered at three or more levels that have a difference, then one
page per profile and \code{rmst} horizon. The pages are made from the same
page data and drawn by the same drawing as the command line's, compiled
into the package: \code{plot(res, file = "fig.pdf")} writes the file that
\command{pctdiff analyse --plot fig.pdf} writes, and without \code{file}
each page is drawn at the current device's size and shown on it.
}
\usage{
\method{plot}{pctdiff}(x, which = NULL, ask = NULL, file = NULL, size = NULL,
     dpi = NULL, group_names = NULL, time_label = NULL,
     censor_marks = c("ticks", "none"), ylim = NULL,
     panels = c("all", "curves"), bands = c("pointwise", "none"), \dots)
}
\arguments{
\item{x}{a result of \code{\link{pctdiff}}.}
\item{which}{the pages to draw, by number (\code{NULL}, the default: all):
  the queries' pages are numbered as the rows of \code{as.data.frame(x)},
  the summary pages follow, then the RMST pages.}
\item{ask}{whether to wait for the user before each new page, as
  \code{\link[grDevices]{devAskNewPage}} does; \code{NULL} (the default)
  asks when more than one page is drawn on an interactive device.}
\item{file}{a path ending in \code{.pdf}, \code{.png} or \code{.svg}: the
  pages are written there as \option{--plot} writes them (several PNG or
  SVG pages numbered \code{name-1.png}, \ldots), and the names of the
  files written are returned.}
\item{size}{the page's width and height in inches, such as
  \code{c(3.5, 3)} for one journal column (\option{--plot-size}); the text
  is never smaller than 7 pt. On a device the pages take its size.}
\item{dpi}{the pixels per inch of PNG pages (\option{--plot-dpi}).}
\item{group_names}{display names of the groups by their labels, such as
  \code{c("1" = "Treated", "2" = "Control")} (\option{--group-names}); a
  group without one is shown as its label in quotes.}
\item{time_label}{the label of the time axis (\option{--time-label}).}
\item{censor_marks}{\code{"ticks"} (thinned where they would merge) or
  \code{"none"} (\option{--plot-censor-marks}).}
\item{ylim}{the range of the survival axis, such as \code{c(0, 1)}
  (\option{--plot-ylim}); by default it is fitted to the curves.}
\item{panels}{\code{"all"}, or \code{"curves"} for query pages without the
  statistic panel (\option{--plot-panels}).}
\item{bands}{the curves' pointwise 95\% bands, \code{"pointwise"} or
  \code{"none"} (\option{--plot-bands}).}
\item{\dots}{not used.}
}
\details{
A query page shows in its top panel both groups' curves under the query's
covariates (or averaged over a target, for a marginal profile) with their
pointwise bands, censoring marks, the level \eqn{1 - p} dashed and each
group's percentile time dropped to the axis, a ring and an asterisk where
fewer than 10 are at risk there; under it the numbers at risk. Its bottom
panel shows, for each candidate difference, the smallest test statistic
\eqn{W} over the pairs of steps that cover it; a difference belongs to the
95\% (90\%) interval where the statistic lies at or below the critical
value. A summary page plots the difference of the percentile times
against \eqn{p} with both intervals and a line at zero; an RMST page
shades the area between the curves up to the horizon.

A result read back from a file (\code{readRDS}) holds no fitted study and
is refused: run \code{pctdiff()} again.
}
\value{\code{x}, invisibly; with \code{file}, the names of the files
written, invisibly.}
\examples{
library(survival)
res <- pctdiff(Surv(time, status) ~ karno + age, data = veteran, group = "trt",
               p = c(0.25, 0.5, 0.75))
plot(res, which = 2)
plot(res, which = 2, file = file.path(tempdir(), "median.pdf"), size = c(3.5, 3),
     panels = "curves", group_names = c("1" = "Standard", "2" = "Test"))
}
\keyword{hplot}
