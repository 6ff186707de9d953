#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/plot_writer.h"
#include "plot/plot_files.h"
#include "plot/plot_pages.h"

namespace pctdiff::batch {

// The texts of the options that say how a plot looks, as the command line
// (--plot-size, --plot-dpi, --group-names, --plot-ylim, --plot-censor-marks,
// --plot-panels) and the R package's plot() take them, each read once into
// PlotChoices. Every reader returns what is wrong with the text, with the
// text quoted and without the option's name (the caller puts it in front),
// or nothing when it sets the field.

// "WxH" in inches, such as "3.5x3" (an "X" or a blank around the x also
// read), each side within plot::pageFormatError's bounds.
std::optional<std::string> plotSizeProblem(const std::string& text, plot::PageFormat& format);

// The pixels per inch of a PNG page, a number within those bounds; the
// size it gives a page of `format` is checked too.
std::optional<std::string> plotDpiProblem(const std::string& text, plot::PageFormat& format);

// "LABEL=NAME[,LABEL=NAME]": a display name for one or both groups, by
// their labels in the data. A label given twice, an empty label or name,
// and an item without "=" are refused. Whether each label names a group is
// checked once the study is read (groupNamesProblem).
std::optional<std::string> groupNamesTextProblem(
    const std::string& text, std::vector<std::pair<std::string, std::string>>& names);

// Whether every label of `names` is one of the study's two group labels,
// and the groups are not both shown by one name.
std::optional<std::string> groupNamesProblem(
    const std::vector<std::pair<std::string, std::string>>& names,
    const std::string& label1,
    const std::string& label2);

// "LOW,HIGH", the survival axis's range: two numbers, LOW < HIGH, with
// LOW >= kLowestSurvivalAxis and HIGH <= kHighestSurvivalAxis (room around
// the probabilities' [0, 1] for a margin).
std::optional<std::string> survivalAxisProblem(const std::string& text, plot::Interval& axis);
inline constexpr double kLowestSurvivalAxis = -0.5;
inline constexpr double kHighestSurvivalAxis = 1.5;

}  // namespace pctdiff::batch
