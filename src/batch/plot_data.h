#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/query.h"
#include "plot/plot_pages.h"

namespace pctdiff {

// The pages of a plot, assembled from the fitted study and the answers of
// its queries: the numbers come from the engine as they are, the words
// from the caller.

// The number of grid points at which a query page samples the statistic,
// spread evenly over the grid (a smaller grid is sampled at every point).
inline constexpr std::int64_t kStatisticSamples = 2000;

// A summary page is made for a profile with at least this many levels
// that have a difference.
inline constexpr std::size_t kSummaryMinimumLevels = 3;

// The words of a query's or a profile's pages: the two group labels (group
// 1 first), the name of the time column, and the profile as the output
// names it (for example "mean" or "age=60").
struct PlotLabels {
  std::string group1;
  std::string group2;
  std::string time;
  std::string profile;
};

// The 1-based grid points at which a page samples the statistic of an
// answered query whose intervals are `intervals`: `count` (at least 2)
// points spread evenly from the first to the last grid point, or every
// point when the grid has no more, together with the grid point of each
// accepted limit and its two neighbours, so that the sampled accepted
// region begins and ends at the limits. Ascending, without repeats; empty
// when the grid was too large to search.
std::vector<std::int64_t> statisticSamplePoints(const DifferenceIntervals& intervals,
                                                std::int64_t count);

// The page of the query (covariates z, level p) whose answer is `answer`,
// with the critical values the answer was computed with.
//
// The curves are survivalSteps of both groups under z, whatever the
// outcome. The percentile times are drawn when the outcome defines them
// (kGridTooLarge and later). The statistic panel, for kNoDifference and
// kAnswered, holds smallestStatistics at statisticSamplePoints and the
// limits the answer found. A refused query or a grid too large gets a note
// saying why instead. Reads the study only, so pages of several queries
// may be assembled on several threads.
plot::QueryPage queryPage(const FittedStudy& study,
                          const float* z,
                          float p,
                          const QueryAnswer& answer,
                          float crit95,
                          float crit90,
                          const PlotLabels& labels);

// The summary page of one profile: levels[i] is the level p of answers[i]
// (the two lists have the same length, the levels in any order). Every
// answer with a difference (kGridTooLarge and later) is a point, at its
// level, with the difference Q1 - Q2 and the intervals it found; the points
// ascend in p. Returns nothing when fewer than kSummaryMinimumLevels levels
// have a difference. Levels left out are named in the page's note.
std::optional<plot::SummaryPage> summaryPage(const std::vector<float>& levels,
                                             const std::vector<QueryAnswer>& answers,
                                             const PlotLabels& labels);

}  // namespace pctdiff
