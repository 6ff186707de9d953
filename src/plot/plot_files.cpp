/*
 * Turns laid-out pages into PNG, SVG or PDF files, or into pixels in memory, by drawing them
 * through cairo. writePlots first runs the path, format and page-name checks, which return their
 * reason as text, and throws that reason as a PlotError. Each output file is then a PlotFile whose
 * write callback receives the bytes that cairo produces while a surface is drawn, finished or
 * encoded. Cairo reports failures as status codes, which check turns into PlotError once the cairo
 * objects are released. A PlotFile goes through drawing, close and commit in that order, and
 * commits start only after the last file is closed.
 */
#include "plot/plot_files.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>

#include "files/file_replacement.h"
#include "plot/axis_ticks.h"
#include "plot/drawn_page.h"
#include "plot/page_drawing.h"
#include "plot/page_layout.h"
#include "text/message_text.h"

namespace pctdiff::plot {

namespace {

static_assert(kPngWidth == static_cast<int>(kPageWidth) &&
                  kPngHeight == static_cast<int>(kPageHeight),
              "a pixel of a default PNG is one unit of the default canvas");

// Every alternative of Page must have a `canvas` member, or this generic visitor does not compile;
// QueryPage and RmstPage get theirs from CurvesPage.
Canvas canvasOf(const Page& page) {
  return std::visit([](const auto& drawn) { return drawn.canvas; }, page);
}

// The scale that fits a page's canvas onto a surface of width by height.
double fitted(const Page& page, double width, double height) {
  const Canvas canvas = canvasOf(page);
  // The smaller ratio keeps the proportions and the whole canvas visible. A 1000 by 750 canvas on
  // 800 by 800 pixels gives min(0.8, 1.067) = 0.8, so it covers 800 by 600 from the top left
  // corner and 200 rows stay free below it.
  return std::min(width / canvas.width, height / canvas.height);
}

enum class Format { kPng, kSvg, kPdf };

std::optional<Format> formatOf(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  // The parameter is unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for a byte outside ASCII.
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
  if (extension == ".png") return Format::kPng;
  if (extension == ".svg") return Format::kSvg;
  if (extension == ".pdf") return Format::kPdf;
  return std::nullopt;
}

// A plot file being written by the rules of files::ReplacementFile, with
// the write callback of cairo's stream surfaces.
class PlotFile {
 public:
  explicit PlotFile(const std::string& finalPath) : file_(opened(finalPath)) {}

  // Static, as cairo takes a plain C function, so the object comes back through `closure`. The
  // PlotFile must therefore stay at one address until its surface is finished. A failure is
  // returned as a status, which cairo keeps for check to find.
  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<PlotFile*>(closure);
    return self->file_.write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
  }

  // Closes the file; throws when anything written did not reach it.
  void close() {
    guarded([this] { file_.finish(); });
  }
  // Puts the closed file in place of its path.
  void commit() {
    guarded([this] { file_.commit(); });
  }

  const std::string& finalPath() const { return file_.path(); }

 private:
  // Static because it runs in the constructor's initializer, before file_ exists; there it turns a
  // FileError on opening into a PlotError, as guarded does for the later steps.
  static files::ReplacementFile opened(const std::string& path) {
    try {
      return files::ReplacementFile(path);
    } catch (const files::FileError& error) {
      throw PlotError(error.what());
    }
  }
  template <class Step>
  static void guarded(Step step) {
    try {
      step();
    } catch (const files::FileError& error) {
      throw PlotError(error.what());
    }
  }

