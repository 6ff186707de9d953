#include "plot/page_drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plot/axis_ticks.h"
#include "text/message_text.h"

namespace pctdiff::plot {

namespace {

constexpr double kPaperAlpha = 0.85;
// The radius of a percentile's dot, and of the ring of a sparse one.
constexpr double kDotRadius = 4.0;
constexpr double kRingRadius = 6.5;
// Below this survival level the percentile times are written above the
// level line rather than at its foot.
constexpr double kLowLevel = 0.25;
// The widths of a summary's interval bars (95 % and 90 %) when it draws
// points rather than bands.
constexpr double kBar95Width = 18.0;
constexpr double kBar90Width = 9.0;
// The widths of the outlines of a summary's simultaneous intervals (95 %
// and 90 %) when it draws points: wider than the bars they hold.
constexpr double kSimultaneous95Width = 30.0;
constexpr double kSimultaneous90Width = 24.0;

enum class Align { kLeft, kCentre, kRight };

// A filled dot. The arc begins a path of its own: after text, cairo's
// current point would join it to the dot by a line, which a PDF viewer
// draws as a hairline.
void fillDot(cairo_t* cr, double x, double y, double radius) {
  cairo_new_path(cr);
  cairo_arc(cr, x, y, radius, 0.0, 2 * M_PI);
  cairo_fill(cr);
}

void setColour(cairo_t* cr, Colour colour, double alpha = 1.0) {
  cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, alpha);
}

void setFont(cairo_t* cr, double size, bool bold) {
  cairo_select_font_face(cr,
                         kFontFamily,
                         CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

double textWidth(cairo_t* cr, const std::string& text) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  return extents.x_advance;
}

// Writes `text` with its baseline at y, aligned at x. With a positive
// `maxWidth` the font shrinks so that the text fits that width.
void writeText(cairo_t* cr,
               double x,
               double y,
               const std::string& text,
               double size,
               Align align,
               bool bold = false,
               double maxWidth = 0.0) {
  setFont(cr, size, bold);
  double width = textWidth(cr, text);
  if (maxWidth > 0.0 && width > maxWidth) {
    setFont(cr, size * maxWidth / width, bold);
    width = textWidth(cr, text);
  }
  const double shift = align == Align::kLeft ? 0.0 : align == Align::kCentre ? width / 2 : width;
  cairo_move_to(cr, x - shift, y);
  cairo_show_text(cr, text.c_str());
}

// Writes `text` like writeText on a patch of white, so that it stays
// readable over the lines it crosses; the colour is the one set before.
void writeOnPaper(cairo_t* cr,
                  double x,
                  double y,
                  const std::string& text,
                  double size,
                  Align align,
                  bool bold = true) {
  cairo_pattern_t* ink = cairo_pattern_reference(cairo_get_source(cr));
  setFont(cr, size, bold);
  const double width = textWidth(cr, text);
  const double left = align == Align::kLeft     ? x
                      : align == Align::kCentre ? x - width / 2
                                                : x - width;
  cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, kPaperAlpha);
  cairo_rectangle(cr, left - 2, y - size, width + 4, size * 1.3);
  cairo_fill(cr);
  cairo_set_source(cr, ink);
  cairo_pattern_destroy(ink);
  writeText(cr, x, y, text, size, align, bold);
}

// Writes `text` turned a quarter left, centred on y, its baseline at x,
// shrunk to `maxWidth` when longer.
void writeUpwards(
    cairo_t* cr, double x, double y, const std::string& text, double size, double maxWidth) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, -M_PI / 2);
  writeText(cr, 0.0, 0.0, text, size, Align::kCentre, false, maxWidth);
  cairo_restore(cr);
}

void writePlaced(cairo_t* cr, const PlacedText& text) {
  writeText(cr, text.x, text.baseline, text.text, text.size, Align::kLeft, text.bold);
}

