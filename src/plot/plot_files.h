#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "plot/plot_pages.h"

namespace pctdiff::plot {

// A plot that could not be written. Nothing of it is left on disk.
class PlotError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The checks that a plot path can be written, made before any work: the
// path is not empty, its extension names a format (.png, .svg or .pdf, in
// any letter case), and files::replacementProblem finds nothing (the path
// is not a folder, its folder exists and can take a new file, and so on).
// Returns the reason, naming the path, when a check fails, and nothing
// when all pass.
std::optional<std::string> plotPathError(const std::string& path);

// The files that `pageCount` pages (at least 1) go to: `path` itself for a
// PDF (every page in one file) and for a single PNG or SVG page; for
// several PNG or SVG pages the page number before the extension, as in
// curves-1.png, curves-2.png, ... The extension must be one that
// plotPathError accepts.
std::vector<std::string> plotFileNames(const std::string& path, std::size_t pageCount);

// The checks of every file that `pageCount` pages of a plot at `path` go
// to (plotFileNames), made before any work: plotPathError for `path`, then
// for each numbered page files::replacementProblem ("plot path \"P\": page
// 2, \"P-2\": it is a folder"), then no two pages naming one file
// (files::firstSameFiles: "plot path \"P\": pages 1 and 2, \"P-1\" and
// \"P-2\", are the same file", a link from one to the other). Returns the
// first reason found, or nothing when every check passes.
std::optional<std::string> plotPagesError(const std::string& path, std::size_t pageCount);

// What a plot file says about itself: its title and the program that made
// it. A PDF holds both in its document information (each byte of them that
// is not part of a well-formed UTF-8 sequence replaced by U+FFFD); PNG and
// SVG pages have no place for them. Empty texts are left out.
struct PlotDocument {
  std::string title;
  std::string creator;
};

// The size of the pages of a plot: widthInches by heightInches, a PDF or
// SVG page that many points times 72, a PNG page that many pixels times
// `dpi` (rounded). The default is a page of kVectorPageWidth by
// kVectorPageHeight points and kPngWidth by kPngHeight pixels.
inline constexpr double kVectorPageWidth = 750.0;
inline constexpr double kVectorPageHeight = 562.5;
inline constexpr double kPointsPerInch = 72.0;
inline constexpr int kPngWidth = 1000;
inline constexpr int kPngHeight = 750;
struct PageFormat {
  double widthInches = kVectorPageWidth / kPointsPerInch;
  double heightInches = kVectorPageHeight / kPointsPerInch;
  double dpi = kPngWidth / (kVectorPageWidth / kPointsPerInch);
};
// The bounds of a page format: each side from kLeastPageInches to
// kMostPageInches, dpi from kLeastDpi to kMostDpi, and at most
// kMostPngPixels pixels on a PNG page (4 bytes each while it is drawn).
inline constexpr double kLeastPageInches = 2.0;
inline constexpr double kMostPageInches = 50.0;
inline constexpr double kLeastDpi = 36.0;
inline constexpr double kMostDpi = 2400.0;
inline constexpr double kMostPngPixels = 1.0e8;
// The reason `format` is out of those bounds, or nothing.
std::optional<std::string> pageFormatError(const PageFormat& format);
// The canvas of a page of `format` (canvasFor its size in points), which
// the pages drawn at that format are to be laid out on.
Canvas pageCanvas(const PageFormat& format);
// The pixels of a PNG page of `format`, width and height.
std::pair<int, int> pngPixels(const PageFormat& format);

// One page drawn on an image of `width` by `height` pixels, as a PNG page
// of that size is drawn: white under the canvas, which is scaled to fit.
// `argb` holds the pixels row by row from the top, each 0xAARRGGBB (alpha
// 0xFF). Throws PlotError when cairo cannot draw it (width and height are
// from 1 to cairo's largest image).
struct PagePixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};
PagePixels pagePixels(const Page& page, int width, int height);

// Draws `pages` (at least one) in the format of the extension of `path`
// into the files that plotFileNames names, and returns those names in
// page order, each page of `format` (which must pass pageFormatError): a
// page's canvas is scaled to fill it (by the smaller ratio when the
// canvas's proportions differ). Each file replaces what its name names by the rules of
// files::ReplacementFile (a link followed, a FIFO or device written
// through, a regular file renamed over once complete), and every file is
// drawn and closed before any is put in place, so that a reader never sees
// a partial file and a failure while drawing or writing leaves every file
// that would be renamed over as it was. Throws PlotError when the path fails plotPathError or a
// file cannot be written.
std::vector<std::string> writePlots(const std::vector<Page>& pages,
                                    const std::string& path,
                                    const PlotDocument& document = {},
                                    const PageFormat& format = {});

}  // namespace pctdiff::plot
