/*
 * Translates between option words and enum values through one constant table per option. The
 * public functions are thin wrappers that pass their table to one of three templates: word to
 * value, value to word, or the list of words. Reading and listing share a table, so a word offered
 * in a list is also one that is accepted. The tables are filled during static initialization and
 * not changed afterwards; code that runs earlier, such as another file's static initializer, could
 * find them empty.
 */
#include "batch/option_values.h"

#include <algorithm>
#include <utility>

namespace pctdiff::batch {

namespace {

// The views point at string literals, which live as long as the program, so words handed out from
// a table do not dangle.
template <class Value>
using WordTable = std::vector<std::pair<std::string_view, Value>>;

const WordTable<CurveForm> kCurveForms = {{"exp", CurveForm::kExponential},
                                          {"product", CurveForm::kProduct}};
const WordTable<IntervalMethod> kIntervalMethods = {{"test", IntervalMethod::kTest},
                                                    {"calibrated", IntervalMethod::kCalibrated}};
// Used only from value to word: no function here reads an estimand from text.
const WordTable<Estimand> kEstimands = {{"conditional", Estimand::kConditional},
                                        {"marginal", Estimand::kMarginal}};
const WordTable<OutputFormat> kOutputFormats = {
    {"text", OutputFormat::kText}, {"csv", OutputFormat::kCsv}, {"json", OutputFormat::kJson}};
const WordTable<PlotBands> kPlotBands = {{"pointwise", PlotBands::kPointwise},
                                         {"none", PlotBands::kNone}};
const WordTable<PlotCensorMarks> kPlotCensorMarks = {{"ticks", PlotCensorMarks::kTicks},
                                                     {"none", PlotCensorMarks::kNone}};
const WordTable<PlotPanels> kPlotPanels = {{"all", PlotPanels::kAll},
                                           {"curves", PlotPanels::kCurves}};
// The word is matched, not the character it names: "comma" gives kComma, while "," gives no value.
const WordTable<Delimiter> kDelimiters = {{"comma", Delimiter::kComma},
                                          {"semicolon", Delimiter::kSemicolon},
                                          {"tab", Delimiter::kTab},
                                          {"space", Delimiter::kSpace}};

// The one comparison of an option's word with the words of its table.
template <class Value>
std::optional<Value> valueNamed(const WordTable<Value>& table, std::string_view word) {
  // Exact and case-sensitive: "csv" finds kCsv, but "CSV" or "csv " reaches the end of the table
  // and gives nullopt.
  const auto found = std::find_if(
      table.begin(), table.end(), [word](const auto& entry) { return entry.first == word; });
  if (found == table.end()) return std::nullopt;
  return found->second;
}

// The reverse lookup, by a linear search on the second member. A value without a row gives an
// empty view rather than an error, so a new enumerator needs its row in the table; the compiler
// will not ask for it.
template <class Value>
std::string_view wordOf(const WordTable<Value>& table, Value value) {
  const auto found = std::find_if(
      table.begin(), table.end(), [value](const auto& entry) { return entry.second == value; });
  return found == table.end() ? std::string_view() : found->first;
}

// Copies the words in table order, so reordering the rows changes the order callers see: the
// formats come out as text, csv, json.
template <class Value>
std::vector<std::string> wordsOf(const WordTable<Value>& table) {
  std::vector<std::string> words;
  for (const auto& entry : table) words.emplace_back(entry.first);
  return words;
}

}  // namespace

std::optional<CurveForm> curveFormNamed(std::string_view word) {
  return valueNamed(kCurveForms, word);
}
std::string_view curveFormWord(CurveForm form) {
  return wordOf(kCurveForms, form);
}
std::vector<std::string> curveFormWords() {
  return wordsOf(kCurveForms);
}

std::optional<IntervalMethod> intervalMethodNamed(std::string_view word) {
  return valueNamed(kIntervalMethods, word);
}
std::string_view intervalMethodWord(IntervalMethod method) {
  return wordOf(kIntervalMethods, method);
}
std::vector<std::string> intervalMethodWords() {
  return wordsOf(kIntervalMethods);
}

std::string_view estimandWord(Estimand estimand) {
  return wordOf(kEstimands, estimand);
}

std::optional<OutputFormat> outputFormatNamed(std::string_view word) {
  return valueNamed(kOutputFormats, word);
}
std::vector<std::string> outputFormatWords() {
  return wordsOf(kOutputFormats);
}

std::optional<PlotBands> plotBandsNamed(std::string_view word) {
  return valueNamed(kPlotBands, word);
}
std::vector<std::string> plotBandsWords() {
  return wordsOf(kPlotBands);
}
std::optional<PlotCensorMarks> plotCensorMarksNamed(std::string_view word) {
  return valueNamed(kPlotCensorMarks, word);
}
std::vector<std::string> plotCensorMarksWords() {
  return wordsOf(kPlotCensorMarks);
}
std::optional<PlotPanels> plotPanelsNamed(std::string_view word) {
  return valueNamed(kPlotPanels, word);
}
std::vector<std::string> plotPanelsWords() {
  return wordsOf(kPlotPanels);
}

std::optional<Delimiter> delimiterNamed(std::string_view word) {
  return valueNamed(kDelimiters, word);
}
std::vector<std::string> delimiterWords() {
  return wordsOf(kDelimiters);
}

}  // namespace pctdiff::batch
