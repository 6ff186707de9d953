#include "plot/page_style.h"

#include <cairo.h>

#include <memory>

namespace pctdiff::plot {

namespace {

// A cairo context on a one-pixel image, only for measuring texts.
class Measure {
 public:
  // Unhinted metrics, as the vector surfaces measure: a raster page's
  // texts then differ from their places by a fraction of a pixel.
  Measure()
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1)), cr_(cairo_create(surface_)) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
  }
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;
  ~Measure() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  cairo_t* context() { return cr_; }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

}  // namespace

double textAdvance(const std::string& text, double size, bool bold) {
  thread_local Measure measure;
  cairo_t* cr = measure.context();
  cairo_select_font_face(cr,
                         kFontFamily,
                         CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  return extents.x_advance;
}

namespace {

// The bytes of the longest start of `word` (at least one character) that
// fits `width`, cut after a comma or "=" where one is, and never inside a
// UTF-8 sequence.
std::size_t fittingPrefix(const std::string& word, double size, bool bold, double width) {
  const auto isStart = [&](std::size_t i) {
    return i == word.size() || (static_cast<unsigned char>(word[i]) & 0xC0u) != 0x80u;
  };
  std::size_t fits = 0;
  std::size_t punctuation = 0;
  for (std::size_t end = 1; end <= word.size(); ++end) {
    if (!isStart(end)) continue;
    if (fits > 0 && textAdvance(word.substr(0, end), size, bold) > width) break;
    fits = end;
    if (word[end - 1] == ',' || word[end - 1] == '=') punctuation = end;
  }
  return punctuation > 0 && punctuation < word.size() ? punctuation : fits;
}

// `text` broken at single spaces into lines no wider than `width`, a word
// wider than that broken too.
std::vector<std::string> wordLines(const std::string& text, double size, bool bold, double width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    // The next word with the spaces before it.
    std::size_t start = at;
    while (start < text.size() && text[start] == ' ') ++start;
    if (start == text.size()) break;
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string spaces = text.substr(at, start - at);
    std::string word = text.substr(start, end - start);
    if (!line.empty() && textAdvance(line + spaces + word, size, bold) <= width) {
      line += spaces + word;
    } else {
      if (!line.empty()) lines.push_back(line);
      // A word wider than the line is broken where it fits.
      while (textAdvance(word, size, bold) > width) {
        const std::size_t cut = fittingPrefix(word, size, bold, width);
        lines.push_back(word.substr(0, cut));
        word.erase(0, cut);
      }
      line = word;
    }
    at = end;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<std::string> wrappedLines(const std::string& text,
                                      double size,
                                      bool bold,
                                      double width) {
  // Runs of two or more spaces part the fields of a line (as in "difference
  // 2.5     95 % interval [0.9, 4.1]"): lines break there first, and within
  // a field only when the field alone is too wide.
  std::vector<std::string> fields;
  std::vector<std::string> separators;
  std::size_t at = 0;
  for (;;) {
    const std::size_t run = text.find("  ", at);
    if (run == std::string::npos) {
      fields.push_back(text.substr(at));
      break;
    }
    fields.push_back(text.substr(at, run - at));
    const std::size_t next = text.find_first_not_of(' ', run);
    separators.push_back(
        text.substr(run, next == std::string::npos ? std::string::npos : next - run));
    if (next == std::string::npos) break;
    at = next;
  }
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].empty()) continue;
    const std::string joined = line.empty() ? fields[i] : line + separators[i - 1] + fields[i];
    if (textAdvance(joined, size, bold) <= width) {
      line = joined;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    line.clear();
    std::vector<std::string> parts = wordLines(fields[i], size, bold, width);
    if (parts.empty()) continue;
    line = parts.back();
    parts.pop_back();
    lines.insert(lines.end(), parts.begin(), parts.end());
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

double legendEntryWidth(const LegendEntry& entry) {
  return kLegendSwatch + kLegendGap + textAdvance(entry.text, kLabelSize, false) + kLegendSpacing;
}

std::vector<std::vector<LegendEntry>> legendRows(const std::vector<LegendEntry>& entries,
                                                 double width) {
  std::vector<std::vector<LegendEntry>> rows;
  double used = 0.0;
  for (const LegendEntry& entry : entries) {
    const double entryWidth = legendEntryWidth(entry);
    // The spacing after the row's last entry needs no room.
    if (rows.empty() || (!rows.back().empty() && used + entryWidth - kLegendSpacing > width)) {
      rows.emplace_back();
      used = 0.0;
    }
    rows.back().push_back(entry);
    used += entryWidth;
  }
  return rows;
}

}  // namespace pctdiff::plot