// The axes of a panel, with the lines of the label of each: the time or
// level axis's under its tick labels, the value axis's written upwards, its
// first line nearest the panel. A label of more lines than the margin
// holds has the rest shrunk into its last line.
void drawAxes(cairo_t* cr,
              const PanelFrame& panel,
              const std::vector<std::string>& xLabel,
              const std::vector<std::string>& yLabel) {
  constexpr std::size_t kUpwardLines = 2;
  cairo_set_line_width(cr, 1.0);
  setColour(cr, kGridLine);
  for (const double tick : panel.x.ticks) {
    cairo_move_to(cr, panel.px(tick), panel.top);
    cairo_line_to(cr, panel.px(tick), panel.bottom);
  }
  for (const double tick : panel.y.ticks) {
    cairo_move_to(cr, panel.left, panel.py(tick));
    cairo_line_to(cr, panel.right, panel.py(tick));
  }
  cairo_stroke(cr);

  setColour(cr, kInk);
  cairo_rectangle(cr, panel.left, panel.top, panel.right - panel.left, panel.bottom - panel.top);
  for (const double tick : panel.x.ticks) {
    cairo_move_to(cr, panel.px(tick), panel.bottom);
    cairo_line_to(cr, panel.px(tick), panel.bottom + 5);
  }
  for (const double tick : panel.y.ticks) {
    cairo_move_to(cr, panel.left - 5, panel.py(tick));
    cairo_line_to(cr, panel.left, panel.py(tick));
  }
  cairo_stroke(cr);
  for (const double tick : panel.x.ticks) {
    writeText(cr,
              panel.px(tick),
              panel.bottom + 18,
              tickLabel(tick, panel.x.decimals),
              kTickSize,
              Align::kCentre);
  }
  for (const double tick : panel.y.ticks) {
    writeText(cr,
              panel.left - 8,
              panel.py(tick) + 4,
              tickLabel(tick, panel.y.decimals),
              kTickSize,
              Align::kRight);
  }
  for (std::size_t i = 0; i < xLabel.size(); ++i) {
    writeText(cr,
              (panel.left + panel.right) / 2,
              panel.bottom + 37 + 16 * static_cast<double>(i),
              xLabel[i],
              kLabelSize,
              Align::kCentre,
              false,
              panel.right - panel.left);
  }
  std::vector<std::string> upward(yLabel.begin(),
                                  yLabel.begin() + std::min(yLabel.size(), kUpwardLines));
  for (std::size_t i = kUpwardLines; i < yLabel.size(); ++i) upward.back() += " " + yLabel[i];
  // Turned a quarter left, the first line is the outermost.
  for (std::size_t i = 0; i < upward.size(); ++i) {
    writeUpwards(cr,
                 panel.left - 52 - 16 * static_cast<double>(upward.size() - 1 - i),
                 (panel.top + panel.bottom) / 2,
                 upward[i],
                 kLabelSize,
                 panel.bottom - panel.top);
  }
}

void clipTo(cairo_t* cr, const PanelFrame& panel) {
  cairo_save(cr);
  cairo_rectangle(cr, panel.left, panel.top, panel.right - panel.left, panel.bottom - panel.top);
  cairo_clip(cr);
}

enum class Dash { kNone, kDashed, kDotted };

void setDash(cairo_t* cr, Dash dash) {
  const double dashed[] = {6.0, 4.0};
  const double dotted[] = {1.5, 3.0};
  if (dash == Dash::kDashed) {
    cairo_set_dash(cr, dashed, 2, 0.0);
  } else if (dash == Dash::kDotted) {
    cairo_set_dash(cr, dotted, 2, 0.0);
  } else {
    cairo_set_dash(cr, nullptr, 0, 0.0);
  }
}

void drawSwatch(cairo_t* cr, const LegendEntry& entry, double x, double middle, double width) {
  using Swatch = LegendEntry::Swatch;
  if (entry.swatch == Swatch::kBox || entry.swatch == Swatch::kLineOnBox) {
    setColour(cr, entry.colour, entry.swatch == Swatch::kLineOnBox ? kCurveBandAlpha : entry.alpha);
    cairo_rectangle(cr, x, middle - 6, width, 12);
    cairo_fill(cr);
    if (entry.swatch == Swatch::kBox) return;
  }
  setColour(cr, entry.colour, entry.swatch == Swatch::kLineOnBox ? 1.0 : entry.alpha);
  cairo_set_line_width(cr, entry.swatch == Swatch::kDottedLine ? 1.5 : 2.0);
  if (entry.swatch == Swatch::kTick) {
    cairo_move_to(cr, x + width / 2, middle - kCensorMark);
    cairo_line_to(cr, x + width / 2, middle + kCensorMark);
  } else if (entry.swatch == Swatch::kDot) {
    fillDot(cr, x + width / 2, middle, kDotRadius);
    return;
  } else if (entry.swatch == Swatch::kRing) {
    cairo_set_line_width(cr, 1.5);
    cairo_new_path(cr);
    cairo_arc(cr, x + width / 2, middle, kRingRadius * 0.8, 0.0, 2 * M_PI);
  } else {
    setDash(cr,
            entry.swatch == Swatch::kDashedLine   ? Dash::kDashed
            : entry.swatch == Swatch::kDottedLine ? Dash::kDotted
                                                  : Dash::kNone);
    cairo_move_to(cr, x, middle);
    cairo_line_to(cr, x + width, middle);
  }
  cairo_stroke(cr);
  setDash(cr, Dash::kNone);
}

