#pragma once

#include <cairo.h>

#include "plot/drawn_page.h"
#include "plot/page_layout.h"
#include "plot/plot_pages.h"

namespace pctdiff::plot {

// The family of every text on a page (Debian's fonts-dejavu-core).
inline constexpr const char* kFontFamily = "DejaVu Sans";

// The line written under the statistic panel.
inline constexpr const char* kStatisticExplanation =
    "W: the smallest test statistic at a candidate difference; a difference is accepted where W "
    "is at or below the line";

// The line written at the foot of an RMST page.
inline constexpr const char* kRmstExplanation =
    "RMST: the area under a curve from 0 to \u03c4; the difference of two is the area where group "
    "1's curve lies above less the area where group 2's does";

// Draws drawnPage(page) on `cr`, whose user space must map the canvas onto
// the surface, over a white background, in the places of queryLayout or
// summaryLayout or rmstLayout. Leaves the state of `cr` as it found it; faults of cairo
// are left in the status of `cr`.
void drawPage(cairo_t* cr, const Page& page);

}  // namespace pctdiff::plot
