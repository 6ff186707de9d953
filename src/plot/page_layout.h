#pragma once

#include <optional>

#include "plot/axis_ticks.h"
#include "plot/plot_pages.h"

namespace pctdiff::plot {

// The page is drawn on a canvas of kPageWidth by kPageHeight units, the
// pixels of a PNG; a vector surface scales it to its own size.
inline constexpr double kPageWidth = 1000.0;
inline constexpr double kPageHeight = 750.0;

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

// Where a query page puts its parts, as baselines of text rows and panels.
//
// `curves` is the top panel. Its time axis starts at 0 (or at the earliest
// time when that is negative) and ends at flatFrom, where both curves have
// become flat, or at a later percentile time or chord end; when the curves
// go on beyond that (curvesEnd, their last time or censoring time), the
// axis runs a little further and its label says so. Its ticks are the
// times at which the numbers at risk are wanted; the table's rows have
// their baselines at atRiskBaseline1 and atRiskBaseline2, group 1 first.
//
// `statistic`, for a page with one, is the bottom panel. Its axis of
// differences is zoomed on the region of interest: the accepted intervals
// with the point difference; without an accepted interval, the candidates
// whose statistic lies within the axis, with the point difference; the
// full range [low, high] when there are none. The margins of
// kStatisticMargin are added on each side. `explanationBaseline`, at the
// foot of the page, holds the line under the statistic panel, or a page's
// footnote when it has no statistic.
struct QueryLayout {
  double legendBaseline = 0.0;
  double secondLegendBaseline = 0.0;
  PanelFrame curves;
  double flatFrom = 0.0;
  double curvesEnd = 0.0;
  double atRiskHeadingBaseline = 0.0;
  double atRiskBaseline1 = 0.0;
  double atRiskBaseline2 = 0.0;
  double statisticLegendBaseline = 0.0;
  std::optional<PanelFrame> statistic;
  double explanationBaseline = 0.0;
};

// The layout of `page`, which must be as drawnPage returns it (a page of
// finite values is): drawPage lays out the page it draws so.
QueryLayout queryLayout(const QueryPage& page);

// The layout of an RMST page, which must be as drawnPage returns it: the
// curves' panel of a query page without a statistic, whose time axis also
// reaches the horizon tau (flatFrom is at least tau), and the baselines of
// the legend rows and of the line at the foot of the page.
QueryLayout rmstLayout(const RmstPage& page);

// The panel of a summary page, as queryLayout's. Its axis of p covers the
// levels of the points with a margin on each side, within [0, 1]; its axis
// of differences covers the differences, the intervals (the simultaneous
// ones included) and zero. A page with simultaneous intervals has a second
// legend row, at kSummaryBandLegendBaseline, and its panel starts lower.
PanelFrame summaryLayout(const SummaryPage& page);
inline constexpr double kSummaryBandLegendBaseline = 115.0;

// Whether a summary page has a simultaneous interval at any level.
bool hasSimultaneous(const SummaryPage& page);

// The heading's baselines, the same on every page.
inline constexpr double kTitleBaseline = 30.0;
inline constexpr double kSubtitleBaseline = 54.0;
inline constexpr double kNoteBaseline = 76.0;
// The left and right ends of every panel.
inline constexpr double kPanelLeft = 84.0;
inline constexpr double kPanelRight = 968.0;

}  // namespace pctdiff::plot
