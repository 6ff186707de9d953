#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/adjusted_study.h"
#include "engine/analysis.h"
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
  // The study has covariates: the curves are adjusted ones.
  bool adjusted = true;
  // The difference the queries' p-values test.
  double nullDifference = 0.0;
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

// The page of `query` (its covariates z, level p and answer, as
// runAnalysis gives them) on `study` with curves of `form`.
//
// The curves are adjustedCurve of both groups under z, whatever the
// outcome, with their bands when `bands`, the groups' censoring times and
// their numbers at risk (AdjustedStudy::atRisk) at the ticks of the
// page's time axis. A group's percentile time is drawn when the query
// has it, with the chord between the two event-time points it was
// interpolated on. The statistic panel, for a query with a difference,
// holds smallestStatistics (up to kStatisticDrawnUpTo times the axis's
// top) over the full range of the differences of the event times, the
// intervals the query found and its critical values (the test's for a
// calibration that kept too few replicates). The subtitle holds the
// difference, the intervals (an open limit as "not closed") and the
// p-value of the null difference. A query without a difference is "not
// estimable" in its subtitle, naming the groups whose curves do not fall
// to the level, and gets a note saying why for each. Reads the study only, so pages of
// several queries may be assembled on several threads.
plot::QueryPage queryPage(const AdjustedStudy& study,
                          CurveForm form,
                          const QueryResult& query,
                          const PlotLabels& labels,
                          bool bands);

// The summary page of one profile's queries (the levels in any order).
// Every level is a point, ascending in p: with the difference when the
// query has one, and with the intervals it found. Returns nothing when
// fewer than kSummaryMinimumLevels levels have a difference. Levels
// without one are named in the page's note.
std::optional<plot::SummaryPage> summaryPage(std::span<const QueryResult> queries,
                                             const PlotLabels& labels);

}  // namespace pctdiff
