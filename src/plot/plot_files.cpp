#include "plot/plot_files.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "plot/axis_ticks.h"
#include "plot/drawn_page.h"
#include "plot/page_drawing.h"

namespace pctdiff::plot {

namespace {

static_assert(kPngWidth == static_cast<int>(kPageWidth) &&
                  kPngHeight == static_cast<int>(kPageHeight),
              "a PNG pixel is one unit of the page canvas");

enum class Format { kPng, kSvg, kPdf };

std::optional<Format> formatOf(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
  if (extension == ".png") return Format::kPng;
  if (extension == ".svg") return Format::kSvg;
  if (extension == ".pdf") return Format::kPdf;
  return std::nullopt;
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// A file being written under a temporary name in the folder of its final
// name. Unless committed, it is removed when the object goes.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& finalPath) : finalPath_(finalPath) {
    const std::filesystem::path folder = folderOf(finalPath);
    // The name does not grow with the final name, so that it stays within
    // the length a folder allows; the process's counter keeps the files of
    // one plot apart, and O_EXCL those of other processes.
    static std::atomic<unsigned long> counter{0};
    for (int attempt = 0;; ++attempt) {
      path_ = folder / (".pctdiff-plot-" + std::to_string(::getpid()) + "-" +
                        std::to_string(counter++) + ".tmp");
      const int descriptor = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (descriptor >= 0) {
        file_ = ::fdopen(descriptor, "wb");
        if (file_ == nullptr) {
          ::close(descriptor);
          ::unlink(path_.c_str());
          throw PlotError("cannot write the plot " + quoted(finalPath.string()));
        }
        return;
      }
      if (errno != EEXIST || attempt > 1000) {
        throw PlotError("cannot write the plot " + quoted(finalPath.string()) + ": " +
                        std::strerror(errno));
      }
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (file_ != nullptr) std::fclose(file_);
    if (!committed_) ::unlink(path_.c_str());
  }

  // The write callback of cairo's stream surfaces.
  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<TemporaryFile*>(closure);
    if (std::fwrite(data, 1, length, self->file_) != length) {
      self->failed_ = true;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }

  // Closes the file; throws when anything written did not reach it.
  void close() {
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (failed_ || !closed) throw PlotError("cannot write the plot " + quoted(finalPath_.string()));
  }

  // Renames the closed file to its final name.
  void commit() {
    std::error_code error;
    std::filesystem::rename(path_, finalPath_, error);
    if (error) {
      throw PlotError("cannot write the plot " + quoted(finalPath_.string()) + ": " +
                      error.message());
    }
    committed_ = true;
  }

  const std::filesystem::path& finalPath() const { return finalPath_; }

 private:
  std::filesystem::path finalPath_;
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  bool committed_ = false;
};

void check(cairo_status_t status, const TemporaryFile& file) {
  if (status != CAIRO_STATUS_SUCCESS) {
    throw PlotError("cannot write the plot " + quoted(file.finalPath().string()) + ": " +
                    cairo_status_to_string(status));
  }
}

// Draws the pages onto a surface of any kind, one page after another, and
// finishes the surface.
void drawOnto(cairo_surface_t* surface,
              const std::vector<const Page*>& pages,
              double scale,
              TemporaryFile& file) {
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  for (const Page* page : pages) {
    drawPage(cr, *page);
    cairo_show_page(cr);
  }
  const cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t finished = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  check(drawn, file);
  check(finished, file);
}

void writePng(const Page& page, TemporaryFile& file) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPngWidth, kPngHeight);
  cairo_t* cr = cairo_create(surface);
  drawPage(cr, page);
  const cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  const cairo_status_t written =
      drawn == CAIRO_STATUS_SUCCESS
          ? cairo_surface_write_to_png_stream(surface, TemporaryFile::write, &file)
          : drawn;
  cairo_surface_destroy(surface);
  check(written, file);
}

void writeVector(Format format,
                 const std::vector<const Page*>& pages,
                 const PlotDocument& document,
                 TemporaryFile& file) {
  cairo_surface_t* surface =
      format == Format::kPdf
          ? cairo_pdf_surface_create_for_stream(
                TemporaryFile::write, &file, kVectorPageWidth, kVectorPageHeight)
          : cairo_svg_surface_create_for_stream(
                TemporaryFile::write, &file, kVectorPageWidth, kVectorPageHeight);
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
  drawOnto(surface, pages, kVectorPageWidth / kPageWidth, file);
}

}  // namespace

std::optional<std::string> plotPathError(const std::string& path) {
  const std::string where = "plot path " + quoted(path) + ": ";
  if (path.empty()) return std::string("plot path is empty");
  const std::filesystem::path target(path);
  if (!formatOf(target)) {
    const std::string extension = target.extension().string();
    return where + (extension.empty() ? "no extension" : "unknown extension " + quoted(extension)) +
           " (use .png, .svg or .pdf)";
  }
  const std::filesystem::path folder = folderOf(target);
  std::error_code error;
  if (!std::filesystem::exists(folder, error))
    return where + "the folder " + quoted(folder.string()) + " does not exist";
  if (!std::filesystem::is_directory(folder, error))
    return where + quoted(folder.string()) + " is not a folder";
  if (std::filesystem::is_directory(target, error)) return where + "it is a folder";
  // Writing is tried rather than predicted from permission bits, which do
  // not tell the whole story (read-only file systems, the super-user).
  try {
    const TemporaryFile probe(target);
  } catch (const PlotError&) {
    return where + "cannot create a file in the folder " + quoted(folder.string());
  }
  return std::nullopt;
}

std::vector<std::string> plotFileNames(const std::string& path, std::size_t pageCount) {
  const std::filesystem::path target(path);
  if (formatOf(target) == Format::kPdf || pageCount <= 1) return {path};
  std::vector<std::string> names;
  names.reserve(pageCount);
  for (std::size_t page = 1; page <= pageCount; ++page) {
    std::filesystem::path name = target;
    name.replace_filename(target.stem().string() + "-" + std::to_string(page) +
                          target.extension().string());
    names.push_back(name.string());
  }
  return names;
}

std::vector<std::string> writePlots(const std::vector<Page>& pages,
                                    const std::string& path,
                                    const PlotDocument& document) {
  if (const std::optional<std::string> error = plotPathError(path)) throw PlotError(*error);
  if (pages.empty()) throw PlotError("plot path " + quoted(path) + ": there are no pages to draw");
  const Format format = *formatOf(path);
  std::vector<std::string> names = plotFileNames(path, pages.size());

  std::vector<std::unique_ptr<TemporaryFile>> files;
  files.reserve(names.size());
  if (format == Format::kPdf) {
    std::vector<const Page*> all;
    all.reserve(pages.size());
    for (const Page& page : pages) all.push_back(&page);
    files.push_back(std::make_unique<TemporaryFile>(names.front()));
    writeVector(format, all, document, *files.back());
    files.back()->close();
  } else {
    for (std::size_t i = 0; i < pages.size(); ++i) {
      files.push_back(std::make_unique<TemporaryFile>(names[i]));
      if (format == Format::kPng) {
        writePng(pages[i], *files.back());
      } else {
        writeVector(format, {&pages[i]}, document, *files.back());
      }
      files.back()->close();
    }
  }

  std::size_t renamed = 0;
  try {
    for (; renamed < files.size(); ++renamed) files[renamed]->commit();
  } catch (const PlotError&) {
    for (std::size_t i = 0; i < renamed; ++i) ::unlink(names[i].c_str());
    throw;
  }
  return names;
}

}  // namespace pctdiff::plot
