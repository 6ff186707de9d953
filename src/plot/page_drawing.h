#pragma once

#include <cairo.h>

#include "plot/drawn_page.h"
#include "plot/page_layout.h"
#include "plot/plot_pages.h"

namespace pctdiff::plot {

// Draws drawnPage(page) on `cr`, whose user space must map the page's
// canvas onto the surface, over a white background, in the places of
// queryLayout or summaryPageLayout or rmstLayout. Censoring marks are
// thinned: a mark less than kCensorMarkSpacing canvas units along the time axis from the
// last one drawn on its curve, at about the same height, is left out. Leaves the state of `cr` as
// it found it; faults of cairo are left in the status of `cr`.
void drawPage(cairo_t* cr, const Page& page);

}  // namespace pctdiff::plot
