#include "plot/page_drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plot/axis_ticks.h"

namespace pctdiff::plot {

namespace {

struct Colour {
  double red;
  double green;
  double blue;
};

constexpr Colour kInk{0.10, 0.10, 0.10};
constexpr Colour kGridLine{0.88, 0.88, 0.88};
constexpr Colour kGroup1{0.12, 0.40, 0.70};
constexpr Colour kGroup2{0.85, 0.40, 0.00};
constexpr Colour kReference{0.45, 0.45, 0.45};
constexpr Colour kBand95{0.55, 0.78, 0.55};
constexpr Colour kBand90{0.25, 0.58, 0.25};
constexpr Colour kDifference{0.78, 0.08, 0.08};
constexpr Colour kNote{0.65, 0.10, 0.10};
constexpr double kBand95Alpha = 0.35;
constexpr double kBand90Alpha = 0.45;
constexpr double kPaperAlpha = 0.85;

// The layout of the canvas, in canvas units.
constexpr double kLeft = 84.0;
constexpr double kRight = 968.0;
constexpr double kTitleBaseline = 30.0;
constexpr double kSubtitleBaseline = 54.0;
constexpr double kNoteBaseline = 76.0;
constexpr double kFirstLegendBaseline = 97.0;
constexpr double kFirstPanelTop = 108.0;
constexpr double kFirstPanelBottomShared = 372.0;  // when a second panel follows
constexpr double kSecondLegendBaseline = 441.0;
constexpr double kSecondPanelTop = 452.0;
constexpr double kLastPanelBottom = 672.0;
constexpr double kTitleSize = 19.0;
constexpr double kSubtitleSize = 14.0;
constexpr double kLabelSize = 13.0;
constexpr double kTickSize = 12.0;
constexpr int kTicksAlongTime = 11;
constexpr int kTicksAlongValue = 7;
// Coordinates beyond this distance from the canvas are cut, so that a huge
// value cannot overflow cairo's fixed-point coordinates.
constexpr double kCoordinateLimit = 1.0e5;
// The part of the curves' flat ends that the time axis still shows, as a
// fraction of the rest.
constexpr double kFlatTailShown = 0.05;
// Below this survival level the percentile times are written above the
// level line rather than at its foot.
constexpr double kLowLevel = 0.25;

enum class Align { kLeft, kCentre, kRight };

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
void writeOnPaper(
    cairo_t* cr, double x, double y, const std::string& text, double size, Align align) {
  cairo_pattern_t* ink = cairo_pattern_reference(cairo_get_source(cr));
  setFont(cr, size, true);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  const double width = extents.x_advance;
  const double left = align == Align::kLeft     ? x
                      : align == Align::kCentre ? x - width / 2
                                                : x - width;
  cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, kPaperAlpha);
  cairo_rectangle(cr, left - 2, y - size, width + 4, size * 1.3);
  cairo_fill(cr);
  cairo_set_source(cr, ink);
  cairo_pattern_destroy(ink);
  writeText(cr, x, y, text, size, align, true);
}

// Writes `text` turned a quarter left, centred on y, its baseline at x.
void writeUpwards(cairo_t* cr, double x, double y, const std::string& text, double size) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, -M_PI / 2);
  writeText(cr, 0.0, 0.0, text, size, Align::kCentre);
  cairo_restore(cr);
}

double cut(double coordinate) {
  return std::clamp(coordinate, -kCoordinateLimit, kCoordinateLimit);
}

// A panel: its rectangle on the canvas and the axes it maps into it.
struct Panel {
  double left;
  double top;
  double right;
  double bottom;
  AxisTicks x;
  AxisTicks y;

  double px(double value) const {
    return cut(left + (value - x.lo) / (x.hi - x.lo) * (right - left));
  }
  double py(double value) const {
    return cut(bottom - (value - y.lo) / (y.hi - y.lo) * (bottom - top));
  }
};

void drawAxes(cairo_t* cr,
              const Panel& panel,
              const std::string& xLabel,
              const std::string& yLabel) {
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
  writeText(cr,
            (panel.left + panel.right) / 2,
            panel.bottom + 37,
            xLabel,
            kLabelSize,
            Align::kCentre,
            false,
            panel.right - panel.left);
  writeUpwards(cr, panel.left - 52, (panel.top + panel.bottom) / 2, yLabel, kLabelSize);
}

