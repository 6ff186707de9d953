#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pctdiff::plot {

// What the pages draw. The drawing takes these values as they are: it
// computes nothing from them but positions, reads nothing else, and leaves
// out values that are not finite numbers (see drawnPage). Group labels are
// given as the page shows them (a label of the data quoted, a display name
// as it is); the drawing writes them as given.

// A page is drawn on a canvas of its own size in canvas units, which a
// surface scales to its size (see canvasFor); the default canvas,
// kPageWidth by kPageHeight units, is the pixels of a default PNG. Every
// text size and distance of the layout is in these units.
inline constexpr double kPageWidth = 1000.0;
inline constexpr double kPageHeight = 750.0;
struct Canvas {
  double width = kPageWidth;
  double height = kPageHeight;
};

// A straight stretch from (fromTime, fromSurvival) to (toTime, toSurvival).
struct Chord {
  double fromTime = 0.0;
  double fromSurvival = 1.0;
  double toTime = 0.0;
  double toSurvival = 0.0;
};

// One group's survival curve as a step function: 1 before time[0], then
// survival[i] from time[i] up to the next time. `time` ascends and has as
// many entries as `survival`; the curve is drawn from time 0 (or from
// time[0] when that is negative) to its last time or its last censoring
// time, whichever is later.
//
// `lower` and `upper` are the limits of its confidence band on the same
// steps (lower[i] <= survival[i] <= upper[i], within [0, 1]), drawn as a
// light fill behind the curve; both are empty when no band is drawn, and
// a step whose limits are not both finite has no band. `censorTimes`
// (ascending) get a small vertical tick on the curve, thinned where they
// would merge (see drawPage). `percentile` is the
// time at which the curve is read at the page's level 1 - p, drawn with a
// dot at the level and a line down to the axis; `chord` the stretch
// between two event-time points on which that time was interpolated,
// drawn dotted through the dot (absent when the time lies on the steps).
// `atRisk[i]` is the group's number at risk at the page's atRiskTimes[i].
// `sparse` marks a percentile time read where few are at risk: its dot is
// drawn as a ring, and its time is followed by an asterisk.
struct StepCurve {
  std::string label;
  std::vector<double> time;
  std::vector<double> survival;
  std::vector<double> lower;
  std::vector<double> upper;
  std::vector<double> censorTimes;
  std::optional<double> percentile;
  std::optional<Chord> chord;
  std::vector<int> atRisk;
  bool sparse = false;
};

// A confidence interval for the difference, lower <= upper.
struct Interval {
  double lower = 0.0;
  double upper = 0.0;
};

// The test statistic across candidate differences as a step function:
// value[i] on the open piece (start[i], start[i + 1]), the last piece
// ending at `end`; +infinity where no pair of steps covers a candidate (a
// gap in the line). The values at the breakpoints themselves are not
// drawn. `start` ascends and has as many entries as `value`. [low, high]
// is the full range of candidates, noted in a corner of the panel, which
// is zoomed on the accepted region (see queryLayout). A candidate is
// accepted at a level when its value is at most that level's critical
// value; ci95 and ci90 are the intervals from the smallest to the largest
// accepted candidate, absent for a level that accepts none. The panel
// shades the accepted pieces within each interval and its two ends.
struct StatisticProfile {
  std::vector<double> start;
  std::vector<double> value;
  double end = 0.0;
  double low = 0.0;
  double high = 0.0;
  double crit95 = 0.0;
  double crit90 = 0.0;
  std::optional<Interval> ci95;
  std::optional<Interval> ci90;
  double difference = 0.0;  // the point difference, group 1 minus group 2
};

// What every page of the two groups' curves holds: its texts and the
// curves. `survivalAxis`, when given, is the range of the survival axis
// (lower < upper); without it the axis is fitted to what the panel draws
// (see queryLayout). Without `censorMarks` the curves' censoring times
// get no marks (the curves are still drawn up to the last of them).
struct CurvesPage {
  Canvas canvas;
  std::optional<Interval> survivalAxis;
  bool censorMarks = true;
  std::string title;
  std::string subtitle;
  std::string note;
  std::string timeLabel;
  StepCurve group1;
  StepCurve group2;
};

