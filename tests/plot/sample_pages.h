#pragma once

// Pages of a small made-up study for the drawing and file tests.

#include <limits>
#include <vector>

#include "plot/plot_pages.h"

namespace pctdiff::plot {

// A small answered query, a refused one and a summary: every element of a
// page is drawn at least once.
inline std::vector<Page> samplePages() {
  QueryPage answered;
  answered.title = "Profile mean, p = 0.5 (survival level 0.5): A \u2212 B";
  answered.subtitle = "difference 2.5     95 % interval [0.4, 4.6]     90 % interval [0.8, 4.1]";
  answered.timeLabel = "months";
  answered.group1 = {"A", {1.0f, 2.0f, 4.0f, 6.0f}, {0.9f, 0.7f, 0.45f, 0.2f}};
  answered.group2 = {"B", {0.5f, 1.5f, 2.5f, 3.0f}, {0.8f, 0.55f, 0.3f, 0.0f}};
  answered.p = 0.5f;
  answered.time1 = 3.6f;
  answered.time2 = 1.7f;
  StatisticProfile statistic;
  for (int m = 0; m <= 80; ++m) {
    const float delta = -2.0f + 0.1f * static_cast<float>(m);
    statistic.delta.push_back(delta);
    statistic.value.push_back(m < 5 ? std::numeric_limits<float>::infinity()
                                    : 1.5f * (delta - 2.5f) * (delta - 2.5f));
  }
  statistic.gridLow = -2.0f;
  statistic.gridHigh = 6.0f;
  statistic.crit95 = 3.841459f;
  statistic.crit90 = 2.705543f;
  statistic.ci95 = Interval{0.9f, 4.1f};
  statistic.ci90 = Interval{1.2f, 3.8f};
  statistic.difference = 2.5f;
  answered.statistic = statistic;

  QueryPage refused = answered;
  refused.p = 0.95f;
  refused.time1.reset();
  refused.time2.reset();
  refused.statistic.reset();
  refused.note = "Refused: the adjusted curve of group 1 (A) stays above the level.";

  SummaryPage summary;
  summary.title = "Profile mean: difference of the percentile times, A \u2212 B";
  summary.timeLabel = "months";
  summary.group1 = "A";
  summary.group2 = "B";
  summary.points = {{0.25f, 1.0f, Interval{-0.5f, 2.0f}, Interval{-0.2f, 1.8f}},
                    {0.5f, 2.5f, Interval{0.9f, 4.1f}, Interval{1.2f, 3.8f}},
                    {0.6f, 2.8f, std::nullopt, std::nullopt},
                    {0.75f, 3.5f, Interval{1.5f, 6.0f}, std::nullopt}};
  return {answered, refused, summary};
}

}  // namespace pctdiff::plot
