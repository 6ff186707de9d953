#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/csv_reader.h"
#include "engine/analysis.h"

namespace pctdiff::batch {

// The words of the options' values and the typed values they stand for,
// one table per option. Every front end turns a word into its value here
// (`pctdiff analyse` for its options, the R package for its arguments),
// and every writer that names a value takes its word from here; no other
// code compares or spells these words.

// --covariates none: no covariates, each group's curve its own.
inline constexpr std::string_view kNoCovariatesWord = "none";

// The output formats of --format.
enum class OutputFormat { kText, kCsv, kJson };

// The curves' bands on the plots, --plot-bands.
enum class PlotBands { kPointwise, kNone };

// The curves' censoring marks on the plots, --plot-censor-marks.
enum class PlotCensorMarks { kTicks, kNone };

// The panels of a query's plot page, --plot-panels: the curves and the
// statistic, or the curves alone.
enum class PlotPanels { kAll, kCurves };

// --curve: exp, product.
std::optional<CurveForm> curveFormNamed(std::string_view word);
std::string_view curveFormWord(CurveForm form);
std::vector<std::string> curveFormWords();

// --interval: test, calibrated.
std::optional<IntervalMethod> intervalMethodNamed(std::string_view word);
std::string_view intervalMethodWord(IntervalMethod method);
std::vector<std::string> intervalMethodWords();

// The estimand of a profile as the outputs name it: conditional, marginal.
std::string_view estimandWord(Estimand estimand);

// --format: text, csv, json.
std::optional<OutputFormat> outputFormatNamed(std::string_view word);
std::vector<std::string> outputFormatWords();

// --plot-bands: pointwise, none.
std::optional<PlotBands> plotBandsNamed(std::string_view word);
std::vector<std::string> plotBandsWords();
std::optional<PlotCensorMarks> plotCensorMarksNamed(std::string_view word);
std::vector<std::string> plotCensorMarksWords();
std::optional<PlotPanels> plotPanelsNamed(std::string_view word);
std::vector<std::string> plotPanelsWords();

// --delimiter: comma, semicolon, tab, space.
std::optional<Delimiter> delimiterNamed(std::string_view word);
std::vector<std::string> delimiterWords();

}  // namespace pctdiff::batch