// Writes each row's entries from left to right from the row's left end.
void drawLegend(cairo_t* cr, const std::vector<LegendRow>& rows) {
  for (const LegendRow& row : rows) {
    double x = row.left;
    for (const LegendEntry& entry : row.entries) {
      drawSwatch(cr, entry, x, row.baseline - 4, kLegendSwatch * row.scale);
      setColour(cr, kInk);
      writeText(cr,
                x + (kLegendSwatch + kLegendGap) * row.scale,
                row.baseline,
                entry.text,
                kLabelSize * row.scale,
                Align::kLeft);
      x += legendEntryWidth(entry) * row.scale;
    }
  }
}

void drawHeading(cairo_t* cr, const Heading& heading) {
  setColour(cr, kInk);
  for (const PlacedText& line : heading.title) writePlaced(cr, line);
  for (const PlacedText& line : heading.subtitle) writePlaced(cr, line);
  setColour(cr, kNote);
  for (const PlacedText& line : heading.note) writePlaced(cr, line);
}

// The time up to which a curve is drawn: its last time or its last
// censoring time, whichever is later.
double curveEnd(const StepCurve& curve) {
  double end = curve.time.back();
  if (!curve.censorTimes.empty()) end = std::max(end, curve.censorTimes.back());
  return end;
}

double curveStart(const StepCurve& curve) {
  return std::min(0.0, curve.time.front());
}

// The step's end: the next step's time, or the curve's end for the last.
double stepEnd(const StepCurve& curve, std::size_t i) {
  return i + 1 < curve.time.size() ? curve.time[i + 1] : curveEnd(curve);
}

// A path of line segments with fewer vertices than it is given: the
// vertices within kColumn canvas units of the first one of their column
// are drawn as one vertical stretch at that column, through their first,
// lowest, highest and last points in the order met. A step curve with
// many more steps than the panel has columns (and so a file with many
// more coordinates than a reader sees) is drawn with a few vertices per
// column and differs from the exact path by less than kColumn across.
// Given x outside [xFrom, xTo] (the clipped panel with a margin) is taken
// at its end, so the parts that the clip hides collapse too.
class ThinPath {
 public:
  static constexpr double kColumn = 0.5;

  ThinPath(cairo_t* cr, const PanelFrame& panel)
      : cr_(cr), xFrom_(panel.left - 2 * kColumn), xTo_(panel.right + 2 * kColumn) {}

  void moveTo(double x, double y) {
    flush();
    x = std::clamp(x, xFrom_, xTo_);
    cairo_move_to(cr_, x, y);
    start(x, y);
  }
  void lineTo(double x, double y) {
    x = std::clamp(x, xFrom_, xTo_);
    if (std::fabs(x - column_) < kColumn) {
      if (y < lowest_) {
        lowest_ = y;
        lowestLast_ = true;
      }
      if (y > highest_) {
        highest_ = y;
        lowestLast_ = false;
      }
      last_ = y;
      return;
    }
    flush();
    cairo_line_to(cr_, x, y);
    start(x, y);
  }
  // Draws the column in progress; before a fill, stroke or close.
  void flush() {
    if (!open_) return;
    const double second = lowestLast_ ? highest_ : lowest_;
    const double third = lowestLast_ ? lowest_ : highest_;
    double at = first_;
    for (const double y : {second, third, last_}) {
      if (y == at) continue;
      cairo_line_to(cr_, column_, y);
      at = y;
    }
    open_ = false;
  }

 private:
  void start(double x, double y) {
    column_ = x;
    first_ = lowest_ = highest_ = last_ = y;
    lowestLast_ = false;
    open_ = true;
  }

  cairo_t* cr_;
  double xFrom_;
  double xTo_;
  bool open_ = false;
  double column_ = 0.0;
  double first_ = 0.0;
  double lowest_ = 0.0;
  double highest_ = 0.0;
  double last_ = 0.0;
  bool lowestLast_ = false;  // whether the lowest point came after the highest
};

