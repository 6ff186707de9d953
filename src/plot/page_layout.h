#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plot/axis_ticks.h"
#include "plot/page_style.h"
#include "plot/plot_pages.h"

namespace pctdiff::plot {

// The smallest type on any page, in points (1/72 inch): a journal wants
// 6 to 8 pt at the size it prints a figure.
inline constexpr double kSmallestTextPoints = 7.0;

// The canvas of a page of `widthPoints` by `heightPoints` points (both
// positive): the points per canvas unit are those that fit the default
// canvas onto the page (the smaller of the two ratios), but never so few
// that kTickSize, the smallest text, is below kSmallestTextPoints; the
// canvas is the page in those units. A default-sized page (750 by 562.5
// points) is the default canvas at 0.75 points per unit (9 pt ticks);
// a page of 252 by 216 points (3.5 by 3 inches) is 432 by 370.3 units at
// 7/12 points per unit.
Canvas canvasFor(double widthPoints, double heightPoints);
// The points per canvas unit of that canvas.
double pointsPerUnit(double widthPoints, double heightPoints);

// The statistic's axis ends at this multiple of the 95% critical value, and
// says so in its label; higher values run off the top of the panel.
inline constexpr double kStatisticAxisCritMultiple = 3.0;

// The statistic panel is zoomed on its region of interest (see
// QueryLayout) with a margin of kStatisticMargin times the region's width
// on each side, or of kStatisticPointMargin times the full range when the
// region is a single candidate.
inline constexpr double kStatisticMargin = 1.0;
inline constexpr double kStatisticPointMargin = 0.02;

// A panel: its rectangle on the canvas and the axes it maps into it.
struct PanelFrame {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  AxisTicks x;
  AxisTicks y;