// One query's page, at level p in (0, 1). The top panel shows both curves,
// a horizontal line at the survival level 1 - p and each group's
// percentile reading; under it the numbers at risk at `atRiskTimes` (the
// ticks of the time axis, see queryLayout; no table when empty). The
// bottom panel shows `statistic` when present. A non-empty `note` is
// written under the title in one line (the reason a query was refused, or
// why it has no intervals), a non-empty `footnote` at the foot of a page
// without a statistic panel (why it has none). `timeLabel` names the time
// axis; the title and subtitle are written as given.
struct QueryPage : CurvesPage {
  double p = 0.5;
  // Adjusted curves (at a covariate profile), or each group's own curve
  // when the study has no covariates; the axis says which.
  bool adjusted = true;
  // The curves are marginal (standardized) ones, averaged over the
  // covariates of a target population; the axis says so.
  bool marginal = false;
  std::vector<double> atRiskTimes;
  std::optional<StatisticProfile> statistic;
  std::string footnote;
};

// One level of a summary: the difference at level p with its intervals.
// A level whose query was refused has no difference; one that accepted no
// candidate at a level has no interval for it. simultaneous95 and
// simultaneous90 are its intervals in the profile's simultaneous band over
// the levels (each holding the pointwise one), when the run made one; the
// summary outlines them beside the pointwise intervals.
struct SummaryPoint {
  double p = 0.5;
  std::optional<double> difference;
  std::optional<Interval> ci95;
  std::optional<Interval> ci90;
  // Initialized, so that the points given as braced lists need not name
  // them.
  std::optional<Interval> simultaneous95 = std::nullopt;
  std::optional<Interval> simultaneous90 = std::nullopt;
  // The difference rests on few at risk in a group (see StepCurve::sparse):
  // its dot is drawn as a ring.
  bool sparse = false;
};

// The difference of the percentile times against the level p for one
// profile, with its 95% and 90% intervals, and a line at zero. `points`
// are the levels asked, ascending in p, each in (0, 1); the axis of p
// covers them. With fewer than kSummaryBandMinimumLevels points each level
// is a dot with interval bars; with more, the differences are a line and
// the intervals bands, both broken at a level that lacks them. `group1`
// and `group2` are the group labels and `timeLabel` the unit of the
// differences.
struct SummaryPage {
  Canvas canvas;
  std::string title;
  std::string subtitle;
  std::string note;
  std::string timeLabel;
  std::string group1;
  std::string group2;
  // As QueryPage::adjusted and ::marginal.
  bool adjusted = true;
  bool marginal = false;
  std::vector<SummaryPoint> points;
};

// The fewest levels a summary draws as lines and bands; fewer are drawn as
// points with bars, which suggest no values in between.
inline constexpr std::size_t kSummaryBandMinimumLevels = 8;

// The restricted mean survival time of one profile to the horizon `tau`:
// both curves (their bands, percentiles, chords and numbers at risk are
// not drawn), the area between them shaded from the start of the time
// axis up to tau in the colour of the group whose curve is the higher
// there, and a vertical line at tau. `rmst1` and `rmst2` are the groups'
// restricted means, written in the legend beside their curves; the title,
// subtitle (the difference and its interval) and note are written as
// given. The time axis covers the curves up to where both are flat, and
// tau.
struct RmstPage : CurvesPage {
  double tau = 0.0;
  double rmst1 = 0.0;
  double rmst2 = 0.0;
  // As QueryPage::adjusted and ::marginal.
  bool adjusted = true;
  bool marginal = false;
};

using Page = std::variant<QueryPage, SummaryPage, RmstPage>;

}  // namespace pctdiff::plot