void clipTo(cairo_t* cr, const Panel& panel) {
  cairo_save(cr);
  cairo_rectangle(cr, panel.left, panel.top, panel.right - panel.left, panel.bottom - panel.top);
  cairo_clip(cr);
}

void dashed(cairo_t* cr, bool on) {
  const double pattern[] = {6.0, 4.0};
  cairo_set_dash(cr, pattern, on ? 2 : 0, 0.0);
}

// One entry of a legend row: a swatch and its text.
struct LegendEntry {
  enum class Swatch { kLine, kDashedLine, kBox };
  Swatch swatch;
  Colour colour;
  double alpha;
  std::string text;
};

// Writes the entries from left to right on one row, shrinking the text
// when the row would be wider than the panels.
void drawLegend(cairo_t* cr, double baseline, const std::vector<LegendEntry>& entries) {
  constexpr double kSwatch = 24.0;
  constexpr double kGap = 6.0;
  constexpr double kSpacing = 22.0;
  setFont(cr, kLabelSize, false);
  double width = 0.0;
  for (const LegendEntry& entry : entries)
    width += kSwatch + kGap + textWidth(cr, entry.text) + kSpacing;
  const double size = width > kRight - kLeft ? kLabelSize * (kRight - kLeft) / width : kLabelSize;
  const double scale = size / kLabelSize;
  double x = kLeft;
  for (const LegendEntry& entry : entries) {
    const double middle = baseline - 4;
    if (entry.swatch == LegendEntry::Swatch::kBox) {
      setColour(cr, entry.colour, entry.alpha);
      cairo_rectangle(cr, x, middle - 6, kSwatch * scale, 12);
      cairo_fill(cr);
    } else {
      setColour(cr, entry.colour, entry.alpha);
      cairo_set_line_width(cr, 2.0);
      dashed(cr, entry.swatch == LegendEntry::Swatch::kDashedLine);
      cairo_move_to(cr, x, middle);
      cairo_line_to(cr, x + kSwatch * scale, middle);
      cairo_stroke(cr);
      dashed(cr, false);
    }
    x += (kSwatch + kGap) * scale;
    setColour(cr, kInk);
    writeText(cr, x, baseline, entry.text, size, Align::kLeft);
    setFont(cr, size, false);
    x += textWidth(cr, entry.text) + kSpacing * scale;
  }
}

void drawHeading(cairo_t* cr,
                 const std::string& title,
                 const std::string& subtitle,
                 const std::string& note) {
  const double width = kRight - kLeft;
  setColour(cr, kInk);
  writeText(cr, kPageWidth / 2, kTitleBaseline, title, kTitleSize, Align::kCentre, true, width);
  writeText(
      cr, kPageWidth / 2, kSubtitleBaseline, subtitle, kSubtitleSize, Align::kCentre, false, width);
  setColour(cr, kNote);
  writeText(cr, kPageWidth / 2, kNoteBaseline, note, kSubtitleSize, Align::kCentre, false, width);
}

std::string curveLegend(const StepCurve& curve, const std::optional<float>& time) {
  if (!time) return curve.label;
  return curve.label + ": time at 1 \u2212 p is " + valueText(*time);
}

void drawSteps(cairo_t* cr, const Panel& panel, const StepCurve& curve, Colour colour) {
  const std::size_t count = std::min(curve.time.size(), curve.survival.size());
  if (count == 0) return;
  setColour(cr, colour);
  cairo_set_line_width(cr, 2.0);
  double before = 1.0;
  cairo_move_to(cr, panel.px(std::min(0.0, static_cast<double>(curve.time[0]))), panel.py(before));
  for (std::size_t i = 0; i < count; ++i) {
    const double x = panel.px(curve.time[i]);
    cairo_line_to(cr, x, panel.py(before));
    before = curve.survival[i];
    cairo_line_to(cr, x, panel.py(before));
  }
  cairo_stroke(cr);
}

