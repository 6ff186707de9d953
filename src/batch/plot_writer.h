#pragma once

#include <string>
#include <vector>

#include "batch/analysis_result.h"
#include "plot/plot_pages.h"

namespace pctdiff::batch {

// The pages of the plot of a run: one page per query in output order,
// then one summary page (the difference across levels) for every profile
// that has a difference at three or more levels. The pages take the group
// labels, the time column's name and the profile names from `result`;
// plot::writePlots draws them into files.
std::vector<plot::Page> analysisPlotPages(const AnalysisResult& result);

}  // namespace pctdiff::batch
