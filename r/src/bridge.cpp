#include "bridge.h"

#include <Rcpp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "batch/analysis_result.h"
#include "batch/batch_error.h"
#include "batch/column_run.h"
#include "batch/curve_table.h"
#include "batch/option_values.h"
#include "batch/plot_options.h"
#include "batch/plot_writer.h"
#include "batch/profiles.h"
#include "batch/run_messages.h"
#include "batch/study_problem_text.h"
#include "batch/target_rows.h"
#include "batch/text_writer.h"
#include "engine/adjusted_study.h"
#include "engine/analysis.h"
#include "engine/study_columns.h"
#include "numeric/column_major.h"
#include "plot/plot_files.h"
#include "plot/plot_pages.h"

namespace pctdiff::rpkg {

namespace {

using batch::AnalysisReport;
using Rcpp::_;

// The largest seed R hands over: every whole number up to 2^53 is a double
// exactly, and no seed is rounded on its way.
constexpr std::int64_t kMaxSeed = std::int64_t{1} << 53;

// ------------------------------------------------------------------ R to C++

// The request in the engine's terms: the study as columns with the data
// frame's rows, the choice about them, and the options as `pctdiff
// analyse` takes them.
using Request = batch::ColumnRun;

std::string utf8(SEXP text) {
  return Rf_translateCharUTF8(text);
}

std::vector<std::string> strings(SEXP vector) {
  std::vector<std::string> texts;
  if (TYPEOF(vector) != STRSXP) return texts;
  for (R_xlen_t i = 0; i < XLENGTH(vector); ++i) texts.push_back(utf8(STRING_ELT(vector, i)));
  return texts;
}

std::string string(SEXP vector) {
  const std::vector<std::string> texts = strings(vector);
  return texts.empty() ? std::string() : texts.front();
}

// The shortest decimal text that reads back as the same double.
std::string numberText(double value) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("nan");
}

// Value i of a vector as a text, as the group labels and profile values
// of the choice take it: a number as numberText (an infinity as R prints
// it), a label as it is, and a missing value (NA, or NaN) as an empty text.
std::string valueText(SEXP column, R_xlen_t i) {
  switch (TYPEOF(column)) {
    case REALSXP: {
      const double value = REAL(column)[i];
      if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
      return std::isnan(value) ? std::string() : numberText(value);
    }
    case INTSXP: {
      const int value = INTEGER(column)[i];
      return value == NA_INTEGER ? std::string() : std::to_string(value);
    }
    case STRSXP: {
      SEXP label = STRING_ELT(column, i);
      return label == NA_STRING ? std::string() : utf8(label);
    }
    default:
      throw std::invalid_argument(std::string("a column of type ") + Rf_type2char(TYPEOF(column)));
  }
}

// A label without the blanks around it (spaces, tabs and line ends), as a
// file's fields are read and profiles name them.
std::string trimmedLabel(const std::string& label) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  const auto first = std::find_if_not(label.begin(), label.end(), blank);
  const auto last = std::find_if_not(label.rbegin(), label.rend(), blank).base();
  return first < last ? std::string(first, last) : std::string();
}

// A column of the data frame as study cells, named `name`: numbers (double
// or integer; NA and NaN are missing), or labels by code: a factor's codes
// and levels (in the factor's order), a character vector's distinct
// strings, a logical's FALSE and TRUE (NA is missing). Labels lose the
// blanks around them.
StudyColumn studyColumn(const std::string& name, SEXP column) {
  StudyColumn cells;
  cells.name = name;
  const R_xlen_t n = Rf_xlength(column);
  if (Rf_isFactor(column)) {
    cells.form = CellForm::kCodes;
    cells.codes.assign(INTEGER(column), INTEGER(column) + n);
    cells.labels = strings(Rf_getAttrib(column, R_LevelsSymbol));
    // The factor's own order of its levels, as coxph() takes it: relevel()
    // chooses the reference.
    cells.labelOrder = true;
  } else if (TYPEOF(column) == REALSXP) {
    cells.form = CellForm::kNumbers;
    cells.numbers.assign(REAL(column), REAL(column) + n);
  } else if (TYPEOF(column) == INTSXP) {
    cells.form = CellForm::kNumbers;
    cells.numbers.reserve(static_cast<std::size_t>(n));
    for (R_xlen_t i = 0; i < n; ++i) {
      const int value = INTEGER(column)[i];
      cells.numbers.push_back(value == NA_INTEGER ? std::nan("") : value);
    }
  } else if (TYPEOF(column) == LGLSXP) {
    cells.form = CellForm::kCodes;
    cells.labels = {"FALSE", "TRUE"};
    cells.codes.reserve(static_cast<std::size_t>(n));
    for (R_xlen_t i = 0; i < n; ++i) {
      const int value = LOGICAL(column)[i];
      cells.codes.push_back(value == NA_LOGICAL ? 0 : value != 0 ? 2 : 1);
    }
  } else if (TYPEOF(column) == STRSXP) {
    // R keeps one copy of each string: its address codes it.
    cells.form = CellForm::kCodes;
    std::unordered_map<SEXP, int> codeOf;
    cells.codes.reserve(static_cast<std::size_t>(n));
    for (R_xlen_t i = 0; i < n; ++i) {
      SEXP label = STRING_ELT(column, i);
      if (label == NA_STRING) {
        cells.codes.push_back(0);
        continue;
      }
      const auto [found, added] = codeOf.try_emplace(label, 0);
      if (added) {
        cells.labels.push_back(utf8(label));
        found->second = static_cast<int>(cells.labels.size());
      }
      cells.codes.push_back(found->second);
    }
  } else {
    throw std::invalid_argument(std::string("a column of type ") + Rf_type2char(TYPEOF(column)));
  }
  for (std::string& label : cells.labels) label = trimmedLabel(label);
  return cells;
}

// The study's columns: `columns` holds the time, the status, the group and
// the covariates in that order, and row i of the data frame is row i.
StudyColumns studyColumns(const Rcpp::List& request) {
  const Rcpp::List columns(request["columns"]);
  const std::vector<std::string> covariates = strings(request["covariates"]);
  StudyColumns study;
  study.time = studyColumn(string(request["time"]), columns[0]);
  study.status = studyColumn(string(request["status"]), columns[1]);
  study.group = studyColumn(string(request["group"]), columns[2]);
  for (std::size_t k = 0; k < covariates.size(); ++k) {
    study.covariates.push_back(studyColumn(covariates[k], columns[static_cast<R_xlen_t>(k) + 3]));
  }
  study.rows.resize(study.time.size());
  for (std::size_t i = 0; i < study.rows.size(); ++i) study.rows[i] = static_cast<int>(i) + 1;
  return study;
}

// An item NAME=VALUE of a profile's text, refused when the text could not
// carry it: `--at` splits items at commas and names from values at the
// first "=", and drops the blanks around both.
std::string profileItem(const std::string& name, const std::string& value) {
  const auto blankEnds = [](const std::string& text) {
    return !text.empty() && (std::isspace(static_cast<unsigned char>(text.front())) ||
                             std::isspace(static_cast<unsigned char>(text.back())));
  };
  if (name.find_first_of(",=") != std::string::npos || blankEnds(name)) {
    throw Refusal("usage",
                  "'at': the covariate name " + batch::quoted(name) +
                      " holds a comma, an equals sign or blanks at its ends; rename the column");
  }
  if (value.find(',') != std::string::npos || blankEnds(value)) {
    throw Refusal("usage",
                  "'at': the value " + batch::quotedExcerpt(value) + " of " + batch::quoted(name) +
                      " holds a comma or blanks at its ends; relabel the level");
  }
  return name + "=" + value;
}