// Writes a value beside the vertical line at x: to its right, or to its
// left where the panel ends.
void writeBesideLine(cairo_t* cr, const Panel& panel, double x, double y, const std::string& text) {
  setFont(cr, kLabelSize, true);
  const bool left = x + 5 + textWidth(cr, text) > panel.right;
  writeOnPaper(cr, left ? x - 5 : x + 5, y, text, kLabelSize, left ? Align::kRight : Align::kLeft);
}

// Drop line from the level to the time axis at a percentile time, with a
// dot on the level and the time written beside the line's foot, raised by
// `lift` so that the labels of two lines close together do not meet.
void drawDropLine(
    cairo_t* cr, const Panel& panel, double time, double level, Colour colour, double lift) {
  const double x = panel.px(time);
  setColour(cr, colour);
  cairo_set_line_width(cr, 1.5);
  dashed(cr, true);
  cairo_move_to(cr, x, panel.py(level));
  cairo_line_to(cr, x, panel.bottom);
  cairo_stroke(cr);
  dashed(cr, false);
  cairo_arc(cr, x, panel.py(level), 4.0, 0.0, 2 * M_PI);
  cairo_fill(cr);
  // Over a low level the labels go above the dot, clear of the level line.
  const double foot = level < kLowLevel ? panel.py(level) - 8 : panel.bottom - 7;
  writeBesideLine(cr, panel, x, foot - lift, valueText(time));
}

// The time from which the curve keeps its last value to its end.
double flatFrom(const StepCurve& curve) {
  std::size_t first = std::min(curve.time.size(), curve.survival.size());
  while (first > 1 && curve.survival[first - 2] == curve.survival.back()) --first;
  return curve.time[first - 1];
}

void drawCurvePanel(cairo_t* cr, const QueryPage& page, double top, double bottom) {
  const double level = 1.0 - static_cast<double>(page.p);
  // The time axis runs to where both curves have become flat (a curve that
  // has fallen to 0 stays there) or to the later percentile time, and says
  // so when the curves go on beyond it.
  double lo = 0.0;
  double hi = 0.0;
  double end = 0.0;
  for (const StepCurve* curve : {&page.group1, &page.group2}) {
    if (curve->time.empty() || curve->survival.empty()) continue;
    lo = std::min(lo, static_cast<double>(curve->time.front()));
    hi = std::max(hi, flatFrom(*curve));
    end = std::max(end, static_cast<double>(curve->time.back()));
  }
  for (const std::optional<float>& time : {page.time1, page.time2}) {
    if (time) hi = std::max(hi, static_cast<double>(*time));
  }
  std::string timeLabel = page.timeLabel;
  if (hi < end) {
    timeLabel += "   (from " + valueText(hi) + " on, both curves keep their last values up to " +
                 valueText(end) + ")";
    hi += kFlatTailShown * (hi - lo);
  }
  const Panel panel{kLeft,
                    top,
                    kRight,
                    bottom,
                    niceTicks(lo, hi, kTicksAlongTime, true),
                    niceTicks(0.0, 1.0, 6, false)};
  drawAxes(cr, panel, timeLabel, "adjusted survival probability");

  clipTo(cr, panel);
  setColour(cr, kReference);
  cairo_set_line_width(cr, 1.2);
  dashed(cr, true);
  cairo_move_to(cr, panel.left, panel.py(level));
  cairo_line_to(cr, panel.right, panel.py(level));
  cairo_stroke(cr);
  dashed(cr, false);
  drawSteps(cr, panel, page.group1, kGroup1);
  drawSteps(cr, panel, page.group2, kGroup2);
  if (page.time1) drawDropLine(cr, panel, *page.time1, level, kGroup1, 0.0);
  if (page.time2) drawDropLine(cr, panel, *page.time2, level, kGroup2, kLabelSize + 5);
  cairo_restore(cr);
}

void drawAcceptedBand(cairo_t* cr,
                      const Panel& panel,
                      const std::optional<Interval>& interval,
                      Colour colour,
                      double alpha) {
  if (!interval) return;
  const double left = panel.px(interval->lower);
  // An interval of one candidate still shows as a thin band.
  const double width = std::max(panel.px(interval->upper) - left, 2.0);
  setColour(cr, colour, alpha);
  cairo_rectangle(cr, left, panel.top, width, panel.bottom - panel.top);
  cairo_fill(cr);
}