// Fills the band over each run of steps whose limits are finite; before
// the first time the curve is 1 and has no band.
void drawBand(cairo_t* cr, const PanelFrame& panel, const StepCurve& curve, Colour colour) {
  const std::size_t count = curve.lower.size();
  if (count == 0 || count != curve.time.size()) return;
  setColour(cr, colour, kCurveBandAlpha);
  const auto banded = [&](std::size_t i) {
    return std::isfinite(curve.lower[i]) && std::isfinite(curve.upper[i]);
  };
  std::size_t first = 0;
  while (first < count) {
    if (!banded(first)) {
      ++first;
      continue;
    }
    std::size_t last = first;
    while (last + 1 < count && banded(last + 1)) ++last;
    ThinPath path(cr, panel);
    path.moveTo(panel.px(curve.time[first]), panel.py(curve.upper[first]));
    for (std::size_t i = first; i <= last; ++i) {
      const double y = panel.py(curve.upper[i]);
      path.lineTo(panel.px(curve.time[i]), y);
      path.lineTo(panel.px(stepEnd(curve, i)), y);
    }
    for (std::size_t i = last + 1; i-- > first;) {
      const double y = panel.py(curve.lower[i]);
      path.lineTo(panel.px(stepEnd(curve, i)), y);
      path.lineTo(panel.px(curve.time[i]), y);
    }
    path.flush();
    cairo_close_path(cr);
    cairo_fill(cr);
    first = last + 1;
  }
}

// The path of the step curve from its start to its end (see StepCurve),
// left open at its end.
void traceSteps(ThinPath& path, const PanelFrame& panel, const StepCurve& curve) {
  double before = 1.0;
  path.moveTo(panel.px(curveStart(curve)), panel.py(before));
  for (std::size_t i = 0; i < curve.time.size(); ++i) {
    const double x = panel.px(curve.time[i]);
    path.lineTo(x, panel.py(before));
    before = curve.survival[i];
    path.lineTo(x, panel.py(before));
  }
  path.lineTo(panel.px(curveEnd(curve)), panel.py(before));
}

void drawSteps(cairo_t* cr, const PanelFrame& panel, const StepCurve& curve, Colour colour) {
  setColour(cr, colour);
  cairo_set_line_width(cr, 2.0);
  ThinPath path(cr, panel);
  traceSteps(path, panel, curve);
  path.flush();
  cairo_stroke(cr);
}

// A short vertical tick on the curve at each censoring time, at the
// curve's value there (after the step of an event at the same time).
void drawCensoring(cairo_t* cr, const PanelFrame& panel, const StepCurve& curve, Colour colour) {
  if (curve.censorTimes.empty()) return;
  setColour(cr, colour);
  cairo_set_line_width(cr, 1.2);
  for (const CensorMark& mark : censorMarks(panel, curve)) {
    const double x = mark.x;
    const double y = mark.y;
    cairo_move_to(cr, x, y - kCensorMark);
    cairo_line_to(cr, x, y + kCensorMark);
  }
  cairo_stroke(cr);
}

// Writes a value beside the vertical line at x: to its right, or to its
// left where the panel ends.
void writeBesideLine(
    cairo_t* cr, const PanelFrame& panel, double x, double y, const std::string& text) {
  setFont(cr, kLabelSize, true);
  const bool left = x + 5 + textWidth(cr, text) > panel.right;
  writeOnPaper(cr, left ? x - 5 : x + 5, y, text, kLabelSize, left ? Align::kRight : Align::kLeft);
}

// The reading of a percentile time: the chord it was interpolated on,
// dotted, a dot at the level and a dashed line down to the time axis, with
// the time written beside the line's foot, raised by `lift` so that the
// labels of two lines close together do not meet.
void drawReading(cairo_t* cr,
                 const PanelFrame& panel,
                 const StepCurve& curve,
                 double level,
                 Colour colour,
                 double lift) {
  if (!curve.percentile) return;
  setColour(cr, colour);
  if (curve.chord) {
    const Chord& chord = *curve.chord;
    cairo_set_line_width(cr, 1.5);
    setDash(cr, Dash::kDotted);
    cairo_move_to(cr, panel.px(chord.fromTime), panel.py(chord.fromSurvival));
    cairo_line_to(cr, panel.px(chord.toTime), panel.py(chord.toSurvival));
    cairo_stroke(cr);
  }
  const double x = panel.px(*curve.percentile);
  cairo_set_line_width(cr, 1.5);
  setDash(cr, Dash::kDashed);
  cairo_move_to(cr, x, panel.py(level));
  cairo_line_to(cr, x, panel.bottom);
  cairo_stroke(cr);
  setDash(cr, Dash::kNone);
  fillDot(cr, x, panel.py(level), kDotRadius);
  if (curve.sparse) {
    cairo_set_line_width(cr, 1.5);
    cairo_new_path(cr);
    cairo_arc(cr, x, panel.py(level), kRingRadius, 0.0, 2 * M_PI);
    cairo_stroke(cr);
  }
  // Over a low level the labels go above the dot, clear of the level line.
  const double foot = level < kLowLevel ? panel.py(level) - 8 : panel.bottom - 7;
  writeBesideLine(
      cr, panel, x, foot - lift, valueText(*curve.percentile) + (curve.sparse ? "*" : ""));
}

