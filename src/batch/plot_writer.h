#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/analysis_result.h"
#include "plot/plot_files.h"
#include "plot/plot_pages.h"

namespace pctdiff::batch {

// What a plot draws besides the curves, the statistic and the summaries,
// and how its pages look.
struct PlotChoices {
  bool bands = true;  // the curves' pointwise 95 % bands (--plot-bands)
  // The threads that evaluate a marginal profile's curves, as
  // AnalysisRequest::threads (--threads): 0 for one per processor.
  int threads = 0;
  // The pages' size and PNG resolution (--plot-size, --plot-dpi).
  plot::PageFormat format{};
  // Display names of the groups by their labels in the data
  // (--group-names); a group without one is shown as its label, quoted.
  std::vector<std::pair<std::string, std::string>> groupNames{};
  // The time axis's label (--time-label); without it, the time column's
  // name.
  std::optional<std::string> timeLabel{};
  // The survival axis's range (--plot-ylim); without it, fitted.
  std::optional<plot::Interval> survivalAxis{};
  bool censorMarks = true;     // --plot-censor-marks ticks (or none)
  bool statisticPanel = true;  // --plot-panels all (or curves)
};

// How a group is shown on the pages: its display name in `choices`, or
// its label quoted.
std::string shownGroup(const PlotChoices& choices, const std::string& label);

// The pages of a run's plot: one page per query in output order, then one
// summary page (the difference across levels) for every profile that has
// a difference at three or more levels, in the order of the profiles,
// then one page per restricted mean (result.rmst: profiles outermost,
// horizons in the order asked) with the area between the curves shaded up
// to the horizon. Profiles are told apart by their position, so a profile
// given twice gets its own pages; the titles then add its position to its
// name. The pages take the group labels, the time column's name and the
// profile names from `result`, and are drawn from its adjusted study and
// curve form: a conditional profile's curves at the covariates of its
// queries (an RMST page of a conditional profile without a query is left
// out), a marginal profile's (one whose target in result.targets has rows)
// averaged over its target, each profile's curves computed once for all
// its pages. plot::writePlots draws them into files.
std::vector<plot::Page> analysisPlotPages(const AnalysisReport& result, const PlotChoices& choices);

// The most pages analysisPlotPages can draw for `profiles` profiles each
// answered at `levels` levels and `horizons` RMST horizons, known before
// any work: a page per query and per horizon, and a summary per profile
// when there are kSummaryMinimumLevels levels or more (drawn only when
// that many have a difference, which the fit decides).
std::size_t mostPlotPages(std::size_t profiles, std::size_t levels, std::size_t horizons);

// What the plot file of a run says about itself: the data file and the
// groups as its title ("study.csv: \"1\" - \"0\""), pctdiff and the version
// of this build as its creator.
plot::PlotDocument plotDocument(const AnalysisReport& result);

}  // namespace pctdiff::batch
