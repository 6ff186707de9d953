#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pctdiff::plot {

// What the pages draw. The drawing takes these values as they are: it
// computes nothing from them but positions, reads nothing else, and leaves
// out values that are not finite numbers (see drawnPage).

// One group's survival curve as a step function: 1 before time[0], then
// survival[i] from time[i] up to the next time. `time` ascends and has as
// many entries as `survival`; the curve is drawn from time 0 (or from
// time[0] when that is negative) to the last time.
struct StepCurve {
  std::string label;
  std::vector<float> time;
  std::vector<float> survival;
};

// A confidence interval for the difference, lower <= upper.
struct Interval {
  float lower = 0.0f;
  float upper = 0.0f;
};

// The test statistic across candidate differences. value[i] is the smallest
// finite statistic at the candidate delta[i] (delta ascending), or +infinity
// where none is finite; it is drawn as a line broken at infinite values over
// the range [gridLow, gridHigh]. A candidate is accepted at a level when its
// value is at most that level's critical value; ci95 and ci90 are the
// accepted intervals, absent for a level that accepts no candidate.
struct StatisticProfile {
  std::vector<float> delta;
  std::vector<float> value;
  float gridLow = 0.0f;
  float gridHigh = 0.0f;
  float crit95 = 0.0f;
  float crit90 = 0.0f;
  std::optional<Interval> ci95;
  std::optional<Interval> ci90;
  float difference = 0.0f;  // the point difference, group 1 minus group 2
};

// One query's page, at level p in (0, 1). The top panel shows both curves,
// a horizontal line at the survival level 1 - p and a drop line at each group's
// percentile time that is present. The bottom panel shows `statistic` when
// present. A non-empty `note` is written under the title in one line (the
// reason a query was refused, or why it has no intervals). `timeLabel`
// names the time axis; the title and subtitle are written as given.
struct QueryPage {
  std::string title;
  std::string subtitle;
  std::string note;
  std::string timeLabel;
  StepCurve group1;
  StepCurve group2;
  float p = 0.5f;
  std::optional<float> time1;
  std::optional<float> time2;
  std::optional<StatisticProfile> statistic;
};

// One level of a summary: the difference at level p with its intervals,
// each absent when that level accepted no candidate.
struct SummaryPoint {
  float p = 0.5f;
  float difference = 0.0f;
  std::optional<Interval> ci95;
  std::optional<Interval> ci90;
};

// The difference of the percentile times against the level p for one
// profile, with the 95% and 90% intervals as bands and a line at zero.
// `points` ascend in p, each in (0, 1). `group1` and `group2` are the group
// labels and `timeLabel` the unit of the differences.
struct SummaryPage {
  std::string title;
  std::string subtitle;
  std::string note;
  std::string timeLabel;
  std::string group1;
  std::string group2;
  std::vector<SummaryPoint> points;
};

using Page = std::variant<QueryPage, SummaryPage>;

}  // namespace pctdiff::plot