void drawHorizontal(
    cairo_t* cr, const PanelFrame& panel, double value, Colour colour, double width, Dash dash) {
  setColour(cr, colour);
  cairo_set_line_width(cr, width);
  setDash(cr, dash);
  cairo_move_to(cr, panel.left, panel.py(value));
  cairo_line_to(cr, panel.right, panel.py(value));
  cairo_stroke(cr);
  setDash(cr, Dash::kNone);
}

void drawCurvePanel(cairo_t* cr, const QueryPage& page, const QueryLayout& layout) {
  const PanelFrame& panel = layout.curves;
  const double level = 1.0 - page.p;
  drawAxes(cr, panel, layout.timeLabel, layout.survivalLabel);

  clipTo(cr, panel);
  drawHorizontal(cr, panel, level, kReference, 1.2, Dash::kDashed);
  const struct {
    const StepCurve& curve;
    Colour colour;
  } groups[] = {{page.group1, kGroup1}, {page.group2, kGroup2}};
  for (const auto& group : groups) {
    if (!group.curve.time.empty()) drawBand(cr, panel, group.curve, group.colour);
  }
  for (const auto& group : groups) {
    if (group.curve.time.empty()) continue;
    drawSteps(cr, panel, group.curve, group.colour);
    if (page.censorMarks) drawCensoring(cr, panel, group.curve, group.colour);
  }
  drawReading(cr, panel, page.group1, level, kGroup1, 0.0);
  drawReading(cr, panel, page.group2, level, kGroup2, kLabelSize + 5);
  cairo_restore(cr);
}

// The numbers at risk under the time axis, one row per group in its
// colour, each number under its tick, where the layout puts them.
void drawAtRisk(cairo_t* cr, const QueryPage& page, const QueryLayout& layout) {
  if (page.atRiskTimes.empty()) return;
  setColour(cr, kInk);
  writeText(cr, 8.0, layout.atRiskHeadingBaseline, "Number at risk", kTickSize, Align::kLeft, true);
  const Colour colours[] = {kGroup1, kGroup2};
  for (std::size_t g = 0; g < layout.atRisk.size() && g < 2; ++g) {
    setColour(cr, colours[g]);
    writePlaced(cr, layout.atRisk[g].label);
    for (const PlacedText& count : layout.atRisk[g].counts) writePlaced(cr, count);
  }
}

// Shades the candidates of an interval that its level accepts: the pieces
// of the statistic within [lower, upper] whose value is at most `crit`, so
// that a stretch inside the interval where W rises above the line shows as
// a gap. Each end of the interval gets a strip of kLimitStrip units, so an
// interval of one candidate, or an end accepted at a single point, shows.
void drawAccepted(cairo_t* cr,
                  const PanelFrame& panel,
                  const StatisticProfile& statistic,
                  const std::optional<Interval>& interval,
                  double crit,
                  Colour colour,
                  double alpha) {
  constexpr double kLimitStrip = 2.0;
  if (!interval) return;
  setColour(cr, colour, alpha);
  const double left = panel.px(interval->lower);
  const double right = panel.px(interval->upper);
  const auto shade = [&](double from, double to) {
    cairo_rectangle(cr, from, panel.top, to - from, panel.bottom - panel.top);
  };
  // One fill of all the rectangles: where they overlap, the shade is
  // the same.
  shade(left, left + kLimitStrip);
  shade(right - kLimitStrip, right);
  const std::vector<double>& start = statistic.start;
  for (std::size_t i = 0; i < start.size(); ++i) {
    const double end = i + 1 < start.size() ? start[i + 1] : statistic.end;
    if (end <= interval->lower || start[i] >= interval->upper || !(statistic.value[i] <= crit)) {
      continue;
    }
    shade(panel.px(std::max(start[i], interval->lower)), panel.px(std::min(end, interval->upper)));
  }
  cairo_fill(cr);
}

void drawCriticalLine(
    cairo_t* cr, const PanelFrame& panel, double value, const std::string& text, bool labelAbove) {
  if (!std::isfinite(value)) return;
  drawHorizontal(cr, panel, value, kReference, 1.2, Dash::kDashed);
  writeText(cr,
            panel.right - 6,
            panel.py(value) + (labelAbove ? -5 : 14),
            text,
            kTickSize,
            Align::kRight);
}

