#include "plot/page_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pctdiff::plot {

namespace {

// Coordinates beyond this distance from the canvas are cut, so that a huge
// value cannot overflow cairo's fixed-point coordinates.
constexpr double kCoordinateLimit = 1.0e5;

// The rows of a query page, in canvas units from the top.
constexpr double kLegendBaseline = 97.0;
constexpr double kSecondLegendBaseline = 115.0;
constexpr double kCurvesTop = 126.0;
constexpr double kCurvesBottomAboveStatistic = 322.0;
constexpr double kCurvesBottomAlone = 600.0;
// The at-risk table below the time axis's tick labels and label.
constexpr double kAtRiskHeadingBelowPanel = 56.0;
constexpr double kAtRiskRowSpacing = 15.5;
constexpr double kStatisticLegendBaseline = 434.0;
constexpr double kStatisticTop = 444.0;
constexpr double kStatisticBottom = 650.0;
constexpr double kExplanationBaseline = 710.0;
// The summary's panel.
constexpr double kSummaryTop = 108.0;
constexpr double kSummaryBottom = 672.0;

constexpr int kTicksAlongTime = 11;
constexpr int kTicksAlongValue = 7;
constexpr int kTicksAlongLevel = 11;
// The part of the curves' flat ends that the time axis still shows, as a
// fraction of the rest.
constexpr double kFlatTailShown = 0.05;
// The margin of the axis of p beyond the outermost levels: this fraction
// of their range, and at least kLevelMarginLeast.
constexpr double kLevelMargin = 0.04;
constexpr double kLevelMarginLeast = 0.02;

double cut(double coordinate) {
  return std::clamp(coordinate, -kCoordinateLimit, kCoordinateLimit);
}

// The time from which the curve keeps its last value.
double flatFrom(const StepCurve& curve) {
  std::size_t first = curve.time.size();
  while (first > 1 && curve.survival[first - 2] == curve.survival.back()) --first;
  return curve.time[first - 1];
}

AxisTicks statisticAxis(const StatisticProfile& statistic, double ceiling) {
  const std::size_t count = statistic.start.size();
  const double fullLow = statistic.low;
  const double fullHigh = statistic.high;
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  const auto take = [&](double from, double to) {
    low = std::min(low, from);
    high = std::max(high, to);
  };
  for (const std::optional<Interval>& interval : {statistic.ci95, statistic.ci90}) {
    if (interval) take(interval->lower, interval->upper);
  }
  if (!(low <= high)) {
    for (std::size_t i = 0; i < count; ++i) {
      if (statistic.value[i] <= ceiling) {
        take(statistic.start[i], i + 1 < count ? statistic.start[i + 1] : statistic.end);
      }
    }
  }
  if (!(low <= high)) return niceTicks(fullLow, fullHigh, kTicksAlongTime, true);
  if (std::isfinite(statistic.difference)) take(statistic.difference, statistic.difference);
  const double width = high - low;
  const double margin =
      width > 0.0 ? kStatisticMargin * width : kStatisticPointMargin * (fullHigh - fullLow);
  return niceTicks(low - margin, high + margin, kTicksAlongTime, true);
}

}  // namespace

double PanelFrame::px(double value) const {
  return cut(left + (value - x.lo) / (x.hi - x.lo) * (right - left));
}

double PanelFrame::py(double value) const {
  return cut(bottom - (value - y.lo) / (y.hi - y.lo) * (bottom - top));
}

namespace {

// The curves' panel from `top` to `bottom` (see QueryLayout), with a time
// axis that also reaches `shownUpTo`; flatFrom and curvesEnd into `layout`.
PanelFrame curvesPanel(const StepCurve& group1,
                       const StepCurve& group2,
                       double shownUpTo,
                       double bottom,
                       double& flatFromTime,
                       double& curvesEnd) {
  double lo = 0.0;
  double hi = shownUpTo;
  double end = 0.0;
  for (const StepCurve* curve : {&group1, &group2}) {
    if (!curve->time.empty()) {
      lo = std::min(lo, curve->time.front());
      hi = std::max(hi, flatFrom(*curve));
      end = std::max(end, curve->time.back());
    }
    if (!curve->censorTimes.empty()) end = std::max(end, curve->censorTimes.back());
    if (curve->percentile) hi = std::max(hi, *curve->percentile);
    if (curve->chord) hi = std::max(hi, curve->chord->toTime);
  }
  flatFromTime = hi;
  curvesEnd = std::max(end, hi);
  if (hi < end) hi += kFlatTailShown * (hi - lo);
  return {kPanelLeft,
          kCurvesTop,
          kPanelRight,
          bottom,
          niceTicks(lo, hi, kTicksAlongTime, true),
          niceTicks(0.0, 1.0, 6, false)};
}

}  // namespace