// A profile of `at` as `--at` writes it: NULL is the mean profile, a text is
// taken as it is, and a list of single values gives NAME=VALUE items.
std::string profileText(SEXP profile) {
  if (Rf_isNull(profile)) return batch::kMeanProfile;
  if (TYPEOF(profile) == STRSXP) return string(profile);
  const Rcpp::List values(profile);
  const std::vector<std::string> names = strings(values.names());
  std::string text;
  for (R_xlen_t k = 0; k < values.size(); ++k) {
    text += (k == 0 ? "" : ",") +
            profileItem(names[static_cast<std::size_t>(k)], valueText(values[k], 0));
  }
  return text;
}

// A whole number from `low` to `high` (whole numbers themselves) given as
// a double, or a refusal naming the argument.
double wholeNumber(SEXP value, const char* argument, std::int64_t low, std::int64_t high) {
  const double number = Rf_asReal(value);
  if (!(number >= static_cast<double>(low) && number <= static_cast<double>(high) &&
        number == std::floor(number))) {
    throw Refusal("usage",
                  std::string("'") + argument + "': " + numberText(number) +
                      " is not a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high));
  }
  return number;
}

// The refusal of `word`, which is none of `words`, for the argument
// `argument`: "'curve': \"x\" is neither \"exp\" nor \"product\"".
Refusal notOneOf(const char* argument,
                 const std::string& word,
                 const std::vector<std::string>& words) {
  std::string choices;
  for (std::size_t i = 0; i < words.size(); ++i) {
    choices += (i == 0 ? "" : i + 1 == words.size() ? " nor " : ", ") + batch::quoted(words[i]);
  }
  return Refusal(
      "usage",
      std::string("'") + argument + "': " + batch::quoted(word) + " is neither " + choices);
}

// The run options of the request, checked as `pctdiff analyse` checks its
// options: the words of the curve and the interval by the same tables,
// the bootstrap's settings within their bounds even for the test interval.
AnalysisRequest runOptions(const Rcpp::List& request) {
  AnalysisRequest run;
  const std::string curve = string(request["curve"]);
  const std::optional<CurveForm> form = batch::curveFormNamed(curve);
  if (!form) throw notOneOf("curve", curve, batch::curveFormWords());
  run.form = *form;
  const std::string interval = string(request["interval"]);
  const std::optional<IntervalMethod> method = batch::intervalMethodNamed(interval);
  if (!method) throw notOneOf("interval", interval, batch::intervalMethodWords());
  run.interval = *method;
  run.bootstrap.replicates = static_cast<int>(wholeNumber(
      request["bootstrap"], "bootstrap", kMinimumReplicatesKept, kMaxBootstrapReplicates));
  run.bootstrap.seed =
      static_cast<std::uint64_t>(wholeNumber(request["seed"], "seed", 0, kMaxSeed));
  SEXP threads = request["threads"];
  run.bootstrap.threads =
      Rf_isNull(threads) ? 0 : static_cast<int>(wholeNumber(threads, "threads", 1, kMaxThreads));
  run.threads = run.bootstrap.threads;
  run.simultaneous = Rcpp::as<bool>(request["simultaneous"]);
  // The difference the p-values test (`pctdiff()` checks that it is one
  // finite number; absent from the request of pctdiff_on_threads).
  if (request.containsElementNamed("null_difference")) {
    run.nullDifference = Rcpp::as<double>(request["null_difference"]);
  }
  return run;
}

Request readRequest(SEXP from) {
  const Rcpp::List request(from);
  Request r;
  r.dataName = string(request["data_name"]);
  r.columns = studyColumns(request);
  // A right side of 1 alone (`Surv(time, status) ~ 1`) names no covariate on
  // purpose, as `--covariates none` does.
  r.choice.unadjusted = r.columns.covariates.empty();
  r.choice.factors = strings(request["factors"]);
  SEXP groups = request["groups"];
  for (R_xlen_t g = 0; !Rf_isNull(groups) && g < Rf_xlength(groups); ++g) {
    r.choice.groups.push_back(trimmedLabel(valueText(groups, g)));
  }
  const Rcpp::NumericVector levels(request["p"]);
  for (const double p : levels) r.levelTexts.push_back(numberText(p));
  const Rcpp::List at(request["at"]);
  const std::vector<std::string> names = strings(at.names());
  for (R_xlen_t k = 0; k < at.size(); ++k) {
    r.profileNames.push_back(names.empty() ? std::string() : names[static_cast<std::size_t>(k)]);
    r.profileTexts.push_back(profileText(at[k]));
  }
  r.run = runOptions(request);
  SEXP target = request["target"];
  if (!Rf_isNull(target)) {
    const Rcpp::List columns(target);
    StudyColumns cells;
    for (R_xlen_t k = 0; k < columns.size(); ++k) {
      cells.covariates.push_back(
          studyColumn(r.columns.covariates[static_cast<std::size_t>(k)].name, columns[k]));
    }
    const std::size_t rows =
        columns.size() > 0 ? static_cast<std::size_t>(Rf_xlength(columns[0])) : 0;
    cells.rows.resize(rows);
    for (std::size_t i = 0; i < rows; ++i) cells.rows[i] = static_cast<int>(i) + 1;
    r.target = std::move(cells);
  }
  r.targetName = string(request["target_name"]);
  for (const auto& [name, texts] :
       {std::pair{"survival_at", &r.survivalTexts}, std::pair{"rmst", &r.rmstTexts}}) {
    SEXP times = request[name];
    if (Rf_isNull(times)) continue;
    texts->emplace();
    for (const double t : Rcpp::NumericVector(times)) (*texts)->push_back(numberText(t));
  }
  return r;
}

// ------------------------------------------------------------ the engine's run

// The options of `pctdiff analyse` that the messages of the profiles and
// the levels name, and the arguments of pctdiff() that give them.
constexpr batch::OptionWords kArgumentOfOption[] = {
    {"--at", "'at'"},
    {"--p", "'p'"},
    {"--covariates none", "'formula' ~ 1"},
    {"--target", "'target'"},
    {"--survival-at", "'survival_at'"},
    {"--rmst", "'rmst'"},
    {"--simultaneous", "'simultaneous'"},
    {"--interval calibrated", "interval = \"calibrated\""},
};

// The message with every option of `pctdiff analyse` replaced by the
// argument of pctdiff() that gives it ("--p: ..." becomes "'p': ...").
std::string withArguments(const std::string& message) {
  return batch::withOptionWords(message, kArgumentOfOption);
}

// How the package's messages name things: the data and its rows, the
// columns by name, and the arguments of pctdiff() that make the choice.
batch::StudyWords dataWords(const std::string& data) {
  batch::StudyWords words;
  words.source = data;
  words.at = [data](int row) { return data + ", row " + std::to_string(row); };
  words.column = [](const std::string& name) { return "column " + batch::quoted(name); };
  words.rowWord = "row";
  words.choice = [](StudyChoicePart part) -> std::string {
    return part == StudyChoicePart::kGroups ? "'groups'" : "'formula'";
  };
  words.groupsHint = "'groups' = c(LABEL1, LABEL2)";
  words.groupsForm = "c(LABEL1, LABEL2)";
  words.survReading = "Surv() in 'formula' reads a status coded";
  words.eventHint = "Surv(time, status == CODE) names the event code";
  words.decimalCommaHint = "the data hold it as a text";
  words.noRows = "the data have no rows";
  return words;
}

std::vector<std::string> reportLines(const AnalysisReport& result) {
  std::ostringstream text;
  batch::writeText(result, text);
  std::istringstream lines(text.str());
  std::vector<std::string> report;
  for (std::string line; std::getline(lines, line);) report.push_back(line);
  return report;
}

// Everything a run hands to R.
struct Outcome {
  AnalysisReport result;
  std::vector<std::string> report;
  // Each profile's curves, as `pctdiff analyse --curves` writes them.
  std::vector<batch::CurveRow> curves;
};

// The run of `pctdiff analyse` on the request, with the checks in the
// command's order; `progress` (may be empty) is the bootstrap's. Uses no R
// API, so that it may run on any thread.
Outcome runRequest(const Request& r, const std::function<void(int, int)>& progress) {
  const batch::ColumnRunWords words{
      dataWords, "--target: no at = \"marginal\" profile averages over its rows"};
  try {
    Outcome outcome;
    outcome.result = batch::runColumns(r, words, progress);
    outcome.report = reportLines(outcome.result);
    outcome.curves = batch::curveTable(outcome.result, r.run.threads);
    return outcome;
  } catch (const batch::StudyColumnsProblem& problem) {
    throw Refusal(problem.aboutChoice() ? "usage" : "input", problem.what());
  } catch (const batch::NothingToFit& problem) {
    throw Refusal("fit", std::string("nothing to fit: ") + problem.what());
  } catch (const batch::UsageProblem& problem) {
    throw Refusal("usage", withArguments(problem.what()));
  } catch (const batch::InputProblem& problem) {
    throw Refusal("input", withArguments(problem.what()));
  }
}

// The bootstrap's progress on the R thread: a pending user interrupt
// (Rcpp::checkUserInterrupt, which leaves R's state alone) stops the run.
void stopOnInterrupt(int /*done*/, int /*total*/) {
  try {
    Rcpp::checkUserInterrupt();
  } catch (const Rcpp::internal::InterruptedException&) {
    throw Refusal("interrupt", "the run was interrupted");
  }
}

// ------------------------------------------------------------------ C++ to R

// What plot() reads of a run: its whole report, the fitted study and the
// curve form with the answers, from which `pctdiff analyse --plot` makes
// its pages.
struct EngineState {
  AnalysisReport report;
};

void deleteEngineState(SEXP pointer) {
  delete static_cast<EngineState*>(R_ExternalPtrAddr(pointer));
  R_ClearExternalPtr(pointer);
}

SEXP engineStateToR(AnalysisReport&& report) {
  auto state = std::make_unique<EngineState>();
  state->report = std::move(report);
  // The pointer owns the state from the moment it holds it: the finalizer
  // is registered first, and setting the address allocates nothing.
  Rcpp::Shield<SEXP> pointer(R_MakeExternalPtr(nullptr, R_NilValue, R_NilValue));
  R_RegisterCFinalizerEx(pointer, deleteEngineState, TRUE);
  R_SetExternalPtrAddr(pointer, state.release());
  return pointer;
}

const EngineState& engineState(SEXP pointer) {
  const void* address =
      TYPEOF(pointer) == EXTPTRSXP ? R_ExternalPtrAddr(pointer) : static_cast<void*>(nullptr);
  if (address == nullptr) {
    throw Refusal("usage",
                  "the result holds no fitted study (a result read back from a file keeps its "
                  "numbers only); run pctdiff() again to plot it");
  }
  return *static_cast<const EngineState*>(address);
}

SEXP utf8Text(const std::string& text) {
  return Rf_mkCharLenCE(text.data(), static_cast<int>(text.size()), CE_UTF8);
}

Rcpp::CharacterVector texts(const std::vector<std::string>& values) {
  Rcpp::CharacterVector vector(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    SET_STRING_ELT(vector, static_cast<R_xlen_t>(i), utf8Text(values[i]));
  }
  return vector;
}

Rcpp::CharacterVector text(const std::string& value) {
  return texts({value});
}

Rcpp::NumericVector reals(const std::vector<double>& values) {
  return Rcpp::NumericVector(values.begin(), values.end());
}

double realOrNA(const std::optional<double>& value) {
  return value ? *value : NA_REAL;
}

int integerOrNA(const std::optional<int>& value) {
  return value ? *value : NA_INTEGER;
}

int logicalOrNA(const std::optional<bool>& value) {
  return value ? static_cast<int>(*value) : NA_LOGICAL;
}

// A field of an optional part of the result, or nothing without the part.
template <class Part, class Field>
std::optional<Field> fieldOf(const std::optional<Part>& part, Field Part::*field) {
  return part ? std::optional<Field>((*part).*field) : std::nullopt;
}

Rcpp::List dataToR(const StudyTable& table) {
  std::vector<std::string> labels;
  Rcpp::IntegerVector rows;
  Rcpp::IntegerVector events;
  for (const GroupCount& group : table.groups) {
    labels.push_back(group.label);
    rows.push_back(group.rows);
    events.push_back(group.events);
  }
  std::vector<std::string> factorNames;
  Rcpp::List levels;
  for (const StudyCovariate& covariate : table.covariates) {
    if (!covariate.isFactor()) continue;
    levels.push_back(texts(covariate.levels));
    factorNames.push_back(covariate.name);
  }
  levels.attr("names") = texts(factorNames);
  return Rcpp::List::create(_["name"] = text(table.file),
                            _["time_name"] = text(table.timeName),
                            _["rows_read"] = table.rowsRead,
                            _["rows_used"] = table.rowsUsed,
                            _["left_out"] = table.rowsLeftOut,
                            _["other_groups"] = table.rowsOtherGroups,
                            _["groups"] = Rcpp::List::create(
                                _["label"] = texts(labels), _["rows"] = rows, _["events"] = events),
                            _["factors"] = levels);
}

std::optional<double> seedOf(const AnalysisReport& result) {
  return result.bootstrap ? std::optional<double>(static_cast<double>(result.bootstrap->seed))
                          : std::nullopt;
}

Rcpp::List methodToR(const AnalysisReport& result) {
  return Rcpp::List::create(
      _["engine"] = "adjusted",
      _["curve"] = text(std::string(batch::curveFormWord(result.form))),
      _["interval"] = text(std::string(batch::intervalMethodWord(result.interval))),
      _["bootstrap"] = integerOrNA(fieldOf(result.bootstrap, &BootstrapSettings::replicates)),
      _["seed"] = realOrNA(seedOf(result)));
}

Rcpp::List fitToR(const AnalysisReport& result) {
  const int nef = static_cast<int>(result.coefficients.size());
  std::vector<std::string> names;
  Rcpp::NumericVector estimate(nef);
  Rcpp::NumericVector se(nef);
  Rcpp::NumericVector z(nef);
  Rcpp::NumericVector pValue(nef);
  Rcpp::NumericVector hazardRatio(nef);
  for (int k = 0; k < nef; ++k) {
    const Coefficient& c = result.coefficients[static_cast<std::size_t>(k)];
    names.push_back(c.name);
    estimate[k] = c.estimate;
    se[k] = c.se;
    z[k] = c.z;
    pValue[k] = c.pValue;
    hazardRatio[k] = c.hazardRatio;
  }
  Rcpp::NumericMatrix covariance(nef, nef);
  const ColMajor<const double> cov(result.covariance.data(), std::max(nef, 1));
  for (int j = 1; j <= nef; ++j) {
    for (int i = 1; i <= nef; ++i) covariance(i - 1, j - 1) = cov(i, j);
  }
  covariance.attr("dimnames") = Rcpp::List::create(texts(names), texts(names));
  return Rcpp::List::create(_["loglik"] = result.loglik,
                            _["coefficients"] = Rcpp::List::create(_["name"] = texts(names),
                                                                   _["estimate"] = estimate,
                                                                   _["se"] = se,
                                                                   _["z"] = z,
                                                                   _["p_value"] = pValue,
                                                                   _["hazard_ratio"] = hazardRatio),
                            _["vcov"] = covariance,
                            _["warnings"] = texts(result.warningTexts));
}

// A limit as R reads it: NA when open, as its CSV field is empty, and
// where there is no interval.
double limit(const std::optional<Limits>& limits, double Limits::*side, bool isOpen) {
  return isOpen ? NA_REAL : realOrNA(fieldOf(limits, side));
}

// Whether a limit is open; NA where there is no interval.
int openFlag(const std::optional<Limits>& limits, bool isOpen) {
  return logicalOrNA(limits ? std::optional<bool>(isOpen) : std::nullopt);
}

// The queries as the columns of the CSV of `pctdiff analyse`, in its order
// and with its rules: a number or flag that the CSV leaves empty is NA.
Rcpp::List queriesToR(const AnalysisReport& result) {
  const std::vector<QueryResult>& queries = result.queries;
  const std::vector<std::string>& covariates = result.table.covariateNames;
  const auto n = static_cast<R_xlen_t>(queries.size());
  std::vector<std::string> profile;
  std::vector<std::string> status;
  std::vector<std::string> estimand;
  Rcpp::NumericVector p(n);
  Rcpp::NumericVector survivalLevel(n);
  std::vector<Rcpp::NumericVector> values;
  for (std::size_t k = 0; k < covariates.size(); ++k) values.emplace_back(n);
  Rcpp::NumericVector time1(n);
  Rcpp::NumericVector time2(n);
  Rcpp::NumericVector difference(n);
  Rcpp::NumericVector lower95(n);
  Rcpp::NumericVector upper95(n);
  Rcpp::NumericVector lower90(n);
  Rcpp::NumericVector upper90(n);
  Rcpp::LogicalVector in95(n);
  Rcpp::LogicalVector in90(n);
  Rcpp::IntegerVector bootstrap(n);
  Rcpp::NumericVector seed(n);
  Rcpp::IntegerVector kept(n);
  Rcpp::IntegerVector leftOut(n);
  Rcpp::NumericVector crit95(n);
  Rcpp::NumericVector crit90(n);
  // The columns of the tests of the null difference, as the CSV has them
  // after `estimand`: each limit's openness, the null, the p-value, its
  // bound and the gaps.
  std::vector<Rcpp::LogicalVector> open;
  open.reserve(4);
  for (int k = 0; k < 4; ++k) open.emplace_back(n);
  Rcpp::NumericVector nullDifference(n, result.nullDifference);
  Rcpp::NumericVector pValue(n);
  Rcpp::LogicalVector pValueBound(n);
  Rcpp::LogicalVector gap95(n);
  Rcpp::LogicalVector gap90(n);
  // The critical values of each limit (Inf for an infinite one) and the
  // notes of a calibrated query.
  std::array<Rcpp::NumericVector, 4> limitCritical = {Rcpp::NumericVector(n),
                                                      Rcpp::NumericVector(n),
                                                      Rcpp::NumericVector(n),
                                                      Rcpp::NumericVector(n)};
  Rcpp::LogicalVector wider95(n);
  Rcpp::LogicalVector wider90(n);
  for (R_xlen_t q = 0; q < n; ++q) {
    const QueryResult& query = queries[static_cast<std::size_t>(q)];
    profile.push_back(query.profile);
    status.push_back(batch::statusWord(query));
    p[q] = query.p;
    survivalLevel[q] = query.survivalLevel;
    for (std::size_t k = 0; k < covariates.size(); ++k) {
      values[k][q] = k < query.covariates.size() ? query.covariates[k] : NA_REAL;
    }
    estimand.push_back(std::string(batch::estimandWord(query.estimand)));
    time1[q] = realOrNA(query.time1);
    time2[q] = realOrNA(query.time2);
    difference[q] = realOrNA(query.difference);
    lower95[q] = limit(query.ci95, &Limits::lower, query.open95.lower);
    upper95[q] = limit(query.ci95, &Limits::upper, query.open95.upper);
    lower90[q] = limit(query.ci90, &Limits::lower, query.open90.lower);
    upper90[q] = limit(query.ci90, &Limits::upper, query.open90.upper);
    open[0][q] = openFlag(query.ci95, query.open95.lower);
    open[1][q] = openFlag(query.ci95, query.open95.upper);
    open[2][q] = openFlag(query.ci90, query.open90.lower);
    open[3][q] = openFlag(query.ci90, query.open90.upper);
    pValue[q] = realOrNA(query.pValue);
    pValueBound[q] =
        logicalOrNA(query.pValue ? std::optional<bool>(query.pValueBound) : std::nullopt);
    gap95[q] = logicalOrNA(query.nullInGap95);
    gap90[q] = logicalOrNA(query.nullInGap90);
    in95[q] = logicalOrNA(query.inside95);
    in90[q] = logicalOrNA(query.inside90);
    bootstrap[q] = integerOrNA(fieldOf(result.bootstrap, &BootstrapSettings::replicates));
    seed[q] = realOrNA(seedOf(result));
    kept[q] = integerOrNA(fieldOf(query.bootstrap, &BootstrapCounts::kept));
    leftOut[q] = integerOrNA(query.bootstrap ? std::optional<int>(query.bootstrap->leftOut())
                                             : std::nullopt);
    crit95[q] = realOrNA(fieldOf(query.critical, &CriticalValues::crit95));
    crit90[q] = realOrNA(fieldOf(query.critical, &CriticalValues::crit90));
    const std::array<double LimitCriticalValues::*, 4> sides = {&LimitCriticalValues::lower95,
                                                                &LimitCriticalValues::upper95,
                                                                &LimitCriticalValues::lower90,
                                                                &LimitCriticalValues::upper90};
    for (std::size_t k = 0; k < sides.size(); ++k) {
      limitCritical[k][q] = realOrNA(fieldOf(query.limitCritical, sides[k]));
    }
    const bool calibrated = query.limitCritical.has_value();
    wider95[q] =
        logicalOrNA(calibrated ? std::optional<bool>(query.widerThanTest95) : std::nullopt);
    wider90[q] =
        logicalOrNA(calibrated ? std::optional<bool>(query.widerThanTest90) : std::nullopt);
  }
  std::vector<std::string> names = {"profile", "p", "survival_level"};
  Rcpp::List columns = Rcpp::List::create(texts(profile), p, survivalLevel);
  for (std::size_t k = 0; k < covariates.size(); ++k) {
    names.push_back(covariates[k]);
    columns.push_back(values[k]);
  }
  const Rcpp::CharacterVector interval = texts(std::vector<std::string>(
      queries.size(), std::string(batch::intervalMethodWord(result.interval))));
  for (const char* name : {"time_group1",
                           "time_group2",
                           "difference",
                           "lower95",
                           "upper95",
                           "lower90",
                           "upper90",
                           "status",
                           "difference_in95",
                           "difference_in90",
                           "interval",
                           "bootstrap",
                           "seed",
                           "replicates_kept",
                           "replicates_left_out",
                           "crit95",
                           "crit90",
                           "estimand",
                           "lower95_open",
                           "upper95_open",
                           "lower90_open",
                           "upper90_open",
                           "null_difference",
                           "p_value",
                           "p_value_bound",
                           "null_in_gap95",
                           "null_in_gap90",
                           "crit95_lower",
                           "crit95_upper",
                           "crit90_lower",
                           "crit90_upper",
                           "wider_than_test95",
                           "wider_than_test90"}) {
    names.emplace_back(name);
  }
  const Rcpp::CharacterVector statusWords = texts(status);
  const Rcpp::CharacterVector estimandWords = texts(estimand);
  for (SEXP column : {SEXP(time1),
                      SEXP(time2),
                      SEXP(difference),
                      SEXP(lower95),
                      SEXP(upper95),
                      SEXP(lower90),
                      SEXP(upper90),
                      SEXP(statusWords),
                      SEXP(in95),
                      SEXP(in90),
                      SEXP(interval),
                      SEXP(bootstrap),
                      SEXP(seed),
                      SEXP(kept),
                      SEXP(leftOut),
                      SEXP(crit95),
                      SEXP(crit90),
                      SEXP(estimandWords),
                      SEXP(open[0]),
                      SEXP(open[1]),
                      SEXP(open[2]),
                      SEXP(open[3]),
                      SEXP(nullDifference),
                      SEXP(pValue),
                      SEXP(pValueBound),
                      SEXP(gap95),
                      SEXP(gap90),
                      SEXP(limitCritical[0]),
                      SEXP(limitCritical[1]),
                      SEXP(limitCritical[2]),
                      SEXP(limitCritical[3]),
                      SEXP(wider95),
                      SEXP(wider90)}) {
    columns.push_back(column);
  }
  // The simultaneous bands' columns, in a run that has them, as the CSV's.
  if (!result.bands.empty()) {
    constexpr std::size_t kBandColumns = 6;
    std::vector<Rcpp::NumericVector> band;
    band.reserve(kBandColumns);
    for (std::size_t k = 0; k < kBandColumns; ++k) band.emplace_back(n);
    std::array<Rcpp::LogicalVector, 4> bandOpen;
    for (Rcpp::LogicalVector& column : bandOpen) column = Rcpp::LogicalVector(n);
    for (R_xlen_t q = 0; q < n; ++q) {
      const QueryResult& query = queries[static_cast<std::size_t>(q)];
      const auto position = static_cast<std::size_t>(query.profileIndex);
      const std::optional<CriticalValues> common =
          position < result.bands.size() ? result.bands[position].critical : std::nullopt;
      band[0][q] = limit(query.simultaneous95, &Limits::lower, query.simultaneousOpen95.lower);
      band[1][q] = limit(query.simultaneous95, &Limits::upper, query.simultaneousOpen95.upper);
      band[2][q] = limit(query.simultaneous90, &Limits::lower, query.simultaneousOpen90.lower);
      band[3][q] = limit(query.simultaneous90, &Limits::upper, query.simultaneousOpen90.upper);
      band[4][q] = realOrNA(fieldOf(common, &CriticalValues::crit95));
      band[5][q] = realOrNA(fieldOf(common, &CriticalValues::crit90));
      bandOpen[0][q] = openFlag(query.simultaneous95, query.simultaneousOpen95.lower);
      bandOpen[1][q] = openFlag(query.simultaneous95, query.simultaneousOpen95.upper);
      bandOpen[2][q] = openFlag(query.simultaneous90, query.simultaneousOpen90.lower);
      bandOpen[3][q] = openFlag(query.simultaneous90, query.simultaneousOpen90.upper);
    }
    for (const char* name : {"lower_simultaneous95",
                             "upper_simultaneous95",
                             "lower_simultaneous90",
                             "upper_simultaneous90",
                             "simultaneous_crit95",
                             "simultaneous_crit90",
                             "lower_simultaneous95_open",
                             "upper_simultaneous95_open",
                             "lower_simultaneous90_open",
                             "upper_simultaneous90_open"}) {
      names.emplace_back(name);
    }
    for (const Rcpp::NumericVector& column : band) columns.push_back(column);
    for (const Rcpp::LogicalVector& column : bandOpen) columns.push_back(column);
  }
  columns.attr("names") = texts(names);
  return columns;
}

// The simultaneous bands of a run, one row per profile as the JSON has
// them (NA critical values for a band without them); NULL without bands.
SEXP bandsToR(const AnalysisReport& result) {
  if (result.bands.empty()) return R_NilValue;
  const auto n = static_cast<R_xlen_t>(result.bands.size());
  std::vector<std::string> profile;
  Rcpp::IntegerVector levels(n);
  Rcpp::IntegerVector kept(n);
  Rcpp::NumericVector crit95(n);
  Rcpp::NumericVector crit90(n);
  for (R_xlen_t b = 0; b < n; ++b) {
    const SimultaneousBand& band = result.bands[static_cast<std::size_t>(b)];
    profile.push_back(band.profile);
    levels[b] = band.members;
    kept[b] = band.kept;
    crit95[b] = realOrNA(fieldOf(band.critical, &CriticalValues::crit95));
    crit90[b] = realOrNA(fieldOf(band.critical, &CriticalValues::crit90));
  }
  return Rcpp::List::create(_["profile"] = texts(profile),
                            _["levels"] = levels,
                            _["replicates_kept"] = kept,
                            _["crit95"] = crit95,
                            _["crit90"] = crit90);
}

// The answers at fixed times (`survival`) or horizons as the columns of
// the CSV files of `pctdiff analyse` (--survival-csv, --rmst-csv), with
// NA where those have an empty field.
Rcpp::List fixedTimesToR(const std::vector<FixedTimeResult>& answers, bool survival) {
  const auto n = static_cast<R_xlen_t>(answers.size());
  std::vector<std::string> profile;
  std::vector<std::string> estimand;
  Rcpp::NumericVector time(n);
  // Each group's estimate and se (and for survival its limits); the
  // difference's estimate, se, limits and p-value.
  const std::size_t groupColumns = survival ? 8 : 4;
  const std::size_t differenceColumns = survival ? 5 : 7;
  std::vector<Rcpp::NumericVector> groups;
  groups.reserve(groupColumns);
  for (std::size_t k = 0; k < groupColumns; ++k) groups.emplace_back(n);
  std::vector<Rcpp::NumericVector> difference;
  difference.reserve(differenceColumns);
  for (std::size_t k = 0; k < differenceColumns; ++k) difference.emplace_back(n);
  const auto finite = [](double value) { return std::isfinite(value) ? value : NA_REAL; };
  for (R_xlen_t i = 0; i < n; ++i) {
    const FixedTimeResult& answer = answers[static_cast<std::size_t>(i)];
    profile.push_back(answer.profile);
    estimand.push_back(std::string(batch::estimandWord(answer.estimand)));
    time[i] = answer.time;
    int column = 0;
    for (const GroupEstimate* group : {&answer.group1, &answer.group2}) {
      groups[column++][i] = finite(group->estimate);
      groups[column++][i] = finite(group->se);
      if (!survival) continue;
      groups[column++][i] = realOrNA(fieldOf(group->ci95, &Limits::lower));
      groups[column++][i] = realOrNA(fieldOf(group->ci95, &Limits::upper));
    }
    const DifferenceEstimate& d = answer.difference;
    std::vector<double> values = {finite(d.estimate),
                                  finite(d.se),
                                  realOrNA(fieldOf(d.ci95, &Limits::lower)),
                                  realOrNA(fieldOf(d.ci95, &Limits::upper))};
    if (!survival) {
      values.push_back(realOrNA(fieldOf(d.ci90, &Limits::lower)));
      values.push_back(realOrNA(fieldOf(d.ci90, &Limits::upper)));
    }
    values.push_back(realOrNA(d.pValue));
    for (std::size_t k = 0; k < values.size(); ++k) difference[k][i] = values[k];
  }
  const char* estimate = survival ? "survival" : "rmst";
  std::vector<std::string> names = {"profile", "estimand", survival ? "time" : "tau"};
  Rcpp::List columns = Rcpp::List::create(texts(profile), texts(estimand), time);
  for (const char* group : {"group1", "group2"}) {
    names.push_back(std::string(estimate) + "_" + group);
    names.push_back(std::string("se_") + group);
    if (survival) {
      names.push_back(std::string("lower95_") + group);
      names.push_back(std::string("upper95_") + group);
    }
  }
  for (const Rcpp::NumericVector& column : groups) columns.push_back(column);
  for (const char* name : {"difference", "se_difference", "lower95", "upper95"}) {
    names.emplace_back(name);
  }
  if (!survival) {
    names.emplace_back("lower90");
    names.emplace_back("upper90");
  }
  names.emplace_back("p_value");
  for (const Rcpp::NumericVector& column : difference) columns.push_back(column);
  columns.attr("names") = texts(names);
  return columns;
}

// The bootstrap's counts of a calibrated run, one row per query as the
// JSON has them (NA for a query without a calibration); NULL for the test.
SEXP replicatesToR(const AnalysisReport& result) {
  if (!result.bootstrap) return R_NilValue;
  const auto n = static_cast<R_xlen_t>(result.queries.size());
  Rcpp::IntegerVector kept(n);
  Rcpp::IntegerVector leftOutFit(n);
  Rcpp::IntegerVector leftOutLevel(n);
  for (R_xlen_t q = 0; q < n; ++q) {
    const std::optional<BootstrapCounts>& c = result.queries[static_cast<std::size_t>(q)].bootstrap;
    kept[q] = integerOrNA(fieldOf(c, &BootstrapCounts::kept));
    leftOutFit[q] = integerOrNA(fieldOf(c, &BootstrapCounts::leftOutFit));
    leftOutLevel[q] = integerOrNA(fieldOf(c, &BootstrapCounts::leftOutLevel));
  }
  return Rcpp::List::create(
      _["kept"] = kept, _["left_out_fit"] = leftOutFit, _["left_out_level"] = leftOutLevel);
}

// The curves table as the columns of the CSV of `--curves`.
Rcpp::List curvesToR(const std::vector<batch::CurveRow>& rows) {
  const auto n = static_cast<R_xlen_t>(rows.size());
  std::vector<std::string> profile;
  std::vector<std::string> estimand;
  std::vector<std::string> group;
  Rcpp::NumericVector time(n);
  Rcpp::NumericVector survival(n);
  Rcpp::NumericVector lower95(n);
  Rcpp::NumericVector upper95(n);
  Rcpp::IntegerVector nRisk(n);
  Rcpp::IntegerVector nEvent(n);
  Rcpp::IntegerVector nCensor(n);
  for (R_xlen_t i = 0; i < n; ++i) {
    const batch::CurveRow& row = rows[static_cast<std::size_t>(i)];
    profile.push_back(row.profile);
    estimand.emplace_back(batch::estimandWord(row.estimand));
    group.push_back(row.group);
    time[i] = row.time;
    survival[i] = row.survival;
    // A step without a band has NA limits, as the CSV has empty fields.
    lower95[i] = std::isnan(row.lower95) ? NA_REAL : row.lower95;
    upper95[i] = std::isnan(row.upper95) ? NA_REAL : row.upper95;
    nRisk[i] = row.nRisk;
    nEvent[i] = row.nEvent;
    nCensor[i] = row.nCensor;
  }
  return Rcpp::List::create(_["profile"] = texts(profile),
                            _["estimand"] = texts(estimand),
                            _["group"] = texts(group),
                            _["time"] = time,
                            _["survival"] = survival,
                            _["lower95"] = lower95,
                            _["upper95"] = upper95,
                            _["n_risk"] = nRisk,
                            _["n_event"] = nEvent,
                            _["n_censor"] = nCensor);
}

// The result in R's terms; the report moves into the engine state once
// everything else is read from it.
Rcpp::List outcomeToR(Outcome&& outcome) {
  AnalysisReport& result = outcome.result;
  Rcpp::List data = dataToR(result.table);
  Rcpp::List method = methodToR(result);
  Rcpp::List fit = fitToR(result);
  Rcpp::List queries = queriesToR(result);
  Rcpp::List survivalAt = fixedTimesToR(result.survivalAt, true);
  Rcpp::List rmst = fixedTimesToR(result.rmst, false);
  Rcpp::RObject replicates = replicatesToR(result);
  Rcpp::RObject bands = bandsToR(result);
  Rcpp::List curves = curvesToR(outcome.curves);
  return Rcpp::List::create(_["data"] = data,
                            _["method"] = method,
                            _["fit"] = fit,
                            _["queries"] = queries,
                            _["survival_at"] = survivalAt,
                            _["rmst"] = rmst,
                            _["replicates"] = replicates,
                            _["simultaneous"] = bands,
                            _["curves"] = curves,
                            _["report"] = texts(outcome.report),
                            _["engine"] = engineStateToR(std::move(result)));
}

Rcpp::List curveToR(const AdjustedCurve& curve) {
  return Rcpp::List::create(_["time"] = reals(curve.time), _["survival"] = reals(curve.survival));
}

// The covariates `z` of a query on the study, checked.
std::vector<double> covariatesOf(const EngineState& state, SEXP z) {
  std::vector<double> values = Rcpp::as<std::vector<double>>(z);
  if (static_cast<int>(values.size()) != state.report.adjusted.nef()) {
    throw Refusal("usage",
                  "'z' has " + std::to_string(values.size()) + " values for " +
                      std::to_string(state.report.adjusted.nef()) + " covariate columns");
  }
  return values;
}

// ------------------------------------------------------------------ plots

// The element `name` of `options`, or R's NULL.
SEXP element(const Rcpp::List& options, const char* name) {
  return options.containsElementNamed(name) ? static_cast<SEXP>(options[name]) : R_NilValue;
}

// A word argument of plot() read by its table.
template <class Named>
auto wordOf(const Rcpp::List& options, const char* name, Named named) {
  const std::string word = string(element(options, name));
  const auto value = named(word);
  if (!value)
    throw Refusal("usage", "'" + std::string(name) + "': \"" + word + "\" is not one of its words");
  return *value;
}

// Two finite numbers as "AxB" texts (size) or "A,B" (ylim), as the command
// line's options take them, so that the same readers check them.
std::string pairText(SEXP values, const char* name, const char* between) {
  if (TYPEOF(values) != REALSXP && TYPEOF(values) != INTSXP) {
    throw Refusal("usage", "'" + std::string(name) + "' must be two numbers");
  }
  const std::vector<double> numbers = Rcpp::as<std::vector<double>>(values);
  if (numbers.size() != 2)
    throw Refusal("usage", "'" + std::string(name) + "' must be two numbers");
  return numberText(numbers[0]) + between + numberText(numbers[1]);
}

// How plot() draws the pages, as `pctdiff analyse --plot` reads its
// options: options is list(bands, size, dpi, group_names, time_label,
// censor_marks, ylim, panels), NULL for a default.
batch::PlotChoices plotChoicesOf(const Rcpp::List& options, const AnalysisReport& report) {
  batch::PlotChoices choices;
  const auto refused = [](const char* name, const std::optional<std::string>& problem) {
    if (problem) throw Refusal("usage", "'" + std::string(name) + "': " + *problem);
  };
  choices.bands = wordOf(options, "bands", batch::plotBandsNamed) == batch::PlotBands::kPointwise;
  if (SEXP size = element(options, "size"); size != R_NilValue) {
    refused("size", batch::plotSizeProblem(pairText(size, "size", "x"), choices.format));
  }
  if (SEXP dpi = element(options, "dpi"); dpi != R_NilValue) {
    refused("dpi", batch::plotDpiProblem(numberText(Rf_asReal(dpi)), choices.format));
  }
  if (SEXP names = element(options, "group_names"); names != R_NilValue) {
    const std::vector<std::string> shown = strings(names);
    const std::vector<std::string> labels = strings(Rf_getAttrib(names, R_NamesSymbol));
    if (TYPEOF(names) != STRSXP || labels.size() != shown.size()) {
      throw Refusal(
          "usage",
          "'group_names' must be a named character vector, such as c(\"1\" = \"Treated\")");
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (labels[i].empty() || shown[i].empty()) {
        throw Refusal("usage", "'group_names': every name and label must be non-empty");
      }
      for (std::size_t j = 0; j < i; ++j) {
        if (labels[j] == labels[i]) {
          throw Refusal("usage", "'group_names': the group \"" + labels[i] + "\" is named twice");
        }
      }
      choices.groupNames.emplace_back(labels[i], shown[i]);
    }
    refused("group_names",
            batch::groupNamesProblem(
                choices.groupNames, report.table.groups[0].label, report.table.groups[1].label));
  }
  if (SEXP label = element(options, "time_label"); label != R_NilValue)
    choices.timeLabel = string(label);
  choices.censorMarks = wordOf(options, "censor_marks", batch::plotCensorMarksNamed) ==
                        batch::PlotCensorMarks::kTicks;
  if (SEXP ylim = element(options, "ylim"); ylim != R_NilValue) {
    plot::Interval axis;
    refused("ylim", batch::survivalAxisProblem(pairText(ylim, "ylim", ","), axis));
    choices.survivalAxis = axis;
  }
  choices.statisticPanel =
      wordOf(options, "panels", batch::plotPanelsNamed) == batch::PlotPanels::kAll;
  return choices;
}

Rcpp::RObject realsOrNull(const std::optional<plot::Interval>& interval) {
  if (!interval) return Rcpp::NumericVector::create(NA_REAL, NA_REAL);
  return Rcpp::NumericVector::create(interval->lower, interval->upper);
}

Rcpp::List stepCurveToR(const plot::StepCurve& curve) {
  return Rcpp::List::create(
      _["label"] = text(curve.label),
      _["time"] = reals(curve.time),
      _["survival"] = reals(curve.survival),
      _["lower"] = reals(curve.lower),
      _["upper"] = reals(curve.upper),
      _["censor_times"] = reals(curve.censorTimes),
      _["percentile"] = realOrNA(curve.percentile),
      _["sparse"] = curve.sparse,
      _["at_risk"] = Rcpp::IntegerVector(curve.atRisk.begin(), curve.atRisk.end()));
}

// A page's data in R's terms: what the drawing is handed.
struct PageToR {
  Rcpp::List operator()(const plot::QueryPage& page) const {
    Rcpp::RObject statistic = R_NilValue;
    if (page.statistic) {
      const plot::StatisticProfile& w = *page.statistic;
      statistic = Rcpp::List::create(_["start"] = reals(w.start),
                                     _["value"] = reals(w.value),
                                     _["end"] = w.end,
                                     _["crit95"] = w.crit95,
                                     _["crit90"] = w.crit90,
                                     _["ci95"] = realsOrNull(w.ci95),
                                     _["ci90"] = realsOrNull(w.ci90),
                                     _["difference"] = w.difference);
    }
    return Rcpp::List::create(_["type"] = text("query"),
                              _["title"] = text(page.title),
                              _["subtitle"] = text(page.subtitle),
                              _["note"] = text(page.note),
                              _["footnote"] = text(page.footnote),
                              _["time_label"] = text(page.timeLabel),
                              _["p"] = page.p,
                              _["group1"] = stepCurveToR(page.group1),
                              _["group2"] = stepCurveToR(page.group2),
                              _["at_risk_times"] = reals(page.atRiskTimes),
                              _["statistic"] = statistic);
  }
  Rcpp::List operator()(const plot::SummaryPage& page) const {
    std::vector<double> p, difference, lower95, upper95, lower90, upper90;
    std::vector<int> sparse;
    for (const plot::SummaryPoint& point : page.points) {
      p.push_back(point.p);
      difference.push_back(realOrNA(point.difference));
      lower95.push_back(point.ci95 ? point.ci95->lower : NA_REAL);
      upper95.push_back(point.ci95 ? point.ci95->upper : NA_REAL);
      lower90.push_back(point.ci90 ? point.ci90->lower : NA_REAL);
      upper90.push_back(point.ci90 ? point.ci90->upper : NA_REAL);
      sparse.push_back(point.sparse ? 1 : 0);
    }
    return Rcpp::List::create(_["type"] = text("summary"),
                              _["title"] = text(page.title),
                              _["subtitle"] = text(page.subtitle),
                              _["note"] = text(page.note),
                              _["time_label"] = text(page.timeLabel),
                              _["group1"] = text(page.group1),
                              _["group2"] = text(page.group2),
                              _["points"] = Rcpp::List::create(
                                  _["p"] = reals(p),
                                  _["difference"] = reals(difference),
                                  _["lower95"] = reals(lower95),
                                  _["upper95"] = reals(upper95),
                                  _["lower90"] = reals(lower90),
                                  _["upper90"] = reals(upper90),
                                  _["sparse"] = Rcpp::LogicalVector(sparse.begin(), sparse.end())));
  }
  Rcpp::List operator()(const plot::RmstPage& page) const {
    return Rcpp::List::create(_["type"] = text("rmst"),
                              _["title"] = text(page.title),
                              _["subtitle"] = text(page.subtitle),
                              _["note"] = text(page.note),
                              _["time_label"] = text(page.timeLabel),
                              _["tau"] = page.tau,
                              _["rmst1"] = page.rmst1,
                              _["rmst2"] = page.rmst2,
                              _["group1"] = stepCurveToR(page.group1),
                              _["group2"] = stepCurveToR(page.group2));
  }
};

// The 0-based pages of `which` (1-based page numbers, or NULL for all).
std::vector<std::size_t> pagesOf(SEXP which, std::size_t count) {
  std::vector<std::size_t> chosen;
  if (which == R_NilValue) {
    for (std::size_t i = 0; i < count; ++i) chosen.push_back(i);
    return chosen;
  }
  const std::string message = "'which' must be page numbers from 1 to " + std::to_string(count);
  if (TYPEOF(which) != REALSXP && TYPEOF(which) != INTSXP) throw Refusal("usage", message);
  for (const double number : Rcpp::as<std::vector<double>>(which)) {
    if (!(number >= 1.0 && number <= static_cast<double>(count)) || number != std::floor(number)) {
      throw Refusal("usage", message);
    }
    chosen.push_back(static_cast<std::size_t>(number) - 1);
  }
  return chosen;
}

// A page's pixels as R's "nativeRaster": an integer matrix of height by
// width, row by row, each pixel R's RGBA (red in the low byte).
SEXP nativeRaster(const plot::PagePixels& pixels) {
  Rcpp::IntegerVector raster(pixels.argb.size());
  for (std::size_t i = 0; i < pixels.argb.size(); ++i) {
    const std::uint32_t argb = pixels.argb[i];
    const std::uint32_t red = (argb >> 16) & 0xFFu;
    const std::uint32_t green = (argb >> 8) & 0xFFu;
    const std::uint32_t blue = argb & 0xFFu;
    raster[static_cast<R_xlen_t>(i)] =
        static_cast<int>(red | (green << 8) | (blue << 16) | 0xFF000000u);
  }
  raster.attr("dim") = Rcpp::IntegerVector::create(pixels.height, pixels.width);
  raster.attr("class") = "nativeRaster";
  raster.attr("channels") = 4;
  return raster;
}

}  // namespace

