#include "plot/page_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "text/message_text.h"

namespace pctdiff::plot {

namespace {

// Coordinates beyond this distance from the canvas are cut, so that a huge
// value cannot overflow cairo's fixed-point coordinates.
constexpr double kCoordinateLimit = 1.0e5;

// The rows of the top of a page, in canvas units: the type of the title
// and subtitle, and the baselines of the heading's lines and of the
// legend's rows, each from the baseline of the row before; a panel's top
// under the last legend row. Then the room between the at-risk table's
// last row and the first line at the foot of the page, and the foot of a
// compact page without such a line.
struct Rows {
  double titleSize;
  double subtitleSize;
  double titleFirst;
  double titleSpacing;
  double subtitleAfterTitle;
  double subtitleSpacing;
  double noteAfterSubtitle;
  double legendAfterNote;
  double legendSpacing;
  double panelBelowLegend;
  double tableAboveFootLine;
  double explanationAboveFoot;
  bool compact;
};
constexpr Rows kFullRows{kTitleSize,
                         kSubtitleSize,
                         kTitleBaseline,
                         22.0,
                         24.0,
                         18.0,
                         22.0,
                         21.0,
                         18.0,
                         11.0,
                         23.0,
                         40.0,
                         false};
constexpr Rows kCompactRows{
    15.0, 12.0, 18.0, 17.0, 17.0, 14.0, 15.0, 16.0, 15.0, 9.0, 14.0, 10.0, true};

const Rows& rowsFor(const Canvas& canvas) {
  return isCompact(canvas) ? kCompactRows : kFullRows;
}
// A query page's rows from the foot of the canvas: the foot of the
// curves' panel alone, of the statistic's panel, and the last line of the
// explanation; lines of the explanation above it are this far apart.
constexpr double kStatisticBottomAboveFootLine = 60.0;
constexpr double kExplanationLineSpacing = 17.0;
// An axis's label under its tick labels, and each further line of it.
constexpr double kAxisLabelBelowPanel = 37.0;
constexpr double kAxisLabelLineSpacing = 16.0;
// The at-risk table below the time axis's tick labels and label.
constexpr double kAtRiskHeadingBelowPanel = 56.0;
constexpr double kAtRiskRowSpacing = 15.5;
// The statistic's legend under the at-risk table, and its panel under it.
constexpr double kStatisticLegendBelowTable = 25.0;
constexpr double kStatisticBelowLegend = 10.0;
// The share of the height left to both panels that the curves' panel
// takes (196 of 402 units on the default canvas).
constexpr double kCurvesShare = 196.0 / 402.0;
// The summary's panel ends this far above the foot of the canvas.
constexpr double kSummaryBottomAboveFoot = 78.0;
// The left margin of the page, where the at-risk table's heading starts.
constexpr double kPageMargin = 8.0;
// The part of a text's size above its baseline and below it, for its box.
constexpr double kAscent = 0.76;
constexpr double kDescent = 0.24;

// The most ticks along a panel, by its extent: one per this many canvas
// units along a horizontal axis (at most 11 on the default canvas), and one per
// this many along a vertical one, within each axis's own most.
constexpr double kUnitsPerTimeTick = 50.0;
constexpr double kUnitsPerValueTick = 2.2 * kTickSize;
constexpr int kFewestTicks = 3;
constexpr int kTicksAlongTime = 11;
constexpr int kTicksAlongSurvival = 6;
constexpr int kTicksAlongValue = 7;
constexpr int kTicksAlongLevel = 11;
// The part of the curves' flat ends that the time axis still shows, as a
// fraction of the rest.
constexpr double kFlatTailShown = 0.05;
// The margin of the axis of p beyond the outermost levels: this fraction
// of their range, and at least kLevelMarginLeast.
constexpr double kLevelMargin = 0.04;
// Keeps the range open when the levels coincide: a single level of 0.5 gives an axis from 0.48 to
// 0.52.
constexpr double kLevelMarginLeast = 0.02;

double cut(double coordinate) {
  return std::clamp(coordinate, -kCoordinateLimit, kCoordinateLimit);
}

int ticksAlong(double extent, double unitsPerTick, int most) {
  const int fit = static_cast<int>(std::floor(extent / unitsPerTick + 0.5));
  return std::clamp(fit, kFewestTicks, most);
}

int ticksUp(double extent, int most) {
  const int fit = static_cast<int>(std::floor(extent / kUnitsPerValueTick));
  return std::clamp(fit, kFewestTicks, most);
}

double panelRight(const Canvas& canvas) {
  return canvas.width - kPanelRightMargin;
}

PlacedText placed(const std::string& text, double x, double baseline, double size, bool bold) {
  const double width = textAdvance(text, size, bold);
  return {text,
          x,
          baseline,
          size,
          bold,
          {x, baseline - kAscent * size, x + width, baseline + kDescent * size}};
}

// The least size a text of `size` is shrunk to.
double leastSize(double size) {
  return std::min(size, std::max(kTickSize, kLeastShrink * size));
}

// The lines of `text` in `width` (see kLeastShrink), and their size.
std::vector<std::string> fittedLines(const std::string& text,
                                     double& size,
                                     bool bold,
                                     double width) {
  if (text.empty()) return {};
  const double advance = textAdvance(text, size, bold);
  if (advance <= width) return {text};
  if (size * width / advance >= leastSize(size)) {
    size *= width / advance;
    return {text};
  }
  return wrappedLines(text, size, bold, width);
}

// The width that the heading's and the foot's lines take.
double textWidth(const Canvas& canvas) {
  return rowsFor(canvas).compact ? canvas.width - 2 * kPageMargin : panelRight(canvas) - kPanelLeft;
}

// The lines of `text`, centred on the canvas from `baseline` on.
std::vector<PlacedText> centredLines(const Canvas& canvas,
                                     const std::string& text,
                                     double size,
                                     bool bold,
                                     double baseline,
                                     double spacing) {
  std::vector<PlacedText> lines;
  for (const std::string& line : fittedLines(text, size, bold, textWidth(canvas))) {
    const double advance = textAdvance(line, size, bold);
    lines.push_back(placed(line, canvas.width / 2 - advance / 2, baseline, size, bold));
    baseline += spacing;
  }
  return lines;
}

double lastBaseline(const std::vector<PlacedText>& lines, double otherwise) {
  return lines.empty() ? otherwise : lines.back().baseline;
}

// The heading, and the baseline its last row (the note's, reserved when
// there is none) leaves for what follows.
Heading headingOf(const Canvas& canvas,
                  const std::string& title,
                  const std::string& subtitle,
                  const std::string& note,
                  double& noteBaseline) {
  const Rows& rows = rowsFor(canvas);
  Heading heading;
  heading.title =
      centredLines(canvas, title, rows.titleSize, true, rows.titleFirst, rows.titleSpacing);
  const double subtitleFirst =
      lastBaseline(heading.title, rows.titleFirst) + rows.subtitleAfterTitle;
  heading.subtitle =
      centredLines(canvas, subtitle, rows.subtitleSize, false, subtitleFirst, rows.subtitleSpacing);
  const double subtitleLast = lastBaseline(heading.subtitle, subtitleFirst);
  const double noteFirst = subtitleLast + rows.noteAfterSubtitle;
  heading.note =
      centredLines(canvas, note, rows.subtitleSize, false, noteFirst, rows.subtitleSpacing);
  // A compact page keeps no row for an absent note.
  noteBaseline =
      heading.note.empty() && rows.compact ? subtitleLast : lastBaseline(heading.note, noteFirst);
  noteBaseline += rows.legendAfterNote;
  return heading;
}

// The legend's groups of entries as rows from `baseline` on, each group
// starting a row of its own (an empty group reserving one, except on a
// compact page); `baseline` ends on the last row. A group that does not
// fit in one row is shrunk as a text is (kLeastShrink), then broken into
// rows.
void addLegendRows(std::vector<LegendRow>& rows,
                   const std::vector<std::vector<LegendEntry>>& groups,
                   const Canvas& canvas,
                   double& baseline) {
  const Rows& style = rowsFor(canvas);
  const double left = style.compact ? kPageMargin : kPanelLeft;
  const double width = panelRight(canvas) - left;
  bool first = rows.empty();
  for (const std::vector<LegendEntry>& group : groups) {
    if (group.empty() && style.compact) continue;
    double total = -kLegendSpacing;
    for (const LegendEntry& entry : group) total += legendEntryWidth(entry);
    double scale = 1.0;
    std::vector<std::vector<LegendEntry>> packed;
    if (total > width && width / total >= leastSize(kLabelSize) / kLabelSize) {
      scale = width / total;
      packed.push_back(group);
    } else {
      packed = legendRows(group, width);
    }
    if (packed.empty()) packed.emplace_back();
    for (std::vector<LegendEntry>& entries : packed) {
      if (!first) baseline += style.legendSpacing;
      first = false;
      rows.push_back({baseline, std::move(entries), left, scale});
    }
  }
}

// The lines at the foot of the page, the last at explanationAboveFoot.
std::vector<PlacedText> footLines(const Canvas& canvas, const std::string& text) {
  std::vector<PlacedText> lines = centredLines(canvas, text, kLabelSize, false, 0.0, 0.0);
  const double last = canvas.height - rowsFor(canvas).explanationAboveFoot;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double baseline =
        last - kExplanationLineSpacing * static_cast<double>(lines.size() - 1 - i);
    lines[i] = placed(lines[i].text, lines[i].x, baseline, lines[i].size, false);
  }
  return lines;
}

// The baseline of the first line at the foot of the page: of the
// explanation, or where a one-line explanation would stand on a page
// without one (on a compact page, below the foot by the room the table
// keeps from it, so that the table reaches down to explanationAboveFoot).
double footLineBaseline(const Canvas& canvas, const std::vector<PlacedText>& explanation) {
  const Rows& rows = rowsFor(canvas);
  if (!explanation.empty()) return explanation.front().baseline;
  if (rows.compact) return canvas.height - rows.explanationAboveFoot + rows.tableAboveFootLine;
  return canvas.height - rows.explanationAboveFoot;
}

double extraLines(const std::vector<std::string>& lines) {
  return lines.size() > 1 ? static_cast<double>(lines.size() - 1) : 0.0;
}

// The time from which the curve keeps its last value.
double flatFrom(const StepCurve& curve) {
  // Walks back from the end while the value before is the same as the last. Survival 0.9, 0.5, 0.5
  // at times 1, 2, 3 gives 2. The curve must have at least one time, which queryLayout checks
  // first.
  std::size_t first = curve.time.size();
  while (first > 1 && curve.survival[first - 2] == curve.survival.back()) --first;
  return curve.time[first - 1];
}

AxisTicks statisticAxis(const StatisticProfile& statistic, double ceiling, int ticks) {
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
  if (!(low <= high)) return niceTicks(fullLow, fullHigh, ticks, true);
  if (std::isfinite(statistic.difference)) take(statistic.difference, statistic.difference);
  const double width = high - low;
  const double margin =
      width > 0.0 ? kStatisticMargin * width : kStatisticPointMargin * (fullHigh - fullLow);
  return niceTicks(low - margin, high + margin, ticks, true);
}

// The lowest survival the curves' panel draws: the curves, their bands'
// lower limits, the chords and `level` (NaN for none).
double lowestDrawn(const StepCurve& group1, const StepCurve& group2, double level) {
  double lowest = std::isfinite(level) ? level : 1.0;
  for (const StepCurve* curve : {&group1, &group2}) {
    for (const double s : curve->survival) lowest = std::min(lowest, s);
    for (const double s : curve->lower) {
      if (std::isfinite(s)) lowest = std::min(lowest, s);
    }
    if (curve->chord) {
      lowest = std::min({lowest, curve->chord->fromSurvival, curve->chord->toSurvival});
    }
  }
  return std::clamp(lowest, 0.0, 1.0);
}

// The curves' panel from `top` to `bottom` (see QueryLayout), with a time
// axis that also reaches `shownUpTo`; flatFrom and curvesEnd into `layout`.
PanelFrame curvesPanel(const CurvesPage& page,
                       double level,
                       double shownUpTo,
                       double top,
                       double bottom,
                       double& flatFromTime,
                       double& curvesEnd) {
  double lo = 0.0;
  double hi = shownUpTo;
  double end = 0.0;
  for (const StepCurve* curve : {&page.group1, &page.group2}) {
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
  const double right = panelRight(page.canvas);
  const int upTicks = ticksUp(bottom - top, kTicksAlongSurvival);
  // A fitted axis widens to the nearest tick at or below the lowest value
  // drawn, and ends at 1, a multiple of every nice step.
  const AxisTicks survival =
      page.survivalAxis
          ? niceTicks(page.survivalAxis->lower, page.survivalAxis->upper, upTicks, false)
          : niceTicks(lowestDrawn(page.group1, page.group2, level), 1.0, upTicks, true);
  return {
      kPanelLeft,
      top,
      right,
      bottom,
      niceTicks(lo, hi, ticksAlong(right - kPanelLeft, kUnitsPerTimeTick, kTicksAlongTime), true),
      survival};
}

// The time axis's label, which says where the curves go flat before their
// end.
std::string curvesTimeText(const std::string& timeLabel, double flatFromTime, double curvesEnd) {
  if (!(flatFromTime < curvesEnd)) return timeLabel;
  return timeLabel + "   (from " + valueText(flatFromTime) +
         " on, both curves keep their last values up to " + valueText(curvesEnd) + ")";
}

// The survival axis's label; shorter on a compact page, whose panel is
// too low for the whole of it at the tick size.
std::string survivalAxisText(bool adjusted, bool marginal, bool compact) {
  if (compact) return marginal ? "marginal survival" : adjusted ? "adjusted survival" : "survival";
  if (marginal) return "marginal (standardized) survival probability";
  return adjusted ? "adjusted survival probability" : "survival probability";
}

// An axis label's lines: one shrunk to fit down to kTickSize, or more at
// kLabelSize.
std::vector<std::string> axisLines(const std::string& text, double room) {
  if (textAdvance(text, kTickSize, false) <= room) return {text};
  return wrappedLines(text, kLabelSize, false, room);
}

std::string curveLegend(const StepCurve& curve, bool compact) {
  if (!curve.percentile) return curve.label;
  const std::string time = valueText(*curve.percentile) + (curve.sparse ? "*" : "");
  if (compact) return curve.label + " (" + time + ")";
  return curve.label + ": time at 1 \u2212 p is " + time;
}

// The at-risk table of `page` under `panel`, from `heading` down; returns
// the rows and sets the baselines of the groups' count rows.
std::vector<AtRiskRow> atRiskTable(const QueryPage& page,
                                   const PanelFrame& panel,
                                   double heading,
                                   bool& labelsAbove,
                                   double& baseline1,
                                   double& baseline2) {
  const StepCurve* curves[] = {&page.group1, &page.group2};
  std::vector<AtRiskRow> rows(2);
  const double slack = 1e-9 * (panel.x.hi - panel.x.lo);
  double firstCount = panel.right;
  for (int g = 0; g < 2; ++g) {
    const StepCurve& curve = *curves[g];
    const std::size_t count = std::min(curve.atRisk.size(), page.atRiskTimes.size());
    for (std::size_t i = 0; i < count; ++i) {
      const double time = page.atRiskTimes[i];
      if (time < panel.x.lo - slack || time > panel.x.hi + slack) continue;
      const std::string number = std::to_string(curve.atRisk[i]);
      const double width = textAdvance(number, kTickSize, false);
      rows[g].counts.push_back(placed(number, panel.px(time) - width / 2, 0.0, kTickSize, false));
      firstCount = std::min(firstCount, rows[g].counts.back().x);
    }
  }
  // Right-aligned labels end kAtRiskLabelGap short of the leftmost count.
  const double labelsEnd = firstCount - kAtRiskLabelGap;
  labelsAbove = false;
  for (int g = 0; g < 2; ++g) {
    if (labelsEnd - textAdvance(curves[g]->label, kTickSize, false) < kPageMargin) {
      labelsAbove = true;
    }
  }
  double baseline = heading;
  for (int g = 0; g < 2; ++g) {
    baseline += kAtRiskRowSpacing;
    const std::string& label = curves[g]->label;
    if (labelsAbove) {
      rows[g].label = placed(label, panel.left, baseline, kTickSize, false);
      baseline += kAtRiskRowSpacing;
    } else {
      rows[g].label = placed(
          label, labelsEnd - textAdvance(label, kTickSize, false), baseline, kTickSize, false);
    }
    for (PlacedText& count : rows[g].counts) {
      count = placed(count.text, count.x, baseline, kTickSize, false);
    }
    (g == 0 ? baseline1 : baseline2) = baseline;
  }
  return rows;
}

// The legend entries of a query page: the curves and the level, then the
// bands, the censoring marks, the chords and the sparse readings.
std::vector<std::vector<LegendEntry>> queryLegend(const QueryPage& page) {
  using Swatch = LegendEntry::Swatch;
  const bool compact = isCompact(page.canvas);
  const auto words = [compact](const char* full, const char* brief) {
    return std::string(compact ? brief : full);
  };
  const auto groupSwatch = [](const StepCurve& curve) {
    return curve.lower.empty() ? Swatch::kLine : Swatch::kLineOnBox;
  };
  std::vector<LegendEntry> curves{
      {groupSwatch(page.group1), kGroup1, 1.0, curveLegend(page.group1, compact)},
      {groupSwatch(page.group2), kGroup2, 1.0, curveLegend(page.group2, compact)},
      {Swatch::kDashedLine,
       kReference,
       1.0,
       words("survival level 1 \u2212 p = ", "1 \u2212 p = ") + complementText(page.p)}};
  std::vector<LegendEntry> extras;
  if (!page.group1.lower.empty() || !page.group2.lower.empty()) {
    extras.push_back(
        {Swatch::kBox, kReference, 0.3, words("pointwise 95 % confidence bands", "95 % bands")});
  }
  if (page.censorMarks && (!page.group1.censorTimes.empty() || !page.group2.censorTimes.empty())) {
    extras.push_back({Swatch::kTick, kInk, 1.0, "censored"});
  }
  if (page.group1.chord || page.group2.chord) {
    extras.push_back(
        {Swatch::kDottedLine,
         kInk,
         1.0,
         words("the percentile time, read off linearly between two event times", "interpolated")});
  }
  if ((page.group1.percentile && page.group1.sparse) ||
      (page.group2.percentile && page.group2.sparse)) {
    extras.push_back({Swatch::kRing,
                      kInk,
                      1.0,
                      words("*: read where few are at risk (see the note)", "*: few at risk")});
  }
  return {curves, extras};
}

std::string rmstLegend(const StepCurve& curve, double rmst) {
  if (!std::isfinite(rmst)) return curve.label;
  return curve.label + ": RMST " + valueText(rmst);
}

std::vector<std::vector<LegendEntry>> rmstLegendOf(const RmstPage& page) {
  using Swatch = LegendEntry::Swatch;
  const bool horizon = std::isfinite(page.tau);
  std::vector<LegendEntry> curves{
      {Swatch::kLine, kGroup1, 1.0, rmstLegend(page.group1, page.rmst1)},
      {Swatch::kLine, kGroup2, 1.0, rmstLegend(page.group2, page.rmst2)}};
  if (horizon) {
    curves.push_back({Swatch::kDashedLine, kInk, 1.0, "horizon \u03c4 = " + valueText(page.tau)});
  }
  std::vector<LegendEntry> extras;
  if (horizon) {
    extras.push_back({Swatch::kBox,
                      kGroup1,
                      kRmstAreaAlpha,
                      "up to \u03c4, " + page.group1.label + " lies above"});
    extras.push_back({Swatch::kBox,
                      kGroup2,
                      kRmstAreaAlpha,
                      "up to \u03c4, " + page.group2.label + " lies above"});
  }
  if (page.censorMarks && (!page.group1.censorTimes.empty() || !page.group2.censorTimes.empty())) {
    extras.push_back({Swatch::kTick, kInk, 1.0, "censored"});
  }
  return {curves, extras};
}

std::vector<LegendEntry> statisticLegendOf(bool compact) {
  using Swatch = LegendEntry::Swatch;
  const auto words = [compact](const char* full, const char* brief) {
    return std::string(compact ? brief : full);
  };
  return {{Swatch::kLine, kInk, 1.0, words("W at a candidate difference", "W")},
          {Swatch::kBox, kBand95, kBand95Alpha, words("accepted at 95 %", "95 %")},
          {Swatch::kBox, kBand90, kBand90Alpha + kBand95Alpha, words("accepted at 90 %", "90 %")},
          {Swatch::kDashedLine,
           kReference,
           1.0,
           words("\u03c7\u00b2(1) critical values", "\u03c7\u00b2(1) critical")},
          {Swatch::kLine, kDifference, 1.0, words("point difference", "difference")}};
}

}  // namespace

bool isCompact(const Canvas& canvas) {
  return canvas.width < kCompactWidth || canvas.height < kCompactHeight;
}

Canvas canvasFor(double widthPoints, double heightPoints) {
  const double scale = pointsPerUnit(widthPoints, heightPoints);
  return {widthPoints / scale, heightPoints / scale};
}

double pointsPerUnit(double widthPoints, double heightPoints) {
  return std::max(kSmallestTextPoints / kTickSize,
                  std::min(widthPoints / kPageWidth, heightPoints / kPageHeight));
}

bool overlap(const Box& one, const Box& two) {
  return one.left <= two.right && two.left <= one.right && one.top <= two.bottom &&
         two.top <= one.bottom;
}

double PanelFrame::px(double value) const {
  return cut(left + (value - x.lo) / (x.hi - x.lo) * (right - left));
}

// Canvas coordinates grow downwards, so the axis's low end lies at the bottom: on the curves panel
// from 126 to 322, a value halfway up the axis lands at 224.
double PanelFrame::py(double value) const {
  return cut(bottom - (value - y.lo) / (y.hi - y.lo) * (bottom - top));
}

std::string differenceAxisText(const std::string& group1,
                               const std::string& group2,
                               const std::string& timeLabel) {
  std::string label = "difference " + group1 + " \u2212 " + group2;
  if (!timeLabel.empty()) label += " (" + timeLabel + ")";
  return label;
}

QueryLayout queryLayout(const QueryPage& page) {
  QueryLayout layout;
  const Canvas& canvas = page.canvas;
  layout.canvas = canvas;
  const double width = panelRight(canvas) - kPanelLeft;
  const Rows& rows = rowsFor(canvas);
  double baseline = 0.0;
  layout.heading = headingOf(canvas, page.title, page.subtitle, page.note, baseline);
  addLegendRows(layout.legend, queryLegend(page), canvas, baseline);
  const double top = baseline + rows.panelBelowLegend;
  const bool statistic = page.statistic.has_value();
  if (statistic) {
    layout.explanation = footLines(canvas, kStatisticExplanation);
  } else if (!page.footnote.empty()) {
    layout.explanation = footLines(canvas, page.footnote);
  }
  // The time axis and its label come first: the label's lines and the
  // at-risk table's rows decide the room left to the panels.
  const double level = 1.0 - page.p;
  PanelFrame curves =
      curvesPanel(page, level, 0.0, top, top + 1.0, layout.flatFrom, layout.curvesEnd);
  layout.timeLabel =
      axisLines(curvesTimeText(page.timeLabel, layout.flatFrom, layout.curvesEnd), width);
  bool labelsAbove = false;
  double row1 = 0.0;
  double row2 = 0.0;
  atRiskTable(page, curves, 0.0, labelsAbove, row1, row2);
  const double table =
      kAtRiskHeadingBelowPanel + kAxisLabelLineSpacing * extraLines(layout.timeLabel) + row2;
  const double footLine = footLineBaseline(canvas, layout.explanation);
  double bottom = 0.0;
  if (statistic) {
    std::vector<LegendRow> legend;
    double legendBaseline = 0.0;
    addLegendRows(legend, {statisticLegendOf(rows.compact)}, canvas, legendBaseline);
    layout.differenceLabel =
        axisLines(differenceAxisText(page.group1.label, page.group2.label, page.timeLabel), width);
    const double statisticBottom = footLine - kStatisticBottomAboveFootLine -
                                   kAxisLabelLineSpacing * extraLines(layout.differenceLabel);
    const double between =
        table + kStatisticLegendBelowTable + legendBaseline + kStatisticBelowLegend;
    const double room = statisticBottom - top - between;
    layout.fits = room >= 2 * kLeastPanelHeight;
    bottom = top + std::max(kLeastPanelHeight, kCurvesShare * room);
    const double legendFirst = bottom + table + kStatisticLegendBelowTable;
    for (LegendRow& row : legend) row.baseline += legendFirst;
    layout.statisticLegend = std::move(legend);
    double ceiling = kStatisticAxisCritMultiple * page.statistic->crit95;
    if (!std::isfinite(ceiling) || ceiling <= 0.0) ceiling = 1.0;
    const double statisticTop = layout.statisticLegend.back().baseline + kStatisticBelowLegend;
    const double statisticFoot = std::max(statisticBottom, statisticTop + kLeastPanelHeight);
    layout.statistic = PanelFrame{
        kPanelLeft,
        statisticTop,
        panelRight(canvas),
        statisticFoot,
        statisticAxis(
            *page.statistic, ceiling, ticksAlong(width, kUnitsPerTimeTick, kTicksAlongTime)),
        niceTicks(0.0, ceiling, ticksUp(statisticFoot - statisticTop, kTicksAlongValue), false)};
  } else {
    bottom = footLine - rows.tableAboveFootLine - table;
    layout.fits = bottom - top >= kLeastPanelHeight;
    bottom = std::max(bottom, top + kLeastPanelHeight);
  }
  layout.curves = curvesPanel(page, level, 0.0, top, bottom, layout.flatFrom, layout.curvesEnd);
  if (layout.statistic) {
    // The axis's top, where it is cut, on a page with room to say so.
    const std::string cut = "W (axis cut at " + valueText(layout.statistic->y.hi) + ")";
    const double height = layout.statistic->bottom - layout.statistic->top;
    layout.statisticLabel = axisLines(rows.compact ? "W" : cut, height);
  }
  layout.survivalLabel =
      axisLines(survivalAxisText(page.adjusted, page.marginal, rows.compact), bottom - top);
  layout.atRiskHeadingBaseline =
      bottom + kAtRiskHeadingBelowPanel + kAxisLabelLineSpacing * extraLines(layout.timeLabel);
  layout.atRisk = atRiskTable(page,
                              layout.curves,
                              layout.atRiskHeadingBaseline,
                              labelsAbove,
                              layout.atRiskBaseline1,
                              layout.atRiskBaseline2);
  return layout;
}

QueryLayout rmstLayout(const RmstPage& page) {
  QueryLayout layout;
  const Canvas& canvas = page.canvas;
  layout.canvas = canvas;
  const double width = panelRight(canvas) - kPanelLeft;
  const Rows& rows = rowsFor(canvas);
  double baseline = 0.0;
  layout.heading = headingOf(canvas, page.title, page.subtitle, page.note, baseline);
  addLegendRows(layout.legend, rmstLegendOf(page), canvas, baseline);
  const double top = baseline + rows.panelBelowLegend;
  layout.explanation = footLines(canvas, kRmstExplanation);
  const double tau = std::isfinite(page.tau) ? page.tau : 0.0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  curvesPanel(page, nan, tau, top, top + 1.0, layout.flatFrom, layout.curvesEnd);
  layout.timeLabel =
      axisLines(curvesTimeText(page.timeLabel, layout.flatFrom, layout.curvesEnd), width);
  // The room of a query page's at-risk table is kept, though an RMST page
  // has none.
  const double table = kAtRiskHeadingBelowPanel +
                       kAxisLabelLineSpacing * extraLines(layout.timeLabel) + 2 * kAtRiskRowSpacing;
  const double room =
      footLineBaseline(canvas, layout.explanation) - rows.tableAboveFootLine - table - top;
  layout.fits = room >= kLeastPanelHeight;
  const double bottom = top + std::max(room, kLeastPanelHeight);
  layout.curves = curvesPanel(page, nan, tau, top, bottom, layout.flatFrom, layout.curvesEnd);
  layout.survivalLabel =
      axisLines(survivalAxisText(page.adjusted, page.marginal, rows.compact), bottom - top);
  return layout;
}

std::vector<CensorMark> censorMarks(const PanelFrame& panel, const StepCurve& curve) {
  std::vector<CensorMark> marks;
  std::size_t step = 0;  // the steps at or before the censoring time
  for (const double time : curve.censorTimes) {
    while (step < curve.time.size() && curve.time[step] <= time) ++step;
    const double survival = step == 0 ? 1.0 : curve.survival[step - 1];
    const CensorMark mark{panel.px(time), panel.py(survival)};
    if (!marks.empty() && mark.x - marks.back().x < kCensorMarkSpacing &&
        std::fabs(mark.y - marks.back().y) < kCensorMark) {
      continue;
    }
    marks.push_back(mark);
  }
  return marks;
}

bool pageFits(const Page& page) {
  struct Fits {
    bool operator()(const QueryPage& query) const { return queryLayout(query).fits; }
    bool operator()(const RmstPage& rmst) const { return rmstLayout(rmst).fits; }
    bool operator()(const SummaryPage& summary) const { return summaryPageLayout(summary).fits; }
  };
  return std::visit(Fits{}, page);
}

bool hasSimultaneous(const SummaryPage& page) {
  return std::any_of(page.points.begin(), page.points.end(), [](const SummaryPoint& point) {
    return point.simultaneous95 || point.simultaneous90;
  });
}

SummaryLayout summaryPageLayout(const SummaryPage& page) {
  SummaryLayout layout;
  const Canvas& canvas = page.canvas;
  layout.canvas = canvas;
  const double width = panelRight(canvas) - kPanelLeft;
  const Rows& rows = rowsFor(canvas);
  double baseline = 0.0;
  layout.heading = headingOf(canvas, page.title, page.subtitle, page.note, baseline);
  using Swatch = LegendEntry::Swatch;
  const bool bands = page.points.size() >= kSummaryBandMinimumLevels;
  std::vector<std::vector<LegendEntry>> groups{
      {{bands ? Swatch::kLine : Swatch::kDot,
        kDifference,
        1.0,
        "difference of the percentile times"},
       {Swatch::kBox, kBand95, kBand95Alpha, "95 % interval"},
       {Swatch::kBox, kBand90, kBand90Alpha + kBand95Alpha, "90 % interval"},
       {Swatch::kLine, kReference, 1.0, "no difference"}}};
  if (hasSimultaneous(page)) {
    groups.push_back(
        {{Swatch::kDashedLine, kSimultaneous, 1.0, "simultaneous 95 % band (all levels at once)"},
         {Swatch::kLine, kSimultaneous, 1.0, "simultaneous 90 % band"}});
  }
  if (std::any_of(page.points.begin(), page.points.end(), [](const SummaryPoint& point) {
        return point.sparse && point.difference;
      })) {
    groups.back().push_back(
        {Swatch::kRing, kDifference, 1.0, "read where few are at risk (see the note)"});
  }
  addLegendRows(layout.legend, groups, canvas, baseline);
  const double top = baseline + rows.panelBelowLegend;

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
  // Zero at an end of the axis would put the line at zero on the frame.
  if (lo == 0.0 && hi > 0.0) lo = -kZeroLineMargin * hi;
  if (hi == 0.0 && lo < 0.0) hi = -kZeroLineMargin * lo;
  const std::string levelText =
      page.marginal   ? "p: percentile level (each group's marginal survival falls to 1 \u2212 p)"
      : page.adjusted ? "p: percentile level (each group's adjusted survival falls to 1 \u2212 p)"
                      : "p: percentile level (each group's survival falls to 1 \u2212 p)";
  layout.levelLabel = axisLines(levelText, width);
  const double room = canvas.height - kSummaryBottomAboveFoot -
                      kAxisLabelLineSpacing * extraLines(layout.levelLabel) - top;
  layout.fits = room >= kLeastPanelHeight;
  const double bottom = top + std::max(room, kLeastPanelHeight);
  layout.differenceLabel =
      axisLines(differenceAxisText(page.group1, page.group2, page.timeLabel), bottom - top);
  const double margin = std::max(kLevelMarginLeast, kLevelMargin * (pHigh - pLow));
  layout.panel = {kPanelLeft,
                  top,
                  panelRight(canvas),
                  bottom,
                  niceTicks(std::max(0.0, pLow - margin),
                            std::min(1.0, pHigh + margin),
                            ticksAlong(width, kUnitsPerTimeTick, kTicksAlongLevel),
                            false),
                  niceTicks(lo, hi, ticksUp(bottom - top, kTicksAlongValue + 2), true)};
  return layout;
}

PanelFrame summaryLayout(const SummaryPage& page) {
  return summaryPageLayout(page).panel;
}

}  // namespace pctdiff::plot
