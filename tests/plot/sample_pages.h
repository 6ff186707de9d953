#pragma once

// Pages of a small made-up study for the drawing and file tests.

#include <cmath>
#include <limits>
#include <vector>

#include "plot/plot_pages.h"

namespace pctdiff::plot {

// A small answered query: two curves with bands, censoring marks, chords
// and numbers at risk, and a statistic with both intervals. Before time 1
// only group 2's band is drawn, after 3 only group 1's.
inline QueryPage answeredPage() {
  QueryPage answered;
  answered.title = "Profile mean, p = 0.5 (survival level 0.5): \"A\" \u2212 \"B\"";
  answered.subtitle = "difference 2.5     95 % interval [0.9, 4.1]     90 % interval [1.2, 3.8]";
  answered.timeLabel = "months";
  answered.group1 = {"\"A\"",
                     {1.0, 2.0, 4.0, 6.0},
                     {0.9, 0.7, 0.45, 0.2},
                     {0.8, 0.55, 0.3, 0.08},
                     {0.97, 0.82, 0.6, 0.36},
                     {1.5, 4.5, 7.0},
                     3.6,
                     Chord{2.0, 0.7, 4.0, 0.45},
                     {10, 8, 6, 3, 1}};
  answered.group2 = {"\"B\"",
                     {0.5, 1.5, 2.5, 3.0},
                     {0.8, 0.55, 0.3, 0.1},
                     {0.68, 0.4, 0.17, 0.03},
                     {0.9, 0.7, 0.45, 0.25},
                     {2.0},
                     1.7,
                     Chord{1.5, 0.55, 2.5, 0.3},
                     {10, 6, 2, 0, 0}};
  answered.p = 0.5;
  answered.atRiskTimes = {0.0, 2.0, 4.0, 6.0, 8.0};
  StatisticProfile statistic;
  // Pieces of width 0.1 from -20 to 20, W a parabola around 2.5 and no
  // pair of steps below -2.
  for (int m = 0; m < 400; ++m) {
    const double delta = -20.0 + 0.1 * m;
    statistic.start.push_back(delta);
    statistic.value.push_back(delta < -2.0 ? std::numeric_limits<double>::infinity()
                                           : 1.5 * (delta - 2.45) * (delta - 2.45));
  }
  statistic.end = 20.0;
  statistic.low = -25.0;
  statistic.high = 20.0;
  statistic.crit95 = 3.841459;
  statistic.crit90 = 2.705543;
  statistic.ci95 = Interval{0.9, 4.1};
  statistic.ci90 = Interval{1.2, 3.8};
  statistic.difference = 2.5;
  answered.statistic = statistic;
  return answered;
}

// A summary of `count` levels from 0.1 in steps of 0.1 (at most 9), each
// with a difference and both intervals, none missing.
inline SummaryPage summaryPage(int count) {
  SummaryPage summary;
  summary.title = "Profile mean: difference of the percentile times, \"A\" \u2212 \"B\"";
  summary.timeLabel = "months";
  summary.group1 = "\"A\"";
  summary.group2 = "\"B\"";
  for (int i = 1; i <= count; ++i) {
    const double p = i / 10.0;
    const double difference = 4.0 * p;
    summary.points.push_back({p,
                              difference,
                              Interval{difference - 2.0, difference + 2.5},
                              Interval{difference - 1.5, difference + 2.0}});
  }
  return summary;
}

// The restricted means to tau = 3.5 of two crossing curves: group 1 lies
// above on [0.5, 1), [1.5, 2) and from 2.5 on, group 2 on [1, 1.5) and
// [2, 2.5); both are followed beyond tau.
inline RmstPage rmstSample() {
  RmstPage page;
  page.title = "Profile mean: restricted mean survival time to \u03c4 = 3.5, \"A\" \u2212 \"B\"";
  page.subtitle = "difference 0.225 (se 0.4)     95 % interval [-0.559, 1.009]     p-value 0.57";
  page.timeLabel = "months";
  page.group1 = {
      "\"A\"", {1.0, 2.0, 4.0, 6.0}, {0.6, 0.5, 0.45, 0.2}, {}, {}, {1.5, 4.5, 7.0}, {}, {}, {}};
  page.group2 = {
      "\"B\"", {0.5, 1.5, 2.5, 3.0}, {0.8, 0.55, 0.3, 0.1}, {}, {}, {2.0, 5.0}, {}, {}, {}};
  page.tau = 3.5;
  page.rmst1 = 2.325;
  page.rmst2 = 2.1;
  return page;
}

// An answered query, a refused one and two summaries, of 4 levels (one
// without intervals) and of 9 (one refused): every element of a page is
// drawn at least once.
inline std::vector<Page> samplePages() {
  const QueryPage answered = answeredPage();
  QueryPage refused = answered;
  refused.p = 0.95;
  refused.group1.percentile.reset();
  refused.group1.chord.reset();
  refused.group2.percentile.reset();
  refused.group2.chord.reset();
  refused.statistic.reset();
  refused.note = "Refused: the adjusted curve of group 1 (A) stays above the level.";

  SummaryPage points = summaryPage(4);
  points.points[2].ci95.reset();
  points.points[2].ci90.reset();
  SummaryPage bands = summaryPage(9);
  bands.points[4] = {0.5, std::nullopt, std::nullopt, std::nullopt};
  return {answered, refused, points, bands};
}

}  // namespace pctdiff::plot