// Draws the step function of the statistic over the panel's range of
// differences, broken where it is infinite; values far above the axis are
// drawn just above it, where the clip hides them. Returns whether any
// piece in the range lies within the axis.
bool drawStatisticSteps(cairo_t* cr, const PanelFrame& panel, const StatisticProfile& statistic) {
  bool withinAxis = false;
  const std::vector<double>& start = statistic.start;
  const std::size_t count = start.size();
  std::size_t i = static_cast<std::size_t>(
      std::upper_bound(start.begin(), start.end(), panel.x.lo) - start.begin());
  if (i > 0) --i;
  setColour(cr, kInk);
  cairo_set_line_width(cr, 1.5);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  bool drawing = false;
  for (; i < count && start[i] <= panel.x.hi; ++i) {
    const double value = statistic.value[i];
    if (!std::isfinite(value)) {
      drawing = false;
      continue;
    }
    withinAxis = withinAxis || value <= panel.y.hi;
    const double end = i + 1 < count ? start[i + 1] : statistic.end;
    const double y = panel.py(std::min(value, 2.0 * panel.y.hi));
    const double from = panel.px(std::max(start[i], panel.x.lo));
    if (drawing) {
      cairo_line_to(cr, from, y);
    } else {
      cairo_move_to(cr, from, y);
    }
    cairo_line_to(cr, panel.px(std::min(end, panel.x.hi)), y);
    drawing = true;
  }
  cairo_stroke(cr);
  return withinAxis;
}

void drawStatisticPanel(cairo_t* cr, const QueryPage& page, const QueryLayout& layout) {
  const StatisticProfile& statistic = *page.statistic;
  const PanelFrame& panel = *layout.statistic;
  drawLegend(cr, layout.statisticLegend);
  drawAxes(cr, panel, layout.differenceLabel, layout.statisticLabel);

  clipTo(cr, panel);
  drawAccepted(cr, panel, statistic, statistic.ci95, statistic.crit95, kBand95, kBand95Alpha);
  drawAccepted(cr, panel, statistic, statistic.ci90, statistic.crit90, kBand90, kBand90Alpha);
  drawCriticalLine(cr, panel, statistic.crit95, "95 %: " + valueText(statistic.crit95), true);
  drawCriticalLine(cr, panel, statistic.crit90, "90 %: " + valueText(statistic.crit90), false);
  if (!drawStatisticSteps(cr, panel, statistic)) {
    setColour(cr, kNote);
    writeText(cr,
              (panel.left + panel.right) / 2,
              (panel.top + panel.bottom) / 2,
              "W lies above the top of the axis at every candidate shown",
              kLabelSize,
              Align::kCentre);
  }
  if (std::isfinite(statistic.difference)) {
    const double x = panel.px(statistic.difference);
    setColour(cr, kDifference);
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, x, panel.top);
    cairo_line_to(cr, x, panel.bottom);
    cairo_stroke(cr);
    writeBesideLine(cr, panel, x, panel.top + 16, valueText(statistic.difference));
  }
  setColour(cr, kInk);
  writeOnPaper(
      cr,
      panel.left + 6,
      panel.bottom - 8,
      "full range of candidates: " + valueText(statistic.low) + " to " + valueText(statistic.high),
      kTickSize,
      Align::kLeft,
      false);
  cairo_restore(cr);
  setColour(cr, kInk);
  for (const PlacedText& line : layout.explanation) writePlaced(cr, line);
}

// The lines at the foot of the page, where a statistic panel has its
// explanation.
void drawFootnote(cairo_t* cr, const QueryLayout& layout) {
  setColour(cr, kInk);
  for (const PlacedText& line : layout.explanation) writePlaced(cr, line);
}

void drawQueryPage(cairo_t* cr, const QueryPage& page) {
  const QueryLayout layout = queryLayout(page);
  drawHeading(cr, layout.heading);
  drawLegend(cr, layout.legend);
  drawCurvePanel(cr, page, layout);
  drawAtRisk(cr, page, layout);
  if (page.statistic) {
    drawStatisticPanel(cr, page, layout);
  } else {
    drawFootnote(cr, layout);
  }
}

// Shades the area where `upper` lies above `lower`, between times 0 and
// tau: the region under `upper` clipped to the region above `lower`.
void shadeBetween(cairo_t* cr,
                  const PanelFrame& panel,
                  const StepCurve& upper,
                  const StepCurve& lower,
                  double tau,
                  Colour colour) {
  if (upper.time.empty() && lower.time.empty()) return;
  cairo_save(cr);
  const double from = panel.px(0.0);
  cairo_rectangle(cr, from, panel.top, panel.px(tau) - from, panel.bottom - panel.top);
  cairo_clip(cr);
  const struct {
    const StepCurve& curve;
    double closedAt;  // the survival the region reaches away from the curve
  } regions[] = {{upper, 0.0}, {lower, 1.0}};
  for (const auto& region : regions) {
    ThinPath path(cr, panel);
    traceSteps(path, panel, region.curve);
    path.lineTo(panel.px(curveEnd(region.curve)), panel.py(region.closedAt));
    path.lineTo(panel.px(curveStart(region.curve)), panel.py(region.closedAt));
    path.flush();
    cairo_close_path(cr);
    if (region.closedAt == 0.0) {
      cairo_clip(cr);
    } else {
      setColour(cr, colour, kRmstAreaAlpha);
      cairo_fill(cr);
    }
  }
  cairo_restore(cr);
}

