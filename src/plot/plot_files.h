#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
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

// Draws `pages` (at least one) in the format of the extension of `path`
// into the files that plotFileNames names, and returns those names in
// page order. A PNG page is kPngWidth by kPngHeight pixels; SVG and PDF
// pages keep its proportions at kVectorPageWidth by kVectorPageHeight
// points. Each file replaces what its name names by the rules of
// files::ReplacementFile (a link followed, a FIFO or device written
// through, a regular file renamed over once complete), and every file is
// drawn and closed before any is put in place, so that a reader never sees
// a partial file and a failure while drawing or writing leaves every file
// that would be renamed over as it was. Throws PlotError when the path fails plotPathError or a
// file cannot be written.
std::vector<std::string> writePlots(const std::vector<Page>& pages,
                                    const std::string& path,
                                    const PlotDocument& document = {});

inline constexpr int kPngWidth = 1000;
inline constexpr int kPngHeight = 750;
inline constexpr double kVectorPageWidth = 750.0;
inline constexpr double kVectorPageHeight = 562.5;

}  // namespace pctdiff::plot