QueryLayout queryLayout(const QueryPage& page) {
  QueryLayout layout;
  layout.legendBaseline = kLegendBaseline;
  layout.secondLegendBaseline = kSecondLegendBaseline;
  const bool statistic = page.statistic.has_value();
  const double bottom = statistic ? kCurvesBottomAboveStatistic : kCurvesBottomAlone;
  layout.curves =
      curvesPanel(page.group1, page.group2, 0.0, bottom, layout.flatFrom, layout.curvesEnd);
  layout.atRiskHeadingBaseline = bottom + kAtRiskHeadingBelowPanel;
  layout.atRiskBaseline1 = layout.atRiskHeadingBaseline + kAtRiskRowSpacing;
  layout.atRiskBaseline2 = layout.atRiskBaseline1 + kAtRiskRowSpacing;
  layout.explanationBaseline = kExplanationBaseline;
  if (!statistic) return layout;

  double ceiling = kStatisticAxisCritMultiple * page.statistic->crit95;
  if (!std::isfinite(ceiling) || ceiling <= 0.0) ceiling = 1.0;
  layout.statisticLegendBaseline = kStatisticLegendBaseline;
  layout.statistic = PanelFrame{kPanelLeft,
                                kStatisticTop,
                                kPanelRight,
                                kStatisticBottom,
                                statisticAxis(*page.statistic, ceiling),
                                niceTicks(0.0, ceiling, kTicksAlongValue, false)};
  return layout;
}

QueryLayout rmstLayout(const RmstPage& page) {
  QueryLayout layout;
  layout.legendBaseline = kLegendBaseline;
  layout.secondLegendBaseline = kSecondLegendBaseline;
  layout.curves = curvesPanel(page.group1,
                              page.group2,
                              std::isfinite(page.tau) ? page.tau : 0.0,
                              kCurvesBottomAlone,
                              layout.flatFrom,
                              layout.curvesEnd);
  layout.explanationBaseline = kExplanationBaseline;
  return layout;
}

bool hasSimultaneous(const SummaryPage& page) {
  return std::any_of(page.points.begin(), page.points.end(), [](const SummaryPoint& point) {
    return point.simultaneous95 || point.simultaneous90;
  });
}

PanelFrame summaryLayout(const SummaryPage& page) {
  double pLow = 1.0;
  double pHigh = 0.0;
  double lo = 0.0;
  double hi = 0.0;
  for (const SummaryPoint& point : page.points) {
    pLow = std::min(pLow, point.p);
    pHigh = std::max(pHigh, point.p);
    if (point.difference) {
      lo = std::min(lo, *point.difference);
      hi = std::max(hi, *point.difference);
    }
    for (const std::optional<Interval>& interval :
         {point.ci95, point.ci90, point.simultaneous95, point.simultaneous90}) {
      if (!interval) continue;
      lo = std::min(lo, interval->lower);
      hi = std::max(hi, interval->upper);
    }
  }
  if (pLow > pHigh) {
    pLow = 0.0;
    pHigh = 1.0;
  }
  const double margin = std::max(kLevelMarginLeast, kLevelMargin * (pHigh - pLow));
  return {kPanelLeft,
          hasSimultaneous(page) ? kSummaryTop + (kSummaryBandLegendBaseline - kLegendBaseline)
                                : kSummaryTop,
          kPanelRight,
          kSummaryBottom,
          niceTicks(
              std::max(0.0, pLow - margin), std::min(1.0, pHigh + margin), kTicksAlongLevel, false),
          niceTicks(lo, hi, kTicksAlongValue + 2, true)};
}

}  // namespace pctdiff::plot