void drawRmstPage(cairo_t* cr, const RmstPage& page) {
  const QueryLayout layout = rmstLayout(page);
  const PanelFrame& panel = layout.curves;
  const bool horizon = std::isfinite(page.tau);
  drawHeading(cr, layout.heading);
  drawLegend(cr, layout.legend);
  drawAxes(cr, panel, layout.timeLabel, layout.survivalLabel);

  clipTo(cr, panel);
  if (horizon) {
    shadeBetween(cr, panel, page.group1, page.group2, page.tau, kGroup1);
    shadeBetween(cr, panel, page.group2, page.group1, page.tau, kGroup2);
  }
  const struct {
    const StepCurve& curve;
    Colour colour;
  } groups[] = {{page.group1, kGroup1}, {page.group2, kGroup2}};
  for (const auto& group : groups) {
    if (group.curve.time.empty()) continue;
    drawSteps(cr, panel, group.curve, group.colour);
    if (page.censorMarks) drawCensoring(cr, panel, group.curve, group.colour);
  }
  if (horizon) {
    const double x = panel.px(page.tau);
    setColour(cr, kInk);
    cairo_set_line_width(cr, 1.5);
    setDash(cr, Dash::kDashed);
    cairo_move_to(cr, x, panel.top);
    cairo_line_to(cr, x, panel.bottom);
    cairo_stroke(cr);
    setDash(cr, Dash::kNone);
    writeBesideLine(cr, panel, x, panel.top + 16, "\u03c4 = " + valueText(page.tau));
  }
  cairo_restore(cr);
  drawFootnote(cr, layout);
}

// Fills the band of one level over each run of neighbouring points that
// have its interval; a point alone in its run gets a bar.
void drawSummaryBands(cairo_t* cr,
                      const PanelFrame& panel,
                      const std::vector<SummaryPoint>& points,
                      std::optional<Interval> SummaryPoint::*interval,
                      Colour colour,
                      double alpha) {
  setColour(cr, colour, alpha);
  std::size_t start = 0;
  while (start < points.size()) {
    if (!(points[start].*interval)) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end + 1 < points.size() && points[end + 1].*interval) ++end;
    if (end == start) {
      const Interval& only = *(points[start].*interval);
      const double x = panel.px(points[start].p);
      cairo_rectangle(cr,
                      x - 4,
                      panel.py(only.upper),
                      8,
                      std::max(panel.py(only.lower) - panel.py(only.upper), 2.0));
    } else {
      for (std::size_t i = start; i <= end; ++i) {
        const double x = panel.px(points[i].p);
        const double y = panel.py((points[i].*interval)->upper);
        if (i == start) {
          cairo_move_to(cr, x, y);
        } else {
          cairo_line_to(cr, x, y);
        }
      }
      for (std::size_t i = end + 1; i-- > start;) {
        cairo_line_to(cr, panel.px(points[i].p), panel.py((points[i].*interval)->lower));
      }
      cairo_close_path(cr);
    }
    cairo_fill(cr);
    start = end + 1;
  }
}

// Adds to the path a rectangle of the given width over each point's
// interval, at least 2 units high.
void addIntervalRectangles(cairo_t* cr,
                           const PanelFrame& panel,
                           const std::vector<SummaryPoint>& points,
                           std::optional<Interval> SummaryPoint::*interval,
                           double width) {
  for (const SummaryPoint& point : points) {
    if (!(point.*interval)) continue;
    const Interval& limits = *(point.*interval);
    cairo_rectangle(cr,
                    panel.px(point.p) - width / 2,
                    panel.py(limits.upper),
                    width,
                    std::max(panel.py(limits.lower) - panel.py(limits.upper), 2.0));
  }
}

// A bar of the given width over each point's interval.
void drawSummaryBars(cairo_t* cr,
                     const PanelFrame& panel,
                     const std::vector<SummaryPoint>& points,
                     std::optional<Interval> SummaryPoint::*interval,
                     Colour colour,
                     double alpha,
                     double width) {
  setColour(cr, colour, alpha);
  addIntervalRectangles(cr, panel, points, interval, width);
  cairo_fill(cr);
}

