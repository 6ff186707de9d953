#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "batch/curve_band.h"
#include "engine/adjusted_study.h"
#include "engine/analysis.h"
#include "engine/marginal_curve.h"
#include "plot/plot_pages.h"

namespace pctdiff {

// The pages of a plot, assembled from the fitted study and the answers of
// its queries: the numbers come from the engine as they are, the words
// from the caller.

// The statistic panel is given the statistic up to this multiple of its
// axis's top (kStatisticAxisCritMultiple times the 95 % critical value):
// a line that leaves the panel is drawn up to its edge, and higher values
// are gaps beyond it.
inline constexpr double kStatisticDrawnUpTo = 2.0;

// A summary page is made for a profile with at least this many levels
// that have a difference.
inline constexpr std::size_t kSummaryMinimumLevels = 3;

// The footnote of a marginal query's page, which has no statistic panel.
inline constexpr const char* kMarginalStatisticFootnote =
    "The smallest test statistic across differences is drawn for conditional profiles only; a "
    "marginal profile's interval inverts the same test on its marginal curves.";

// A percentile time read where fewer than this many are at risk in its
// group rests on few subjects: its page marks it and says so in its note.
inline constexpr int kSparseAtRisk = 10;

// The words of a query's or a profile's pages: the two groups as the pages
// show them (group 1 first; a label of the data quoted, as "1", or a
// display name as it is), the time axis's label, and the profile as the
// titles name it (for example "mean" or "age=60"); then how the pages
// look.
struct PlotLabels {
  std::string group1;
  std::string group2;
  std::string time;
  std::string profile;
  // The study has covariates: the curves are adjusted ones.
  bool adjusted = true;
  // For a marginal profile, what its curves average over, as the titles
  // name it after "marginal over" ("all 137 rows of the study"); empty for
  // a conditional profile.
  std::string target{};
  // The difference the queries' p-values test.
  double nullDifference = 0.0;
  // The canvas of every page (plot::pageCanvas of the plot's format).
  plot::Canvas canvas{};
  // The survival axis's range, or none for an axis fitted to the curves.
  std::optional<plot::Interval> survivalAxis{};
  // Whether the curves carry censoring marks, and whether a query's page
  // has its statistic panel.
  bool censorMarks = true;
  bool statisticPanel = true;
};

// Where a page evaluates a marginal curve. Each of its values is a sum
// over the target's rows and its standard error one over the study's
// (marginalCurve), so the page takes it at a bounded number of times: at
// each of the group's event times, which draws the exact step function,
// when there are at most kMarginalEventTimesDrawn of them and their
// evaluation visits at most kMarginalCurveWork rows (times by the rows of
// the target and the study); otherwise at kMarginalGridTimes times evenly
// spaced from the group's first event time to its last, about two canvas
// units apart across the panel, each value held up to the next grid time
// (the curve drawn lies above the true one by at most one grid spacing
// along the time axis). On bench's 10^6-row study the grid's 2 x 400
// evaluations take about 2 s on 15 threads (BM_MarginalPlotPages in
// bench/plot_bench.cpp). A curve is evaluated at no more than
// kMarginalEventTimesDrawn times, and at the two event times around each
// percentile reading on a grid (its chord).
inline constexpr std::size_t kMarginalEventTimesDrawn = 2000;
inline constexpr double kMarginalCurveWork = 1.0e8;
inline constexpr std::size_t kMarginalGridTimes = 400;

// The times at which a page evaluates `group`'s marginal curve, ascending,
// by the rule above, each evaluation visiting `rows` rows.
std::vector<double> marginalCurveTimes(const AdjustedGroup& group, double rows);

// One profile's two curves, computed once for all its pages: the steps of
// each group's curve with its band when asked, its censoring times, and
// for a marginal profile the target its curves average over.
struct ProfileCurves {
  plot::StepCurve group1;
  plot::StepCurve group2;
  const MarginalTarget* target = nullptr;

  bool marginal() const { return target != nullptr; }
};

// The curves of a conditional profile at covariates z (NEF values):
// adjustedCurve of both groups, with their bands when `bands`.
ProfileCurves conditionalCurves(const AdjustedStudy& study,
                                const double* z,
                                CurveForm form,
                                const PlotLabels& labels,
                                bool bands);

// The curves of a marginal profile averaged over `target` (which must
// outlive them): marginalCurve of both groups at marginalCurveTimes, with
// their log-scale bands when `bands`, the times evaluated on `threads`
// threads (0: one per processor), with the same values for any number.
// Cost: order (n + N) NEF per time evaluated, n the target's rows and N
// the study's.
ProfileCurves marginalCurves(const AdjustedStudy& study,
                             const MarginalTarget& target,
                             CurveForm form,
                             const PlotLabels& labels,
                             bool bands,
                             int threads = 0);

// The page of `query` (its covariates z, level p and answer, as
// runAnalysis gives them) on `study` with curves of `form`.
//
// The curves are adjustedCurve of both groups under z, whatever the
// outcome, with their bands when `bands`, the groups' censoring times and
// their numbers at risk (AdjustedStudy::atRisk) at the ticks of the
// page's time axis. A group's percentile time is drawn when the query
// has it, with the chord between the two event-time points it was
// interpolated on, marked sparse when fewer than kSparseAtRisk of the
// group are at risk at that time (AdjustedStudy::atRisk), which the note
// then says. The statistic panel, for a query with a difference (and
// labels.statisticPanel),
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

// The page of `query` drawn on its profile's `curves` (conditionalCurves
// at the query's covariates, or marginalCurves), as above. A marginal
// query's title says what its curves average over (labels.target) and
// its page has no statistic panel: the smallest statistic as a function of
// the difference is drawn for conditional profiles only, and the page's
// footnote says so. Its chords are between the curve's values at the two
// event times around the reading, evaluated for the page when the curve
// is drawn on a grid.
plot::QueryPage queryPage(const AdjustedStudy& study,
                          CurveForm form,
                          const QueryResult& query,
                          const PlotLabels& labels,
                          const ProfileCurves& curves);

// The page of a profile's restricted mean survival time to one horizon
// (`rmst`, as runAnalysis gives it) on the profile's `curves`: both curves
// without their bands, the area between them shaded up to the horizon,
// each group's restricted mean in the legend, and the difference with its
// standard error, 95 % interval and p-value in the subtitle.
plot::RmstPage rmstPage(const FixedTimeResult& rmst,
                        const PlotLabels& labels,
                        const ProfileCurves& curves);

// The summary page of one profile's queries (the levels in any order).
// Every level is a point, ascending in p: with the difference when the
// query has one, and with the intervals it found. Returns nothing when
// fewer than kSummaryMinimumLevels levels have a difference. Levels
// without one are named in the page's note. Given the study, a level
// whose percentile time in either group has fewer than kSparseAtRisk at
// risk is marked sparse, and the note names those levels.
std::optional<plot::SummaryPage> summaryPage(std::span<const QueryResult> queries,
                                             const PlotLabels& labels,
                                             const AdjustedStudy* study = nullptr);

}  // namespace pctdiff
