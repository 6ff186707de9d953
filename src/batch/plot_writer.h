#pragma once

#include <string>
#include <vector>

#include "batch/analysis_result.h"
#include "plot/plot_pages.h"

namespace pctdiff::batch {

// What a plot draws besides the curves, the statistic and the summaries.
struct PlotChoices {
  bool bands = true;  // the curves' pointwise 95 % bands (--plot-bands)
};

// The pages of a run's plot: one page per query in output order, then one
// summary page (the difference across levels) for every profile that has
// a difference at three or more levels, in the order of the profiles.
// Profiles are told apart by their position, so a profile given twice gets
// its own summary; the titles then add its position to its name. The pages
// take the group labels, the time column's name and the profile names from
// `result`, and are drawn from its adjusted study and curve form.
std::vector<plot::Page> analysisPages(const AnalysisResult& result, const PlotChoices& choices);

// Draws analysisPages(result, choices) into PATH (.png, .svg or .pdf). A
// PDF's title names the data file and the groups, and its creator is
// plotCreator(). Returns the files written, in page order. Throws
// plot::PlotError, with nothing left on disk, when a file cannot be
// written.
std::vector<std::string> writeAnalysisPlots(const AnalysisResult& result,
                                            const std::string& path,
                                            const PlotChoices& choices);

// The creator a PDF names: "pctdiff" and the version of this build.
std::string plotCreator();

}  // namespace pctdiff::batch