  // The canvas coordinates of a value on either axis, cut at a distance
  // from the canvas that cairo's fixed-point coordinates still hold.
  double px(double value) const;
  double py(double value) const;
};

// A rectangle on the canvas, y growing downwards.
struct Box {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
};
// Whether two boxes share any point (touching edges count).
bool overlap(const Box& one, const Box& two);

// A line of text placed on the canvas: `x` is where it starts (left-aligned),
// `baseline` its baseline, `box` the room it takes at `size`.
struct PlacedText {
  std::string text;
  double x = 0.0;
  double baseline = 0.0;
  double size = 0.0;
  bool bold = false;
  Box box;
};

// A page's heading: the title, the subtitle and the note (each broken into
// lines that fit the page's width, centred), and the rows of the legend
// under them, each row's entries from the left edge of the panels.
struct Heading {
  std::vector<PlacedText> title;
  std::vector<PlacedText> subtitle;
  std::vector<PlacedText> note;
};
struct LegendRow {
  double baseline = 0.0;
  std::vector<LegendEntry> entries;
  // Where the row starts, and the scale of its swatches, gaps and type
  // (below 1 where a row that nearly fits is shrunk, never below
  // kTickSize / kLabelSize).
  double left = 0.0;
  double scale = 1.0;
};

// A canvas narrower than kCompactWidth or lower than kCompactHeight units
// (a page of a journal's column) is laid out compactly: a smaller title
// and subtitle across the whole width, rows closer together, no row kept
// for an absent note or footnote, and shorter legend texts.
inline constexpr double kCompactWidth = 640.0;
inline constexpr double kCompactHeight = 480.0;
bool isCompact(const Canvas& canvas);

// A text that does not fit its width is first shrunk, down to its size
// times kLeastShrink and never below kTickSize; beyond that it is broken
// into lines at its own size.
inline constexpr double kLeastShrink = 0.8;

// A group's row of the at-risk table: its label and its counts, each count
// centred under its time's tick. The label ends at least kAtRiskLabelGap
// units left of the row's first count; when a label does not fit there
// (it would start left of the page's margin), every label of the table is
// written on a line of its own above its counts, from the panel's left end.
struct AtRiskRow {
  PlacedText label;
  std::vector<PlacedText> counts;
};
inline constexpr double kAtRiskLabelGap = 8.0;

// Where a query page puts its parts, as baselines of text rows and panels.
//
// `curves` is the top panel. Its time axis starts at 0 (or at the earliest
// time when that is negative) and ends at flatFrom, where both curves have
// become flat, or at a later percentile time or chord end; when the curves
// go on beyond that (curvesEnd, their last time or censoring time), the
// axis runs a little further and its label says so. Its ticks are the
// times at which the numbers at risk are wanted; the table's rows have
// their baselines at atRiskBaseline1 and atRiskBaseline2, group 1 first.
// Its survival axis is the page's survivalAxis when given; otherwise it
// runs from a nice number at or below the lowest value drawn (a curve, a
// band's lower limit, the level 1 - p, a chord's end) up to 1.
//
// `statistic`, for a page with one, is the bottom panel. Its axis of
// differences is zoomed on the region of interest: the accepted intervals
// with the point difference; without an accepted interval, the candidates
// whose statistic lies within the axis, with the point difference; the
// full range [low, high] when there are none. The margins of
// kStatisticMargin are added on each side. `explanation`, at the foot of
// the page, holds the lines under the statistic panel, or a page's
// footnote when it has no statistic.
struct QueryLayout {
  Canvas canvas;
  Heading heading;
  std::vector<LegendRow> legend;
  PanelFrame curves;
  double flatFrom = 0.0;
  double curvesEnd = 0.0;
  // The lines of the time axis's label and of the survival axis's label
  // (the latter written upwards, outermost last).
  std::vector<std::string> timeLabel;
  std::vector<std::string> survivalLabel;
  double atRiskHeadingBaseline = 0.0;
  double atRiskBaseline1 = 0.0;
  double atRiskBaseline2 = 0.0;
  std::vector<AtRiskRow> atRisk;
  std::vector<LegendRow> statisticLegend;
  std::optional<PanelFrame> statistic;
  std::vector<std::string> differenceLabel;
  std::vector<std::string> statisticLabel;
  std::vector<PlacedText> explanation;
  // Whether the page holds its parts: false when the heading and the rows
  // left a panel less than kLeastPanelHeight, which it then gets, the
  // parts below it running off the foot of the canvas.
  bool fits = true;
};
inline constexpr double kLeastPanelHeight = 60.0;

// The layout of `page`, which must be as drawnPage returns it (a page of
// finite values is): drawPage lays out the page it draws so.
QueryLayout queryLayout(const QueryPage& page);

// The layout of an RMST page, which must be as drawnPage returns it: the
// curves' panel of a query page without a statistic, whose time axis also
// reaches the horizon tau (flatFrom is at least tau), and the baselines of
// the legend rows and of the line at the foot of the page.
QueryLayout rmstLayout(const RmstPage& page);

// The layout of a summary page. Its axis of p covers the levels of the
// points with a margin on each side, within [0, 1]; its axis of
// differences covers the differences, the intervals (the simultaneous ones
// included) and zero, and when zero would be an end of the axis it is
// widened by kZeroLineMargin of its range beyond zero, so that the line at
// zero is not drawn on the frame. A page with simultaneous intervals has a
// second legend row, and its panel starts lower.
struct SummaryLayout {
  Canvas canvas;
  Heading heading;
  std::vector<LegendRow> legend;
  PanelFrame panel;
  std::vector<std::string> levelLabel;
  std::vector<std::string> differenceLabel;
  bool fits = true;  // as QueryLayout::fits
};
SummaryLayout summaryPageLayout(const SummaryPage& page);
// Its panel alone.
PanelFrame summaryLayout(const SummaryPage& page);
inline constexpr double kZeroLineMargin = 0.04;
inline constexpr double kSummaryBandLegendBaseline = 115.0;

// The label of an axis of differences, group 1 minus group 2, with the
// unit of time when there is one.
std::string differenceAxisText(const std::string& group1,
                               const std::string& group2,
                               const std::string& timeLabel);

// The lines written under the statistic panel and at the foot of an RMST
// page.
inline constexpr const char* kStatisticExplanation =
    "W: the smallest test statistic at a candidate difference; a difference is accepted where W "
    "is at or below the line";
inline constexpr const char* kRmstExplanation =
    "RMST: the area under a curve from 0 to \u03c4; the difference of two is the area where group "
    "1's curve lies above less the area where group 2's does";

// The censoring marks of `curve` in `panel`, in the order of its
// censorTimes: each at its time and at the curve's value there (after the
// step of an event at the same time). They are thinned: a mark less than
// kCensorMarkSpacing canvas units along the time axis from the last mark
// kept, at a height within kCensorMark of it, is left out, so that
// thousands of censorings do not merge into a bar that hides the curve
// and its band; a mark kept then stands for the censorings up to the next
// one.
struct CensorMark {
  double x = 0.0;
  double y = 0.0;
};
inline constexpr double kCensorMarkSpacing = 8.0;
std::vector<CensorMark> censorMarks(const PanelFrame& panel, const StepCurve& curve);

// Whether `page` (as drawnPage returns it) holds its parts on its canvas:
// the `fits` of its layout.
bool pageFits(const Page& page);

// Whether a summary page has a simultaneous interval at any level.
bool hasSimultaneous(const SummaryPage& page);

// The heading's first baselines on a page whose texts fit in one line
// each; every further line of a text moves what follows down.
inline constexpr double kTitleBaseline = 30.0;
inline constexpr double kSubtitleBaseline = 54.0;
inline constexpr double kNoteBaseline = 76.0;
// The left end of every panel, and the margin right of every panel.
inline constexpr double kPanelLeft = 84.0;
inline constexpr double kPanelRightMargin = 32.0;
inline constexpr double kPanelRight = kPageWidth - kPanelRightMargin;

}  // namespace pctdiff::plot
