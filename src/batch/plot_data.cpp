#include "batch/plot_data.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "plot/axis_ticks.h"
#include "text/shortest_text.h"

namespace pctdiff {

namespace {

using plot::complementText;
using plot::valueText;
using text::shortestFixedText;

// The grid index of an accepted limit: the point whose value is the limit.
// The limit was stored from grid.point, so one of the points next to the
// rounded quotient matches it exactly; should none, the nearest is taken.
std::int64_t gridIndexOf(const DifferenceGrid& grid, float limit) {
  const std::int64_t last = grid.NSTEP + 1;
  const double quotient =
      (static_cast<double>(limit) - static_cast<double>(grid.DLO)) / static_cast<double>(grid.step);
  const std::int64_t guess = std::clamp<std::int64_t>(std::llround(quotient) + 1, 1, last);
  std::int64_t nearest = guess;
  for (std::int64_t m = std::max<std::int64_t>(guess - 2, 1); m <= std::min(guess + 2, last); ++m) {
    if (grid.point(m) == limit) return m;
    if (std::fabs(grid.point(m) - limit) < std::fabs(grid.point(nearest) - limit)) nearest = m;
  }
  return nearest;
}

std::optional<plot::Interval> interval(bool found, float lower, float upper) {
  if (!found) return std::nullopt;
  return plot::Interval{lower, upper};
}

std::string intervalText(const char* level, const std::optional<plot::Interval>& limits) {
  std::string text = std::string(level) + " % interval ";
  if (!limits) return text + "none";
  return text + "[" + valueText(limits->lower) + ", " + valueText(limits->upper) + "]";
}

std::string pairText(const PlotLabels& labels) {
  return labels.group1 + " \u2212 " + labels.group2;
}

// Why the query's level p was refused for one group, read from the curve
// the refusal was made on, with the level formed as the query forms it.
std::string refusalNote(int group, const plot::StepCurve& curve, float p) {
  const double level = 1.0 - static_cast<double>(p);
  const std::string who =
      "Refused: the adjusted curve of group " + std::to_string(group) + " (" + curve.label + ") ";
  const std::string target = "the survival level 1 \u2212 p = " + complementText(p);
  if (curve.survival.empty() || std::isnan(curve.survival.front()) ||
      std::isnan(curve.survival.back())) {
    return who + "is not a number, so it has no time at " + target + ".";
  }
  if (!(curve.survival.front() >= level)) {
    return who + "falls below " + target + " at its first event time, " +
           valueText(curve.time.front()) + ".";
  }
  return who + "stays above " + target + " up to its last event time, " +
         valueText(curve.time.back()) + ".";
}

plot::StepCurve stepCurve(const FittedStudy& study,
                          int group,
                          const float* z,
                          const std::string& label) {
  SurvivalSteps steps = survivalSteps(study, group, z);
  return {label, std::move(steps.time), std::move(steps.survival)};
}

}  // namespace

std::vector<std::int64_t> statisticSamplePoints(const DifferenceIntervals& intervals,
                                                std::int64_t count) {
  const DifferenceGrid& grid = intervals.grid;
  if (grid.tooLarge) return {};
  const std::int64_t last = grid.NSTEP + 1;
  count = std::max<std::int64_t>(count, 2);
  std::vector<std::int64_t> points;
  if (last <= count) {
    points.resize(static_cast<std::size_t>(last));
    std::iota(points.begin(), points.end(), std::int64_t{1});
    return points;
  }
  points.reserve(static_cast<std::size_t>(count) + 12);
  // (count - 1) * (last - 1) stays far below the 64-bit range, since the
  // grid has fewer than 2^31 points.
  for (std::int64_t k = 0; k < count; ++k) points.push_back(1 + k * (last - 1) / (count - 1));
  const auto addLimit = [&](bool found, float limit) {
    if (!found) return;
    const std::int64_t m = gridIndexOf(grid, limit);
    for (std::int64_t neighbour = m - 1; neighbour <= m + 1; ++neighbour) {
      if (neighbour >= 1 && neighbour <= last) points.push_back(neighbour);
    }
  };
  addLimit(intervals.found95, intervals.lower95);
  addLimit(intervals.found95, intervals.upper95);
  addLimit(intervals.found90, intervals.lower90);
  addLimit(intervals.found90, intervals.upper90);
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

plot::QueryPage queryPage(const FittedStudy& study,
                          const float* z,
                          float p,
                          const QueryAnswer& answer,
                          float crit95,
                          float crit90,
                          const PlotLabels& labels) {
  plot::QueryPage page;
  page.p = p;
  page.timeLabel = labels.time;
  page.group1 = stepCurve(study, 1, z, labels.group1);
  page.group2 = stepCurve(study, 2, z, labels.group2);
  page.title = "Profile " + labels.profile + ", p = " + shortestFixedText(p) + " (survival level " +
               complementText(p) + "): " + pairText(labels);

  switch (answer.outcome) {
    case QueryOutcome::kRefusedGroup1:
      page.subtitle = "no percentile times, no difference";
      page.note = refusalNote(1, page.group1, p);
      return page;
    case QueryOutcome::kRefusedGroup2:
      page.subtitle = "no percentile times, no difference";
      page.note = refusalNote(2, page.group2, p);
      return page;
    case QueryOutcome::kGridTooLarge:
    case QueryOutcome::kNoDifference:
    case QueryOutcome::kAnswered:
      break;
  }

  page.time1 = answer.Q1;
  page.time2 = answer.Q2;
  const float difference = answer.Q1 - answer.Q2;
  const DifferenceIntervals& limits = answer.intervals;
  const std::optional<plot::Interval> ci95 =
      interval(limits.found95, limits.lower95, limits.upper95);
  const std::optional<plot::Interval> ci90 =
      interval(limits.found90, limits.lower90, limits.upper90);
  page.subtitle = "difference " + valueText(difference) + "     " + intervalText("95", ci95) +
                  "     " + intervalText("90", ci90);
  if (answer.outcome == QueryOutcome::kGridTooLarge) {
    page.note =
        "No intervals: the differences of the event times span too many candidates "
        "for a 32-bit count.";
    return page;
  }
  if (answer.outcome == QueryOutcome::kNoDifference) {
    page.note = std::string("No candidate difference is accepted at ") +
                (!ci95 ? "95 % or 90 %." : "90 %.");
  }

  plot::StatisticProfile statistic;
  const std::vector<std::int64_t> points = statisticSamplePoints(limits, kStatisticSamples);
  statistic.value = smallestStatistics(study, z, p, limits.grid, points);
  statistic.delta.reserve(points.size());
  for (const std::int64_t m : points) statistic.delta.push_back(limits.grid.point(m));
  statistic.gridLow = limits.grid.DLO;
  statistic.gridHigh = limits.grid.DHI;
  statistic.crit95 = crit95;
  statistic.crit90 = crit90;
  statistic.ci95 = ci95;
  statistic.ci90 = ci90;
  statistic.difference = difference;
  page.statistic = std::move(statistic);
  return page;
}

std::optional<plot::SummaryPage> summaryPage(const std::vector<float>& levels,
                                             const std::vector<QueryAnswer>& answers,
                                             const PlotLabels& labels) {
  plot::SummaryPage page;
  std::vector<float> leftOut;
  const std::size_t count = std::min(levels.size(), answers.size());
  for (std::size_t i = 0; i < count; ++i) {
    const QueryAnswer& answer = answers[i];
    if (!timesDefined(answer.outcome)) {
      leftOut.push_back(levels[i]);
      continue;
    }
    const DifferenceIntervals& limits = answer.intervals;
    page.points.push_back({levels[i],
                           answer.Q1 - answer.Q2,
                           interval(limits.found95, limits.lower95, limits.upper95),
                           interval(limits.found90, limits.lower90, limits.upper90)});
  }
  if (page.points.size() < kSummaryMinimumLevels) return std::nullopt;
  std::stable_sort(page.points.begin(), page.points.end(), [](const auto& a, const auto& b) {
    return a.p < b.p;
  });
  std::sort(leftOut.begin(), leftOut.end());

  page.title =
      "Profile " + labels.profile + ": difference of the percentile times, " + pairText(labels);
  page.subtitle = "at each level p, with its 95 % and 90 % intervals";
  if (!leftOut.empty()) {
    page.note = "Not drawn (no difference at this level):";
    for (std::size_t i = 0; i < leftOut.size(); ++i) {
      page.note += (i == 0 ? " p = " : ", ") + shortestFixedText(leftOut[i]);
    }
  }
  page.timeLabel = labels.time;
  page.group1 = labels.group1;
  page.group2 = labels.group2;
  return page;
}

}  // namespace pctdiff