  files::ReplacementFile file_;
};

void check(cairo_status_t status, PlotFile& file) {
  // A failed write is reported with the file's own reason.
  if (status == CAIRO_STATUS_WRITE_ERROR) file.close();
  // A write error gets this far only when close did not throw, and is then reported in cairo's
  // words.
  if (status != CAIRO_STATUS_SUCCESS) {
    throw PlotError("cannot write " + text::quoted(file.finalPath()) + ": " +
                    cairo_status_to_string(status));
  }
}

// Draws the pages onto a surface of any kind, one page after another, and
// finishes the surface.
void drawOnto(cairo_surface_t* surface,
              const std::vector<const Page*>& pages,
              double width,
              double height,
              PlotFile& file) {
  cairo_t* cr = cairo_create(surface);
  for (const Page* page : pages) {
    const double scale = fitted(*page, width, height);
    // The save and restore undo each page's scale. Without them the scales would multiply: 0.75
    // for the first page, 0.5625 for the second.
    cairo_save(cr);
    cairo_scale(cr, scale, scale);
    drawPage(cr, *page);
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  // The status has to be read before the context is destroyed. If the surface could not be
  // created, cairo_create still returns a context, one already in that error state, so the failure
  // shows up here too.
  const cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  // Finishing sends the remaining output through PlotFile::write, so some write errors appear only
  // in the surface status read after it. Both cairo objects are released before check can throw.
  cairo_surface_finish(surface);
  const cairo_status_t finished = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  check(drawn, file);
  check(finished, file);
}

// A page drawn on a new image surface of width by height pixels, white
// under its canvas; the caller destroys the surface.
cairo_surface_t* drawnImage(const Page& page, int width, int height, cairo_status_t& drawn) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  // A white page first, where a canvas of other proportions leaves room.
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_paint(cr);
  const double scale = fitted(page, width, height);
  cairo_scale(cr, scale, scale);
  drawPage(cr, page);
  drawn = cairo_status(cr);
  cairo_destroy(cr);
  return surface;
}

void writePng(const Page& page, const PageFormat& format, PlotFile& file) {
  const auto [width, height] = pngPixels(format);
  cairo_status_t drawn = CAIRO_STATUS_SUCCESS;
  cairo_surface_t* surface = drawnImage(page, width, height, drawn);
  // After a failed drawing nothing is encoded and the drawing's status stands in for the write's,
  // so one check covers both.
  const cairo_status_t written =
      drawn == CAIRO_STATUS_SUCCESS
          ? cairo_surface_write_to_png_stream(surface, PlotFile::write, &file)
          : drawn;
  cairo_surface_destroy(surface);
  check(written, file);
}

void writeVector(Format format,
                 const std::vector<const Page*>& pages,
                 const PlotDocument& document,
                 const PageFormat& size,
                 PlotFile& file) {
  // Vector surfaces are sized in points and dpi plays no part: the default page is 750 by 562.5
  // points, which draws a 1000 by 750 canvas at scale 0.75.
  const double width = size.widthInches * kPointsPerInch;
  const double height = size.heightInches * kPointsPerInch;
  cairo_surface_t* surface =
      format == Format::kPdf
          ? cairo_pdf_surface_create_for_stream(PlotFile::write, &file, width, height)
          : cairo_svg_surface_create_for_stream(PlotFile::write, &file, width, height);
  if (format == Format::kPdf) {
    if (!document.title.empty()) {
      cairo_pdf_surface_set_metadata(
          surface, CAIRO_PDF_METADATA_TITLE, readableUtf8(document.title).c_str());
    }
    if (!document.creator.empty()) {
      cairo_pdf_surface_set_metadata(
          surface, CAIRO_PDF_METADATA_CREATOR, readableUtf8(document.creator).c_str());
    }
  }
  drawOnto(surface, pages, width, height, file);
}

// The checks of plotPagesError after plotPathError, for the files `names`
// of a plot at `path`.
std::optional<std::string> numberedPagesError(const std::string& path,
                                              const std::vector<std::string>& names) {
  // A single name needs no second look, since plotPathError has already examined it.
  if (names.size() == 1) return std::nullopt;  // the path itself
  const std::string where = "plot path " + text::quoted(path) + ": ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (std::optional<std::string> problem = files::replacementProblem(names[i])) {
      return where + "page " + std::to_string(i + 1) + ", " + text::quoted(names[i]) + ": " +
             *problem;
    }
  }
  if (const auto same = files::firstSameFiles(names)) {
    return where + "pages " + std::to_string(same->first + 1) + " and " +
           std::to_string(same->second + 1) + ", " + text::quoted(names[same->first]) + " and " +
           text::quoted(names[same->second]) + ", are the same file";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> plotPathError(const std::string& path) {
  if (path.empty()) return std::string("plot path is empty");
  const std::string where = "plot path " + text::quoted(path) + ": ";
  const std::filesystem::path target(path);
  if (!formatOf(target)) {
    // A name that is only a dot and letters, such as "plots/.png", has an empty extension in
    // std::filesystem and is reported as "no extension".
    const std::string extension = target.extension().string();
    return where +
           (extension.empty() ? "no extension" : "unknown extension " + text::quoted(extension)) +
           " (use .png, .svg or .pdf)";
  }
  if (std::optional<std::string> problem = files::replacementProblem(path)) {
    return where + *problem;
  }
  return std::nullopt;
}

std::vector<std::string> plotFileNames(const std::string& path, std::size_t pageCount) {
  const std::filesystem::path target(path);
  // A count of 0 also gives the path itself.
  if (formatOf(target) == Format::kPdf || pageCount <= 1) return {path};
  std::vector<std::string> names;
  names.reserve(pageCount);
  for (std::size_t page = 1; page <= pageCount; ++page) {
    std::filesystem::path name = target;
    // Only the last extension is split off and its letter case is kept: page 2 of "out/a.b.PNG"
    // becomes "out/a.b-2.PNG". Numbers are not padded with zeros.
    name.replace_filename(target.stem().string() + "-" + std::to_string(page) +
                          target.extension().string());
    names.push_back(name.string());
  }
  return names;
}

std::optional<std::string> plotPagesError(const std::string& path, std::size_t pageCount) {
  if (std::optional<std::string> error = plotPathError(path)) return error;
  return numberedPagesError(path, plotFileNames(path, pageCount));
}

PagePixels pagePixels(const Page& page, int width, int height) {
  cairo_status_t drawn = CAIRO_STATUS_SUCCESS;
  cairo_surface_t* surface = drawnImage(page, width, height, drawn);
  // Cairo requires a flush before the pixel memory is read directly, so that pending drawing has
  // reached it.
  cairo_surface_flush(surface);
  const cairo_status_t status =
      drawn == CAIRO_STATUS_SUCCESS ? cairo_surface_status(surface) : drawn;
  PagePixels pixels;
  if (status == CAIRO_STATUS_SUCCESS) {
    pixels.width = width;
    pixels.height = height;
    pixels.argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Rows are stepped by the stride, in bytes, because cairo may pad a row beyond 4 * width; the
    // copy in `argb` has no padding.
    for (int y = 0; y < height; ++y) {
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < width; ++x) {
        // RGB24 leaves the top byte of each pixel undefined, so it is set to 0xFF here.
        pixels.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)] = row[x] | 0xFF000000u;
      }
    }
  }
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw PlotError(std::string("cannot draw a page: ") + cairo_status_to_string(status));
  }
  return pixels;
}