SEXP plotPages(SEXP engine, SEXP request) {
  const EngineState& state = engineState(engine);
  const AnalysisReport& report = state.report;
  const Rcpp::List options(request);
  batch::PlotChoices choices = plotChoicesOf(options, report);
  const std::string mode = string(element(options, "mode"));
  if (mode == "check") return Rcpp::List::create(_["checked"] = true);
  std::optional<std::string> file;
  if (mode == "file") {
    file = string(element(options, "file"));
    if (const std::optional<std::string> problem = plot::plotPathError(*file)) {
      throw Refusal("usage", "'file': " + *problem);
    }
  }
  // On a device the pages are laid out for its size in inches, unless a
  // size is asked for.
  if (mode == "images" && element(options, "size") == R_NilValue) {
    if (SEXP inches = element(options, "device_in"); inches != R_NilValue) {
      const std::vector<double> sides = Rcpp::as<std::vector<double>>(inches);
      if (sides.size() == 2 && std::isfinite(sides[0]) && std::isfinite(sides[1])) {
        choices.format.widthInches =
            std::clamp(sides[0], plot::kLeastPageInches, plot::kMostPageInches);
        choices.format.heightInches =
            std::clamp(sides[1], plot::kLeastPageInches, plot::kMostPageInches);
      }
    }
  }
  const std::vector<plot::Page> all = batch::analysisPlotPages(report, choices);
  std::vector<plot::Page> pages;
  for (const std::size_t i : pagesOf(element(options, "which"), all.size()))
    pages.push_back(all[i]);
  if (mode == "data") {
    Rcpp::List data(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      data[static_cast<R_xlen_t>(i)] = std::visit(PageToR{}, pages[i]);
    }
    return data;
  }
  if (file) {
    try {
      return texts(plot::writePlots(pages, *file, batch::plotDocument(report), choices.format));
    } catch (const plot::PlotError& error) {
      throw Refusal("input", std::string("'file': ") + error.what());
    }
  }
  const int width = Rcpp::as<int>(element(options, "width_px"));
  const int height = Rcpp::as<int>(element(options, "height_px"));
  if (width < 1 || height < 1 || static_cast<double>(width) * height > plot::kMostPngPixels) {
    throw Refusal("usage", "the device's size in pixels cannot be drawn on");
  }
  Rcpp::List images(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    images[static_cast<R_xlen_t>(i)] = nativeRaster(plot::pagePixels(pages[i], width, height));
  }
  return images;
}