void drawCriticalLine(
    cairo_t* cr, const Panel& panel, double value, const std::string& text, bool labelAbove) {
  if (!std::isfinite(value)) return;
  setColour(cr, kReference);
  cairo_set_line_width(cr, 1.2);
  dashed(cr, true);
  cairo_move_to(cr, panel.left, panel.py(value));
  cairo_line_to(cr, panel.right, panel.py(value));
  cairo_stroke(cr);
  dashed(cr, false);
  writeText(cr,
            panel.right - 6,
            panel.py(value) + (labelAbove ? -5 : 14),
            text,
            kTickSize,
            Align::kRight);
}

std::string differenceAxisLabel(const std::string& group1,
                                const std::string& group2,
                                const std::string& timeLabel) {
  std::string text = "difference " + group1 + " \u2212 " + group2;
  if (!timeLabel.empty()) text += " (" + timeLabel + ")";
  return text;
}

void drawStatisticPanel(cairo_t* cr,
                        const QueryPage& page,
                        const StatisticProfile& statistic,
                        double top,
                        double bottom) {
  double ceiling = kStatisticAxisCritMultiple * statistic.crit95;
  if (!std::isfinite(ceiling) || ceiling <= 0.0) ceiling = 1.0;
  const Panel panel{kLeft,
                    top,
                    kRight,
                    bottom,
                    niceTicks(statistic.gridLow, statistic.gridHigh, kTicksAlongTime, true),
                    niceTicks(0.0, ceiling, kTicksAlongValue, false)};
  drawAxes(cr,
           panel,
           differenceAxisLabel(page.group1.label, page.group2.label, page.timeLabel),
           "smallest statistic W (axis cut at " + valueText(ceiling) + ")");

  clipTo(cr, panel);
  drawAcceptedBand(cr, panel, statistic.ci95, kBand95, kBand95Alpha);
  drawAcceptedBand(cr, panel, statistic.ci90, kBand90, kBand90Alpha);
  drawCriticalLine(cr, panel, statistic.crit95, "95 %: " + valueText(statistic.crit95), true);
  drawCriticalLine(cr, panel, statistic.crit90, "90 %: " + valueText(statistic.crit90), false);

  setColour(cr, kInk);
  cairo_set_line_width(cr, 1.5);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const std::size_t count = std::min(statistic.delta.size(), statistic.value.size());
  bool drawing = false;
  bool anyFinite = false;
  bool anyShown = false;
  for (std::size_t i = 0; i < count; ++i) {
    const double value = statistic.value[i];
    if (!std::isfinite(value)) {
      drawing = false;
      continue;
    }
    anyFinite = true;
    anyShown = anyShown || value <= ceiling;
    // Values far above the axis are drawn just above it, where the clip
    // hides them.
    const double x = panel.px(statistic.delta[i]);
    const double y = panel.py(std::min(value, 2.0 * ceiling));
    if (drawing) {
      cairo_line_to(cr, x, y);
    } else {
      cairo_move_to(cr, x, y);
      cairo_line_to(cr, x, y);
    }
    drawing = true;
  }
  cairo_stroke(cr);
  if (!anyShown) {
    setColour(cr, kNote);
    writeText(cr,
              (panel.left + panel.right) / 2,
              (panel.top + panel.bottom) / 2,
              anyFinite ? "every sampled statistic lies above the top of the axis"
                        : "no finite statistic at any sampled candidate",
              kLabelSize,
              Align::kCentre);
  }

  if (!std::isfinite(statistic.difference)) {
    cairo_restore(cr);
    return;
  }
  const double x = panel.px(statistic.difference);
  setColour(cr, kDifference);
  cairo_set_line_width(cr, 1.5);
  cairo_move_to(cr, x, panel.top);
  cairo_line_to(cr, x, panel.bottom);
  cairo_stroke(cr);
  writeBesideLine(cr, panel, x, panel.top + 16, valueText(statistic.difference));
  cairo_restore(cr);
}

