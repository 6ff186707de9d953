#pragma once

#include <cairo.h>

#include "plot/plot_pages.h"

namespace pctdiff::plot {

// The page is drawn on a canvas of kPageWidth by kPageHeight units, the
// pixels of a PNG; a vector surface scales it to its own size.
inline constexpr double kPageWidth = 1000.0;
inline constexpr double kPageHeight = 750.0;

// The family of every text on a page (Debian's fonts-dejavu-core).
inline constexpr const char* kFontFamily = "DejaVu Sans";

// The statistic's axis ends at this multiple of the 95% critical value, and
// says so in its label; higher values run off the top of the panel.
inline constexpr double kStatisticAxisCritMultiple = 3.0;

// The page as it is drawn: without the values that are not finite numbers,
// which have no place on it. A curve ends before its first step with such
// a time or value; a statistic sample with an undefined value (NaN) is a
// gap like an infinite one, and one at an undefined candidate is dropped; a
// percentile time or an interval with such a value is not drawn, nor is a
// summary point whose level or difference is one. A statistic whose grid
// range has an undefined end is drawn over the range of its candidates.
// The difference and the critical values, when not finite, are left out
// when drawn. In the texts, each byte that is not part of a well-formed
// UTF-8 sequence is replaced by U+FFFD, since cairo draws UTF-8 only.
Page drawnPage(const Page& page);

// Draws drawnPage(page) on `cr`, whose user space must map the canvas onto the
// surface, over a white background. Leaves the state of `cr` as it found
// it; faults of cairo are left in the status of `cr`.
void drawPage(cairo_t* cr, const Page& page);

}  // namespace pctdiff::plot
