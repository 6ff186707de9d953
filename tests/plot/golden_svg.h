#pragma once

// A page drawn to SVG as its golden file in tests/data/golden holds it:
// cairo writes the same SVG for the same drawing, so the file holds every
// line, point, fill and text placed on the page; the outlines of the
// glyphs, which are the font's and not the drawing's, are left out.

#include <cairo-svg.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "plot/page_drawing.h"
#include "plot/page_layout.h"

namespace pctdiff::plot {

inline cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// `svg` with each run of glyphs (one text) on one line: the first glyph
// with its place, the others by name only, since their places follow from
// the font's advances.
inline std::string textRunsJoined(const std::string& svg) {
  static const std::regex glyph(
      R"re(^  <use xlink:href="#(glyph[0-9]+-[0-9]+)" x="[^"]*" y="[^"]*"/>$)re");
  std::istringstream in(svg);
  std::string joined;
  std::string line;
  bool inRun = false;
  while (std::getline(in, line)) {
    std::smatch match;
    const bool isGlyph = std::regex_match(line, match, glyph);
    if (isGlyph && inRun) {
      joined.pop_back();
      joined += " " + match[1].str() + "\n";
      continue;
    }
    inRun = isGlyph;
    joined += line + "\n";
  }
  return joined;
}

// The page drawn on an SVG surface of the canvas's size, with the glyphs'
// outlines left out (their definitions are kept, empty, with their names),
// each text on one line (textRunsJoined), and the surface's number, which
// counts the surfaces made before, taken away.
inline std::string drawnSvg(const Page& page) {
  std::string svg;
  cairo_surface_t* surface =
      cairo_svg_surface_create_for_stream(appendTo, &svg, kPageWidth, kPageHeight);
  cairo_t* cr = cairo_create(surface);
  drawPage(cr, page);
  EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  static const std::regex outline(
      R"((<symbol overflow="visible" id="glyph[^"]*">)[\s\S]*?(</symbol>))");
  static const std::regex surfaceNumber(R"(surface[0-9]+)");
  return textRunsJoined(
      std::regex_replace(std::regex_replace(svg, outline, "$1$2"), surfaceNumber, "surface"));
}

}  // namespace pctdiff::plot
