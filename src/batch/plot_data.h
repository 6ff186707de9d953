#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/adjusted_study.h"
#include "plot/plot_pages.h"

namespace pctdiff {

// The pages of a plot, assembled from the fitted study and the answers of
// its queries: the numbers come from the engine as they are, the words
// from the caller.

// The normal quantile of the pointwise 95 % bands of the curves, z(0.975).
inline constexpr double kBandQuantile = 1.959963984540054;

// The statistic panel is given the statistic up to this multiple of its
// axis's top (kStatisticAxisCritMultiple times the 95 % critical value):
// a line that leaves the panel is drawn up to its edge, and higher values
// are gaps beyond it.
inline constexpr double kStatisticDrawnUpTo = 2.0;

// A summary page is made for a profile with at least this many levels
// that have a difference.
inline constexpr std::size_t kSummaryMinimumLevels = 3;

// The words of a query's or a profile's pages: the two group labels (group
// 1 first), the name of the time column, and the profile as the titles
// name it (for example "mean" or "age=60").
struct PlotLabels {
  std::string group1;
  std::string group2;
  std::string time;
  std::string profile;
};

// The pointwise 95 % band of a curve on its steps, on the log scale that
// survival software uses by default: S exp(-z se / S) to S exp(z se / S)
// with z = kBandQuantile, clipped to [0, 1]. A step with S = 0 or a
// standard error that is not a finite number has no band (NaN limits).
struct CurveBand {
  std::vector<double> lower;
  std::vector<double> upper;
};
CurveBand logBand(const AdjustedCurve& curve);

// The page of the query (covariates z, level p, curve form `form`) whose
// answer is `answer`, found with the critical values crit95 and crit90.
//
// The curves are adjustedCurve of both groups under z, whatever the
// outcome, with their bands when `bands`, the groups' censoring times and
// their numbers at risk (AdjustedStudy::atRisk) at the ticks of the
// page's time axis. A group's percentile time is drawn when the answer
// defines it, with the chord between the two event-time points it was
// interpolated on. The statistic panel, for kNoDifference and kAnswered,
// holds smallestStatistics (up to kStatisticDrawnUpTo times the axis's
// top) over the full range of the differences of the event times, and the
// intervals the answer found. A refused
// query gets a note saying why instead. Reads the study only, so pages of
// several queries may be assembled on several threads.
plot::QueryPage queryPage(const AdjustedStudy& study,
                          const double* z,
                          double p,
                          CurveForm form,
                          const AdjustedAnswer& answer,
                          double crit95,
                          double crit90,
                          const PlotLabels& labels,
                          bool bands);

// The summary page of one profile: levels[i] is the level p of answers[i]
// (the two lists have the same length, the levels in any order). Every
// level is a point, ascending in p: with the difference Q1 - Q2 when both
// times are defined, and with the intervals the answer found. Returns
// nothing when fewer than kSummaryMinimumLevels levels have a difference.
// Levels without one are named in the page's note.
std::optional<plot::SummaryPage> summaryPage(const std::vector<double>& levels,
                                             const std::vector<AdjustedAnswer>& answers,
                                             const PlotLabels& labels);

}  // namespace pctdiff