void drawQueryPage(cairo_t* cr, const QueryPage& page) {
  drawHeading(cr, page.title, page.subtitle, page.note);
  drawLegend(cr,
             kFirstLegendBaseline,
             {{LegendEntry::Swatch::kLine, kGroup1, 1.0, curveLegend(page.group1, page.time1)},
              {LegendEntry::Swatch::kLine, kGroup2, 1.0, curveLegend(page.group2, page.time2)},
              {LegendEntry::Swatch::kDashedLine,
               kReference,
               1.0,
               "survival level 1 \u2212 p = " + complementText(page.p)}});
  if (!page.statistic) {
    drawCurvePanel(cr, page, kFirstPanelTop, kLastPanelBottom);
    return;
  }
  drawCurvePanel(cr, page, kFirstPanelTop, kFirstPanelBottomShared);
  drawLegend(
      cr,
      kSecondLegendBaseline,
      {{LegendEntry::Swatch::kLine, kInk, 1.0, "smallest statistic W at a candidate difference"},
       {LegendEntry::Swatch::kBox, kBand95, kBand95Alpha, "accepted at 95 %"},
       {LegendEntry::Swatch::kBox, kBand90, kBand90Alpha + kBand95Alpha, "accepted at 90 %"},
       {LegendEntry::Swatch::kDashedLine, kReference, 1.0, "\u03c7\u00b2(1) critical values"},
       {LegendEntry::Swatch::kLine, kDifference, 1.0, "point difference"}});
  drawStatisticPanel(cr, page, *page.statistic, kSecondPanelTop, kLastPanelBottom);
}

