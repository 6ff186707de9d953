#pragma once

#include <string>
#include <vector>

namespace pctdiff::plot {

// The colours and type sizes of every page, shared by the layout (which
// measures the texts) and the drawing. Sizes are in canvas units (see
// Canvas): kTickSize, the smallest, is what canvasFor keeps at
// kSmallestTextPoints or more on the page.

struct Colour {
  double red;
  double green;
  double blue;
};

inline constexpr Colour kInk{0.10, 0.10, 0.10};
inline constexpr Colour kGridLine{0.88, 0.88, 0.88};
inline constexpr Colour kGroup1{0.12, 0.40, 0.70};
inline constexpr Colour kGroup2{0.85, 0.40, 0.00};
inline constexpr Colour kReference{0.45, 0.45, 0.45};
inline constexpr Colour kBand95{0.55, 0.78, 0.55};
inline constexpr Colour kBand90{0.25, 0.58, 0.25};
inline constexpr Colour kDifference{0.78, 0.08, 0.08};
// The edges of a summary's simultaneous band over the levels.
inline constexpr Colour kSimultaneous{0.10, 0.25, 0.55};
inline constexpr Colour kNote{0.65, 0.10, 0.10};
inline constexpr double kBand95Alpha = 0.35;
inline constexpr double kBand90Alpha = 0.45;
// The curves' confidence bands: light enough that both curves show through
// where the bands overlap.
inline constexpr double kCurveBandAlpha = 0.18;
// The area between the curves on an RMST page.
inline constexpr double kRmstAreaAlpha = 0.30;

inline constexpr double kTitleSize = 19.0;
inline constexpr double kSubtitleSize = 14.0;
inline constexpr double kLabelSize = 13.0;
inline constexpr double kTickSize = 12.0;
// Half the height of a censoring mark.
inline constexpr double kCensorMark = 4.5;

// The family of every text on a page (Debian's fonts-dejavu-core).
inline constexpr const char* kFontFamily = "DejaVu Sans";

// The advance of `text` in kFontFamily at `size` canvas units, as the
// drawing writes it (measured with cairo on a scratch surface of the
// calling thread, so that layouts may be computed on several threads).
double textAdvance(const std::string& text, double size, bool bold);

// `text` broken at its spaces into lines no wider than `width` at `size`,
// each line without spaces at its ends; a word wider than `width` is
// broken after its last comma or "=" that fits, or after its last
// character that fits. Runs of two or more spaces part fields, which
// lines break between first. An empty text is no line.
std::vector<std::string> wrappedLines(const std::string& text,
                                      double size,
                                      bool bold,
                                      double width);

// One entry of a legend row: a swatch and its text.
struct LegendEntry {
  enum class Swatch { kLine, kDashedLine, kDottedLine, kBox, kLineOnBox, kTick, kDot, kRing };
  Swatch swatch;
  Colour colour;
  double alpha;
  std::string text;
};

// The width of a legend entry at kLabelSize: its swatch, the gap after
// it, its text and the spacing to the next entry.
double legendEntryWidth(const LegendEntry& entry);
inline constexpr double kLegendSwatch = 24.0;
inline constexpr double kLegendGap = 6.0;
inline constexpr double kLegendSpacing = 22.0;

// The entries in rows from left to right, each row as many entries as fit
// in `width` (at least one). No entries are no row.
std::vector<std::vector<LegendEntry>> legendRows(const std::vector<LegendEntry>& entries,
                                                 double width);

}  // namespace pctdiff::plot
