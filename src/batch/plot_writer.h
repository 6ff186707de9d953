#pragma once

#include <string>
#include <vector>

#include "batch/analysis_result.h"

namespace pctdiff::batch {

// Draws the plot of a run into PATH (.png, .svg or .pdf): one page per
// query in output order, then one summary page (the difference across
// levels) for every profile that has a difference at three or more levels.
// The pages take the group labels, the time column's name and the profile
// names from `result`. Returns the files written, in page order. Throws
// plot::PlotError, with nothing left on disk, when a file cannot be written.
std::vector<std::string> writeAnalysisPlots(const AnalysisResult& result, const std::string& path);

}  // namespace pctdiff::batch