// Fills the band of one level over each run of neighbouring points that
// have its interval; a point alone in its run gets a bar.
void drawSummaryBands(cairo_t* cr,
                      const Panel& panel,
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

void drawSummaryPage(cairo_t* cr, const SummaryPage& page) {
  drawHeading(cr, page.title, page.subtitle, page.note);
  drawLegend(cr,
             kFirstLegendBaseline,
             {{LegendEntry::Swatch::kLine, kDifference, 1.0, "difference of the percentile times"},
              {LegendEntry::Swatch::kBox, kBand95, kBand95Alpha, "95 % interval"},
              {LegendEntry::Swatch::kBox, kBand90, kBand90Alpha + kBand95Alpha, "90 % interval"},
              {LegendEntry::Swatch::kLine, kReference, 1.0, "no difference"}});
  double lo = 0.0;
  double hi = 0.0;
  for (const SummaryPoint& point : page.points) {
    lo = std::min(lo, static_cast<double>(point.difference));
    hi = std::max(hi, static_cast<double>(point.difference));
    for (const std::optional<Interval>& interval : {point.ci95, point.ci90}) {
      if (!interval) continue;
      lo = std::min(lo, static_cast<double>(interval->lower));
      hi = std::max(hi, static_cast<double>(interval->upper));
    }
  }
  const Panel panel{kLeft,
                    kFirstPanelTop,
                    kRight,
                    kLastPanelBottom,
                    niceTicks(0.0, 1.0, 11, false),
                    niceTicks(lo, hi, kTicksAlongValue + 2, true)};
  drawAxes(cr,
           panel,
           "p: percentile level (each group's adjusted survival falls to 1 \u2212 p)",
           differenceAxisLabel(page.group1, page.group2, page.timeLabel));

  clipTo(cr, panel);
  drawSummaryBands(cr, panel, page.points, &SummaryPoint::ci95, kBand95, kBand95Alpha);
  drawSummaryBands(cr, panel, page.points, &SummaryPoint::ci90, kBand90, kBand90Alpha);
  setColour(cr, kReference);
  cairo_set_line_width(cr, 1.5);
  cairo_move_to(cr, panel.left, panel.py(0.0));
  cairo_line_to(cr, panel.right, panel.py(0.0));
  cairo_stroke(cr);
  setColour(cr, kDifference);
  cairo_set_line_width(cr, 2.0);
  for (std::size_t i = 0; i < page.points.size(); ++i) {
    const double x = panel.px(page.points[i].p);
    const double y = panel.py(page.points[i].difference);
    if (i == 0) {
      cairo_move_to(cr, x, y);
    } else {
      cairo_line_to(cr, x, y);
    }
  }
  cairo_stroke(cr);
  for (const SummaryPoint& point : page.points) {
    cairo_arc(cr, panel.px(point.p), panel.py(point.difference), 4.5, 0.0, 2 * M_PI);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

bool finite(float value) {
  return std::isfinite(value);
}

// The length of the well-formed UTF-8 sequence at text[at], or 0 when the
// bytes there are not one (a stray continuation byte, a sequence cut
// short, an overlong form, a surrogate or a code point beyond U+10FFFF).
std::size_t sequenceLength(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = at + 2; i < at + length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// Cairo writes UTF-8 only: each byte that does not belong to a well-formed
// sequence (labels from a file in another encoding) becomes U+FFFD.
void clean(std::string& text) {
  std::string readable;
  readable.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = sequenceLength(text, at);
    if (length == 0) {
      readable += "\uFFFD";
      ++at;
    } else {
      readable.append(text, at, length);
      at += length;
    }
  }
  text = std::move(readable);
}

void clean(StepCurve& curve) {
  clean(curve.label);
  std::size_t count = std::min(curve.time.size(), curve.survival.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (!finite(curve.time[i]) || !finite(curve.survival[i])) count = i;
  }
  curve.time.resize(count);
  curve.survival.resize(count);
}

void clean(std::optional<float>& value) {
  if (value && !finite(*value)) value.reset();
}

void clean(std::optional<Interval>& interval) {
  if (interval && !(finite(interval->lower) && finite(interval->upper))) interval.reset();
}

QueryPage cleaned(QueryPage page) {
  for (std::string* text : {&page.title, &page.subtitle, &page.note, &page.timeLabel}) clean(*text);
  clean(page.group1);
  clean(page.group2);
  clean(page.time1);
  clean(page.time2);
  if (!page.statistic) return page;
  StatisticProfile& statistic = *page.statistic;
  std::vector<float> delta;
  std::vector<float> value;
  const std::size_t count = std::min(statistic.delta.size(), statistic.value.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (!finite(statistic.delta[i])) continue;
    delta.push_back(statistic.delta[i]);
    value.push_back(std::isnan(statistic.value[i]) ? std::numeric_limits<float>::infinity()
                                                   : statistic.value[i]);
  }
  statistic.delta = std::move(delta);
  statistic.value = std::move(value);
  if (!finite(statistic.gridLow) || !finite(statistic.gridHigh)) {
    statistic.gridLow = statistic.delta.empty() ? 0.0f : statistic.delta.front();
    statistic.gridHigh = statistic.delta.empty() ? 1.0f : statistic.delta.back();
  }
  clean(statistic.ci95);
  clean(statistic.ci90);
  return page;
}

SummaryPage cleaned(SummaryPage page) {
  for (std::string* text :
       {&page.title, &page.subtitle, &page.note, &page.timeLabel, &page.group1, &page.group2}) {
    clean(*text);
  }
  std::vector<SummaryPoint> kept;
  for (SummaryPoint& point : page.points) {
    if (!finite(point.p) || !finite(point.difference)) continue;
    clean(point.ci95);
    clean(point.ci90);
    kept.push_back(point);
  }
  page.points = std::move(kept);
  return page;
}

struct PageDrawer {
  cairo_t* cr;
  void operator()(const QueryPage& page) const { drawQueryPage(cr, page); }
  void operator()(const SummaryPage& page) const { drawSummaryPage(cr, page); }
};

}  // namespace

Page drawnPage(const Page& page) {
  if (const auto* query = std::get_if<QueryPage>(&page)) return cleaned(*query);
  return cleaned(std::get<SummaryPage>(page));
}

void drawPage(cairo_t* cr, const Page& page) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_rectangle(cr, 0.0, 0.0, kPageWidth, kPageHeight);
  cairo_fill(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  std::visit(PageDrawer{cr}, drawnPage(page));
  cairo_restore(cr);
}

}  // namespace pctdiff::plot