std::optional<std::string> pageFormatError(const PageFormat& format) {
  // A NaN fails both comparisons and is thus refused like a value out of range.
  const auto within = [](double value, double least, double most) {
    return value >= least && value <= most;
  };
  if (!within(format.widthInches, kLeastPageInches, kMostPageInches) ||
      !within(format.heightInches, kLeastPageInches, kMostPageInches)) {
    return "each side of a page is from " + valueText(kLeastPageInches) + " to " +
           valueText(kMostPageInches) + " inches";
  }
  if (!within(format.dpi, kLeastDpi, kMostDpi)) {
    return "the resolution is from " + valueText(kLeastDpi) + " to " + valueText(kMostDpi) +
           " pixels per inch";
  }
  // The bounds on sides and dpi do not limit the product: 50 by 50 inches at 2400 dpi would be
  // 120000 * 120000 = 1.44e10 pixels. The default format gives 1000 * 750 = 750000. The kind of
  // file is not known here, so writePlots applies this limit to PDF and SVG pages as well.
  const double pixels = (format.widthInches * format.dpi) * (format.heightInches * format.dpi);
  if (pixels > kMostPngPixels) {
    return "a PNG page would have " + valueText(pixels) + " pixels, more than " +
           valueText(kMostPngPixels);
  }
  return std::nullopt;
}

// The canvas depends on the inches alone, so a page has the same layout at every dpi.
Canvas pageCanvas(const PageFormat& format) {
  return canvasFor(format.widthInches * kPointsPerInch, format.heightInches * kPointsPerInch);
}

// Rounded rather than truncated, because a product such as 10.41666... * 96 may fall just below
// 1000 and would lose a pixel.
std::pair<int, int> pngPixels(const PageFormat& format) {
  return {static_cast<int>(std::lround(format.widthInches * format.dpi)),
          static_cast<int>(std::lround(format.heightInches * format.dpi))};
}

std::vector<std::string> writePlots(const std::vector<Page>& pages,
                                    const std::string& path,
                                    const PlotDocument& document,
                                    const PageFormat& format) {
  if (const std::optional<std::string> error = plotPathError(path)) throw PlotError(*error);
  if (const std::optional<std::string> error = pageFormatError(format)) {
    throw PlotError("plot path " + text::quoted(path) + ": " + *error);
  }
  if (pages.empty())
    throw PlotError("plot path " + text::quoted(path) + ": there are no pages to draw");
  // The dereference relies on plotPathError having passed, which means that formatOf knows the
  // extension.
  const Format kind = *formatOf(path);
  std::vector<std::string> names = plotFileNames(path, pages.size());
  if (std::optional<std::string> error = numberedPagesError(path, names)) throw PlotError(*error);

  // Every file is drawn and closed before any is put in place, so that a
  // failure leaves every path as it was.
  std::vector<std::unique_ptr<PlotFile>> files;
  // Held by pointer so that each PlotFile keeps the address given to cairo, and kept in the vector
  // so that the closed files wait for their commit.
  files.reserve(names.size());
  if (kind == Format::kPdf) {
    std::vector<const Page*> all;
    all.reserve(pages.size());
    for (const Page& page : pages) all.push_back(&page);
    files.push_back(std::make_unique<PlotFile>(names.front()));
    writeVector(kind, all, document, format, *files.back());
    files.back()->close();
  } else {
    for (std::size_t i = 0; i < pages.size(); ++i) {
      files.push_back(std::make_unique<PlotFile>(names[i]));
      if (kind == Format::kPng) {
        writePng(pages[i], format, *files.back());
      } else {
        writeVector(kind, {&pages[i]}, document, format, *files.back());
      }
      // Closing here brings up a page's write errors before the next page is begun, while no path
      // has been replaced.
      files.back()->close();
    }
  }
  // Commits run in page order, and one that throws ends the loop with the pages before it already
  // in place.
  for (const std::unique_ptr<PlotFile>& file : files) file->commit();
  return names;
}

}  // namespace pctdiff::plot