SEXP runStudy(SEXP request) {
  return outcomeToR(runRequest(readRequest(request), stopOnInterrupt));
}

SEXP runStudyOnThreads(SEXP request, int copies) {
  const Request r = readRequest(request);
  const auto count = static_cast<std::size_t>(std::max(copies, 0));
  std::vector<std::optional<Outcome>> outcomes(count);
  std::vector<std::exception_ptr> failures(count);
  {
    std::vector<std::jthread> threads;
    for (std::size_t c = 0; c < count; ++c) {
      threads.emplace_back([&r, &outcomes, &failures, c] {
        try {
          outcomes[c] = runRequest(r, {});
        } catch (...) {
          failures[c] = std::current_exception();
        }
      });
    }
  }
  Rcpp::List results(count);
  for (std::size_t c = 0; c < count; ++c) {
    const auto i = static_cast<R_xlen_t>(c);
    if (!failures[c]) {
      results[i] = outcomeToR(std::move(*outcomes[c]));
      continue;
    }
    try {
      std::rethrow_exception(failures[c]);
    } catch (const Refusal& refusal) {
      results[i] =
          Rcpp::List::create(_["kind"] = text(refusal.kind()), _["message"] = text(refusal.what()));
    }
  }
  return results;
}

SEXP curvesAt(SEXP engine, SEXP z) {
  const EngineState& state = engineState(engine);
  const std::vector<double> values = covariatesOf(state, z);
  return Rcpp::List::create(
      _["group1"] =
          curveToR(adjustedCurve(state.report.adjusted, 1, values.data(), state.report.form)),
      _["group2"] =
          curveToR(adjustedCurve(state.report.adjusted, 2, values.data(), state.report.form)));
}

SEXP statisticAt(SEXP engine, SEXP z, SEXP p, SEXP ceiling) {
  const EngineState& state = engineState(engine);
  const std::vector<double> values = covariatesOf(state, z);
  const double level = Rf_asReal(p);
  if (!(level > 0.0 && level < 1.0)) {
    throw Refusal("usage", "'p': " + numberText(level) + " is not between 0 and 1");
  }
  const double top = Rf_asReal(ceiling);
  if (std::isnan(top)) throw Refusal("usage", "'ceiling' is not a number");
  const StatisticSteps steps =
      smallestStatistics(state.report.adjusted, values.data(), level, state.report.form, top);
  return Rcpp::List::create(_["start"] = reals(steps.start),
                            _["value"] = reals(steps.value),
                            _["at_start"] = reals(steps.atStart),
                            _["end"] = steps.end,
                            _["at_end"] = steps.atEnd);
}

}  // namespace pctdiff::rpkg
