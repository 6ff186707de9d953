#pragma once

// A page drawn on an image, or an image read from a PNG file, read pixel
// by pixel, and the checks of what the drawing put where.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "plot/page_drawing.h"
#include "plot/page_layout.h"

namespace pctdiff::plot {

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
};

class RenderedImage {
 public:
  // The page drawn by drawPage on an image of the canvas's size.
  explicit RenderedImage(const Page& page)
      : surface_(cairo_image_surface_create(
            CAIRO_FORMAT_RGB24, static_cast<int>(kPageWidth), static_cast<int>(kPageHeight))) {
    cairo_t* cr = cairo_create(surface_);
    drawPage(cr, page);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
  }
  // An image from a PNG file (as a viewer rendered a page).
  explicit RenderedImage(const std::string& png)
      : surface_(cairo_image_surface_create_from_png(png.c_str())) {}
  RenderedImage(const RenderedImage&) = delete;
  RenderedImage& operator=(const RenderedImage&) = delete;
  ~RenderedImage() { cairo_surface_destroy(surface_); }

  // Whether the image has the canvas's size.
  bool ofCanvasSize() const {
    return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS &&
           cairo_image_surface_get_width(surface_) == static_cast<int>(kPageWidth) &&
           cairo_image_surface_get_height(surface_) == static_cast<int>(kPageHeight);
  }

  // The pixel that holds the canvas point (x, y).
  Rgb at(double x, double y) const {
    const int column = static_cast<int>(std::floor(x));
    const int row = static_cast<int>(std::floor(y));
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    std::uint32_t pixel = 0;
    const cairo_format_t format = cairo_image_surface_get_format(surface_);
    const int bytes = format == CAIRO_FORMAT_RGB24 || format == CAIRO_FORMAT_ARGB32 ? 4 : 0;
    if (bytes == 0 || column < 0 || row < 0 || column >= cairo_image_surface_get_width(surface_) ||
        row >= cairo_image_surface_get_height(surface_)) {
      return {};
    }
    pixel = *reinterpret_cast<const std::uint32_t*>(data + row * stride + column * bytes);
    return {static_cast<int>((pixel >> 16) & 0xFF),
            static_cast<int>((pixel >> 8) & 0xFF),
            static_cast<int>(pixel & 0xFF)};
  }

 private:
  cairo_surface_t* surface_;
};

// The colours of the drawing, told apart by their dominant channel: the
// light fills are at least this far from grey.
inline constexpr int kTint = 12;
inline bool bluish(Rgb c) {
  return c.blue - c.red >= kTint;
}
inline bool orangeish(Rgb c) {
  return c.red - c.blue >= kTint && c.green - c.blue >= kTint;
}
inline bool greenish(Rgb c) {
  return c.green - c.red >= kTint && c.green - c.blue >= kTint;
}
// Group 1's line itself, not its light band.
inline bool darkBlue(Rgb c) {
  return c.blue - c.red >= 60;
}

// Checks that in the pixel column at `time` the tinted pixels of the curve
// panel are exactly those between the band's limits: every pixel more than
// 1.5 units inside them is tinted, none more than 1.5 units outside is.
inline ::testing::AssertionResult bandBetweenLimits(const RenderedImage& image,
                                                    const PanelFrame& panel,
                                                    double time,
                                                    double lower,
                                                    double upper,
                                                    const std::function<bool(Rgb)>& tinted) {
  const double x = panel.px(time);
  const double top = panel.py(upper);
  const double bottom = panel.py(lower);
  int inside = 0;
  for (double y = panel.top + 2.5; y < panel.bottom - 2; y += 1.0) {
    const bool isTinted = tinted(image.at(x, y));
    if (y > top + 1.5 && y < bottom - 1.5) {
      if (!isTinted) return ::testing::AssertionFailure() << "untinted inside the band at y " << y;
      ++inside;
    }
    if ((y < top - 1.5 || y > bottom + 1.5) && isTinted) {
      return ::testing::AssertionFailure()
             << "tinted outside the band [" << top << ", " << bottom << "] at y " << y;
    }
  }
  if (inside < 3) return ::testing::AssertionFailure() << "a band too thin to check";
  return ::testing::AssertionSuccess();
}

}  // namespace pctdiff::plot