// The edges of the simultaneous band of one level of confidence, stroked
// with `dash`: with `bands`, its upper and lower limits as lines over each
// run of neighbouring points that have them; otherwise an outline of the
// given width around each point's interval.
void drawSimultaneous(cairo_t* cr,
                      const PanelFrame& panel,
                      const std::vector<SummaryPoint>& points,
                      std::optional<Interval> SummaryPoint::*interval,
                      Dash dash,
                      bool bands,
                      double width) {
  setColour(cr, kSimultaneous);
  cairo_set_line_width(cr, 1.5);
  setDash(cr, dash);
  if (!bands) {
    addIntervalRectangles(cr, panel, points, interval, width);
    cairo_stroke(cr);
    setDash(cr, Dash::kNone);
    return;
  }
  for (double Interval::*edge : {&Interval::upper, &Interval::lower}) {
    bool drawing = false;
    for (const SummaryPoint& point : points) {
      if (!(point.*interval)) {
        drawing = false;
        continue;
      }
      const double x = panel.px(point.p);
      const double y = panel.py((*(point.*interval)).*edge);
      if (drawing) {
        cairo_line_to(cr, x, y);
      } else {
        cairo_move_to(cr, x, y);
      }
      drawing = true;
    }
  }
  cairo_stroke(cr);
  setDash(cr, Dash::kNone);
}

// The differences as a line through the points, broken at a level without
// one.
void drawSummaryLine(cairo_t* cr,
                     const PanelFrame& panel,
                     const std::vector<SummaryPoint>& points) {
  cairo_set_line_width(cr, 2.0);
  bool drawing = false;
  for (const SummaryPoint& point : points) {
    if (!point.difference) {
      drawing = false;
      continue;
    }
    const double x = panel.px(point.p);
    const double y = panel.py(*point.difference);
    if (drawing) {
      cairo_line_to(cr, x, y);
    } else {
      cairo_move_to(cr, x, y);
    }
    drawing = true;
  }
  cairo_stroke(cr);
}

void drawSummaryPage(cairo_t* cr, const SummaryPage& page) {
  const SummaryLayout layout = summaryPageLayout(page);
  const PanelFrame& panel = layout.panel;
  const bool bands = page.points.size() >= kSummaryBandMinimumLevels;
  drawHeading(cr, layout.heading);
  drawLegend(cr, layout.legend);
  drawAxes(cr, panel, layout.levelLabel, layout.differenceLabel);

  clipTo(cr, panel);
  if (bands) {
    drawSummaryBands(cr, panel, page.points, &SummaryPoint::ci95, kBand95, kBand95Alpha);
    drawSummaryBands(cr, panel, page.points, &SummaryPoint::ci90, kBand90, kBand90Alpha);
  } else {
    drawSummaryBars(
        cr, panel, page.points, &SummaryPoint::ci95, kBand95, kBand95Alpha, kBar95Width);
    drawSummaryBars(
        cr, panel, page.points, &SummaryPoint::ci90, kBand90, kBand90Alpha, kBar90Width);
  }
  drawSimultaneous(cr,
                   panel,
                   page.points,
                   &SummaryPoint::simultaneous95,
                   Dash::kDashed,
                   bands,
                   kSimultaneous95Width);
  drawSimultaneous(cr,
                   panel,
                   page.points,
                   &SummaryPoint::simultaneous90,
                   Dash::kNone,
                   bands,
                   kSimultaneous90Width);
  drawHorizontal(cr, panel, 0.0, kReference, 1.5, Dash::kNone);
  setColour(cr, kDifference);
  if (bands) drawSummaryLine(cr, panel, page.points);
  for (const SummaryPoint& point : page.points) {
    if (!point.difference) continue;
    fillDot(cr, panel.px(point.p), panel.py(*point.difference), bands ? 3.5 : 4.5);
    if (point.sparse) {
      cairo_set_line_width(cr, 1.5);
      cairo_new_path(cr);
      cairo_arc(cr, panel.px(point.p), panel.py(*point.difference), kRingRadius, 0.0, 2 * M_PI);
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
}

struct PageDrawer {
  cairo_t* cr;
  void operator()(const QueryPage& page) const { drawQueryPage(cr, page); }
  void operator()(const SummaryPage& page) const { drawSummaryPage(cr, page); }
  void operator()(const RmstPage& page) const { drawRmstPage(cr, page); }
};

}  // namespace

void drawPage(cairo_t* cr, const Page& page) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  const Canvas canvas = std::visit([](const auto& drawn) { return drawn.canvas; }, page);
  cairo_rectangle(cr, 0.0, 0.0, canvas.width, canvas.height);
  cairo_fill(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  std::visit(PageDrawer{cr}, drawnPage(page));
  cairo_restore(cr);
}

}  // namespace pctdiff::plot
