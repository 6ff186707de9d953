#include "bridge.h"

#include <csv.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "batch/analysis_run.h"
#include "batch/batch_error.h"
#include "batch/plot_data.h"
#include "batch/profiles.h"
#include "batch/study_table.h"
#include "batch/text_writer.h"

namespace pctdiff::rpkg {

namespace {

using batch::AnalysisResult;
using Rcpp::_;

// The real type of the engine's results: float in the dialogue's engine.
using EngineReal = decltype(batch::Coefficient{}.estimate);
constexpr bool kSinglePrecision = std::is_same_v<EngineReal, float>;
// The single-precision engine reports through the process-wide error stack
// and console, so two of its runs must not overlap; the double-precision
// engine keeps no process-wide state.
constexpr bool kReentrant = !kSinglePrecision;

// The status code of an event in the study text: R/pctdiff.R hands the
// status of Surv(), 1 = event and 0 = censored.
constexpr const char* kEventCode = "1";

// ------------------------------------------------------------------ R to C++

// The request in the engine's terms: the study as the text of a CSV file
// with a header line, and the options as `pctdiff analyse` takes them.
struct Request {
  std::string dataName;
  std::string csv;
  // recordLine[r] is the line of `csv` on which data row r + 1 starts.
  std::vector<int> recordLine;
  batch::ColumnChoice choice;
  std::vector<std::string> factors;
  std::vector<std::string> levelTexts;
  // Each profile's name in the result (empty: its text) and its text.
  std::vector<std::string> profileNames;
  std::vector<std::string> profileTexts;
  std::string curve;
  std::string interval;
};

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

// Value i of a column as a CSV file gives it: a number as numberText, a
// label as it is, and a missing value (NA, or NaN) as an empty text.
std::string valueText(SEXP column, R_xlen_t i) {
  switch (TYPEOF(column)) {
    case REALSXP: {
      const double value = REAL(column)[i];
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

// `text` as one field of the CSV text: labels in quotes (each quote inside
// doubled), so that delimiters, quotes, line ends and blanks stay theirs.
std::string csvField(const std::string& text, bool label) {
  if (!label || text.empty()) return text;
  std::string field(2 * text.size() + 2, '\0');
  field.resize(csv_write(field.data(), field.size(), text.data(), text.size()));
  return field;
}

// The used columns as the text of a CSV file with a header line, one record
// per data row; records the line each row starts on.
std::string studyText(const Rcpp::List& columns, std::vector<int>& recordLine) {
  const std::vector<std::string> names = strings(columns.names());
  std::string text;
  for (std::size_t k = 0; k < names.size(); ++k) {
    text += (k == 0 ? "" : ",") + csvField(names[k], true);
  }
  text += '\n';
  int line = 1 + static_cast<int>(std::count(text.begin(), text.end() - 1, '\n'));
  const R_xlen_t rows = columns.size() == 0 ? 0 : Rf_xlength(columns[0]);
  recordLine.clear();
  recordLine.reserve(static_cast<std::size_t>(rows));
  for (R_xlen_t i = 0; i < rows; ++i) {
    std::string record;
    for (R_xlen_t k = 0; k < columns.size(); ++k) {
      SEXP column = columns[k];
      record += (k == 0 ? "" : ",") + csvField(valueText(column, i), TYPEOF(column) == STRSXP);
    }
    recordLine.push_back(++line);
    line += static_cast<int>(std::count(record.begin(), record.end(), '\n'));
    text += record;
    text += '\n';
  }
  return text;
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
    text +=
        (k == 0 ? "" : ",") + names[static_cast<std::size_t>(k)] + "=" + valueText(values[k], 0);
  }
  return text;
}

Request readRequest(SEXP from) {
  const Rcpp::List request(from);
  Request r;
  r.dataName = string(request["data_name"]);
  r.csv = studyText(Rcpp::List(request["columns"]), r.recordLine);
  batch::ColumnChoice& choice = r.choice;
  choice.time = string(request["time"]);
  choice.status = string(request["status"]);
  choice.group = string(request["group"]);
  choice.covariates = strings(request["covariates"]);
  choice.eventValue = kEventCode;
  choice.header = true;
  choice.delimiter = batch::Delimiter::kComma;
  SEXP groups = request["groups"];
  for (R_xlen_t g = 0; !Rf_isNull(groups) && g < Rf_xlength(groups); ++g) {
    choice.groups.push_back(valueText(groups, g));
  }
  r.factors = strings(request["factors"]);
  const Rcpp::NumericVector levels(request["p"]);
  for (const double p : levels) r.levelTexts.push_back(numberText(p));
  const Rcpp::List at(request["at"]);
  const std::vector<std::string> names = strings(at.names());
  for (R_xlen_t k = 0; k < at.size(); ++k) {
    r.profileNames.push_back(names.empty() ? std::string() : names[static_cast<std::size_t>(k)]);
    r.profileTexts.push_back(profileText(at[k]));
  }
  r.curve = string(request["curve"]);
  r.interval = string(request["interval"]);
  return r;
}

// ------------------------------------------------------------ the engine's run

// The arguments of pctdiff() that stand for the options of `pctdiff
// analyse` named in the engine's messages, longest option first.
constexpr std::pair<std::string_view, std::string_view> kArgumentOfOption[] = {
    {"--event-value", "formula"},
    {"--covariates", "formula"},
    {"--groups", "groups"},
    {"--status", "formula"},
    {"--group", "group"},
    {"--time", "formula"},
    {"--at", "at"},
    {"--p", "p"},
};

// The message with every option of `pctdiff analyse` replaced by the
// argument of pctdiff() that gives it ("--p: ..." becomes "'p': ...").
std::string withArguments(const std::string& message) {
  std::string text;
  for (std::size_t i = 0; i < message.size();) {
    bool replaced = false;
    for (const auto& [option, argument] : kArgumentOfOption) {
      const std::size_t end = i + option.size();
      const bool wordEnds =
          end >= message.size() ||
          !(std::isalnum(static_cast<unsigned char>(message[end])) || message[end] == '-');
      if (message.compare(i, option.size(), option) == 0 && wordEnds) {
        text += "'" + std::string(argument) + "'";
        i = end;
        replaced = true;
        break;
      }
    }
    if (!replaced) text += message[i++];
  }
  return text;
}

// The message with "NAME:LINE:" of the study text replaced by the data row
// ("NAME, row ROW:"), as the user finds it in the data frame.
std::string withRows(const std::string& message, const Request& r) {
  const std::string prefix = r.dataName + ":";
  if (message.compare(0, prefix.size(), prefix) != 0) return message;
  std::size_t end = prefix.size();
  while (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end]))) ++end;
  if (end == prefix.size() || end >= message.size() || message[end] != ':') return message;
  const int line = std::stoi(message.substr(prefix.size(), end - prefix.size()));
  const auto row =
      std::upper_bound(r.recordLine.begin(), r.recordLine.end(), line) - r.recordLine.begin();
  return r.dataName + ", row " + std::to_string(row) + ":" + message.substr(end + 1);
}

// The options this build's engine has for the curve form and the interval.
void checkMethods(const Request& r) {
  if (r.curve != "exponential") {
    throw Refusal("usage",
                  "'curve': \"" + r.curve + "\" is not available in this build of pctdiff");
  }
  if (r.interval != "test") {
    throw Refusal("usage",
                  "'interval': \"" + r.interval + "\" is not available in this build of pctdiff");
  }
}

// The reader of this build reads every covariate as a number.
void checkFactors(const Request& r) {
  if (r.factors.empty()) return;
  std::string names;
  for (const std::string& name : r.factors) names += (names.empty() ? "" : ", ") + name;
  throw Refusal("usage",
                "'formula': " + names +
                    ": covariates that are factors, characters or logicals are not read by "
                    "this build of pctdiff; give them as numbers");
}

// The pages of `pctdiff analyse --plot`: one per query in output order,
// then a summary per profile with enough levels.
std::vector<plot::Page> analysisPages(const AnalysisResult& result) {
  const batch::StudyTable& table = result.table;
  std::vector<plot::Page> pages;
  std::vector<plot::Page> summaries;
  std::size_t first = 0;
  while (first < result.queries.size()) {
    const std::string& profile = result.queries[first].profile;
    const PlotLabels labels{table.groups[0].label, table.groups[1].label, table.timeName, profile};
    std::vector<EngineReal> levels;
    std::vector<QueryAnswer> answers;
    std::size_t next = first;
    for (; next < result.queries.size() && result.queries[next].profile == profile; ++next) {
      const batch::QueryResult& query = result.queries[next];
      pages.emplace_back(queryPage(result.fitted,
                                   query.covariates.data(),
                                   query.p,
                                   query.answer,
                                   result.crit95,
                                   result.crit90,
                                   labels));
      levels.push_back(query.p);
      answers.push_back(query.answer);
    }
    if (std::optional<plot::SummaryPage> summary = summaryPage(levels, answers, labels)) {
      summaries.emplace_back(std::move(*summary));
    }
    first = next;
  }
  pages.insert(pages.end(), summaries.begin(), summaries.end());
  return pages;
}

std::vector<std::string> reportLines(const AnalysisResult& result) {
  std::ostringstream text;
  batch::writeText(result, text);
  std::istringstream lines(text.str());
  std::vector<std::string> report;
  for (std::string line; std::getline(lines, line);) report.push_back(line);
  return report;
}

// Everything a run hands to R.
struct Outcome {
  AnalysisResult result;
  std::vector<std::string> report;
  std::vector<plot::Page> pages;
};

// The run of `pctdiff analyse` on the request, with the checks in the
// command's order. Uses no R API, so that it may run on any thread.
Outcome runRequest(const Request& r) {
  try {
    batch::checkColumnChoice(r.choice);
    checkFactors(r);
    checkMethods(r);
    const std::vector<EngineReal> levels = batch::parseLevels(r.levelTexts);
    std::istringstream in(r.csv);
    batch::StudyTable table = batch::readStudyTable(in, r.dataName, r.choice);
    std::vector<batch::Profile> profiles =
        batch::parseProfiles(r.profileTexts, table.covariateNames, table.means);
    for (std::size_t k = 0; k < profiles.size(); ++k) {
      if (!r.profileNames[k].empty()) profiles[k].name = r.profileNames[k];
    }
    Outcome outcome;
    std::string printed;
    outcome.result = batch::runAnalysis(std::move(table), profiles, levels, printed);
    outcome.report = reportLines(outcome.result);
    outcome.pages = analysisPages(outcome.result);
    return outcome;
  } catch (const batch::UsageProblem& problem) {
    throw Refusal("usage", withArguments(problem.what()));
  } catch (const batch::InputProblem& problem) {
    throw Refusal("input", withArguments(withRows(problem.what(), r)));
  } catch (const batch::FitStopped& stopped) {
    std::string messages;
    for (const std::string& message : batch::printedMessages(stopped.messages)) {
      messages += (messages.empty() ? "" : "; ") + message;
    }
    throw Refusal("fit", "the numerical routines stopped the fit: " + messages);
  }
}

// ------------------------------------------------------------------ C++ to R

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

template <class Real>
Rcpp::NumericVector reals(const std::vector<Real>& values) {
  return Rcpp::NumericVector(values.begin(), values.end());
}

template <class Real>
double realOrNA(bool defined, Real value) {
  return defined ? static_cast<double>(value) : NA_REAL;
}

template <class Real>
double realOrNA(const std::optional<Real>& value) {
  return value ? static_cast<double>(*value) : NA_REAL;
}

Rcpp::List dataToR(const batch::StudyTable& table) {
  std::vector<std::string> labels;
  Rcpp::IntegerVector rows;
  Rcpp::IntegerVector events;
  for (const batch::GroupSummary& group : table.groups) {
    labels.push_back(group.label);
    rows.push_back(group.rows);
    events.push_back(group.events);
  }
  return Rcpp::List::create(
      _["name"] = text(table.file),
      _["rows_read"] = table.rowsRead,
      _["rows_used"] = table.rowsUsed,
      _["left_out"] = table.rowsLeftOut,
      _["groups"] =
          Rcpp::List::create(_["label"] = texts(labels), _["rows"] = rows, _["events"] = events));
}

Rcpp::List fitToR(const AnalysisResult& result) {
  const int nef = static_cast<int>(result.coefficients.size());
  std::vector<std::string> names;
  Rcpp::NumericVector estimate(nef);
  Rcpp::NumericVector se(nef);
  Rcpp::NumericVector z(nef);
  Rcpp::NumericVector pValue(nef);
  Rcpp::NumericVector hazardRatio(nef);
  for (int k = 0; k < nef; ++k) {
    const batch::Coefficient& c = result.coefficients[static_cast<std::size_t>(k)];
    names.push_back(c.name);
    estimate[k] = c.estimate;
    se[k] = c.se;
    z[k] = c.z;
    pValue[k] = c.pValue;
    hazardRatio[k] = c.hazardRatio;
  }
  Rcpp::NumericMatrix covariance(nef, nef);
  const int ldcov = result.fitted.ldcov();
  for (int j = 0; j < nef; ++j) {
    for (int i = 0; i < nef; ++i) covariance(i, j) = result.fitted.cov()[i + j * ldcov];
  }
  covariance.attr("dimnames") = Rcpp::List::create(texts(names), texts(names));
  return Rcpp::List::create(_["loglik"] = static_cast<double>(result.loglik),
                            _["coefficients"] = Rcpp::List::create(_["name"] = texts(names),
                                                                   _["estimate"] = estimate,
                                                                   _["se"] = se,
                                                                   _["z"] = z,
                                                                   _["p_value"] = pValue,
                                                                   _["hazard_ratio"] = hazardRatio),
                            _["vcov"] = covariance,
                            _["warnings"] = texts(result.warnings));
}

// The queries as the columns of the CSV of `pctdiff analyse`, a number that
// the CSV leaves empty NA.
Rcpp::List queriesToR(const AnalysisResult& result) {
  const std::vector<batch::QueryResult>& queries = result.queries;
  const std::vector<std::string>& covariates = result.table.covariateNames;
  const auto n = static_cast<R_xlen_t>(queries.size());
  std::vector<std::string> profile;
  std::vector<std::string> status;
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
  for (R_xlen_t q = 0; q < n; ++q) {
    const batch::QueryResult& query = queries[static_cast<std::size_t>(q)];
    const QueryAnswer& answer = query.answer;
    profile.push_back(query.profile);
    status.push_back(batch::statusWord(answer.outcome));
    p[q] = query.p;
    survivalLevel[q] = query.survivalLevel;
    for (std::size_t k = 0; k < covariates.size(); ++k) values[k][q] = query.covariates[k];
    const bool times = batch::timesDefined(answer);
    const bool limits95 = batch::limitsDefined(answer, true);
    const bool limits90 = batch::limitsDefined(answer, false);
    const DifferenceIntervals& limits = answer.intervals;
    time1[q] = realOrNA(times, answer.Q1);
    time2[q] = realOrNA(times, answer.Q2);
    difference[q] = realOrNA(times, answer.Q1 - answer.Q2);
    lower95[q] = realOrNA(limits95, limits.lower95);
    upper95[q] = realOrNA(limits95, limits.upper95);
    lower90[q] = realOrNA(limits90, limits.lower90);
    upper90[q] = realOrNA(limits90, limits.upper90);
  }
  std::vector<std::string> names = {"profile", "p", "survival_level"};
  Rcpp::List columns = Rcpp::List::create(texts(profile), p, survivalLevel);
  for (std::size_t k = 0; k < covariates.size(); ++k) {
    names.push_back(covariates[k]);
    columns.push_back(values[k]);
  }
  for (const char* name : {"time_group1",
                           "time_group2",
                           "difference",
                           "lower95",
                           "upper95",
                           "lower90",
                           "upper90",
                           "status"}) {
    names.emplace_back(name);
  }
  for (const Rcpp::NumericVector& column :
       {time1, time2, difference, lower95, upper95, lower90, upper90}) {
    columns.push_back(column);
  }
  columns.push_back(texts(status));
  columns.attr("names") = texts(names);
  return columns;
}

Rcpp::List curveToR(const plot::StepCurve& curve) {
  return Rcpp::List::create(_["label"] = text(curve.label),
                            _["time"] = reals(curve.time),
                            _["survival"] = reals(curve.survival));
}

SEXP intervalToR(const std::optional<plot::Interval>& interval) {
  if (!interval) return R_NilValue;
  return Rcpp::NumericVector::create(interval->lower, interval->upper);
}

Rcpp::List pageToR(const plot::QueryPage& page) {
  SEXP statistic = R_NilValue;
  Rcpp::List profile;
  if (page.statistic) {
    const plot::StatisticProfile& s = *page.statistic;
    profile = Rcpp::List::create(_["delta"] = reals(s.delta),
                                 _["value"] = reals(s.value),
                                 _["grid_low"] = static_cast<double>(s.gridLow),
                                 _["grid_high"] = static_cast<double>(s.gridHigh),
                                 _["crit95"] = static_cast<double>(s.crit95),
                                 _["crit90"] = static_cast<double>(s.crit90),
                                 _["ci95"] = intervalToR(s.ci95),
                                 _["ci90"] = intervalToR(s.ci90),
                                 _["difference"] = static_cast<double>(s.difference));
    statistic = profile;
  }
  return Rcpp::List::create(_["type"] = "query",
                            _["title"] = text(page.title),
                            _["subtitle"] = text(page.subtitle),
                            _["note"] = text(page.note),
                            _["time_label"] = text(page.timeLabel),
                            _["group1"] = curveToR(page.group1),
                            _["group2"] = curveToR(page.group2),
                            _["p"] = static_cast<double>(page.p),
                            _["time1"] = realOrNA(page.time1),
                            _["time2"] = realOrNA(page.time2),
                            _["statistic"] = statistic);
}

Rcpp::List pageToR(const plot::SummaryPage& page) {
  const auto n = static_cast<R_xlen_t>(page.points.size());
  Rcpp::NumericVector p(n);
  Rcpp::NumericVector difference(n);
  Rcpp::NumericVector lower95(n);
  Rcpp::NumericVector upper95(n);
  Rcpp::NumericVector lower90(n);
  Rcpp::NumericVector upper90(n);
  for (R_xlen_t i = 0; i < n; ++i) {
    const plot::SummaryPoint& point = page.points[static_cast<std::size_t>(i)];
    p[i] = point.p;
    difference[i] = point.difference;
    lower95[i] = point.ci95 ? static_cast<double>(point.ci95->lower) : NA_REAL;
    upper95[i] = point.ci95 ? static_cast<double>(point.ci95->upper) : NA_REAL;
    lower90[i] = point.ci90 ? static_cast<double>(point.ci90->lower) : NA_REAL;
    upper90[i] = point.ci90 ? static_cast<double>(point.ci90->upper) : NA_REAL;
  }
  return Rcpp::List::create(_["type"] = "summary",
                            _["title"] = text(page.title),
                            _["subtitle"] = text(page.subtitle),
                            _["note"] = text(page.note),
                            _["time_label"] = text(page.timeLabel),
                            _["group1"] = text(page.group1),
                            _["group2"] = text(page.group2),
                            _["points"] = Rcpp::List::create(_["p"] = p,
                                                             _["difference"] = difference,
                                                             _["lower95"] = lower95,
                                                             _["upper95"] = upper95,
                                                             _["lower90"] = lower90,
                                                             _["upper90"] = upper90));
}

Rcpp::List outcomeToR(const Outcome& outcome) {
  Rcpp::List pages(outcome.pages.size());
  for (std::size_t i = 0; i < outcome.pages.size(); ++i) {
    pages[static_cast<R_xlen_t>(i)] =
        std::visit([](const auto& page) { return pageToR(page); }, outcome.pages[i]);
  }
  return Rcpp::List::create(_["data"] = dataToR(outcome.result.table),
                            _["fit"] = fitToR(outcome.result),
                            _["queries"] = queriesToR(outcome.result),
                            _["report"] = texts(outcome.report),
                            _["pages"] = pages);
}

}  // namespace

Rcpp::List runStudy(SEXP request) {
  return outcomeToR(runRequest(readRequest(request)));
}

Rcpp::List runStudyOnThreads(SEXP request, int copies) {
  const Request r = readRequest(request);
  const auto count = static_cast<std::size_t>(std::max(copies, 0));
  std::vector<std::optional<Outcome>> outcomes(count);
  std::vector<std::exception_ptr> failures(count);
  {
    std::vector<std::jthread> threads;
    for (std::size_t c = 0; c < count; ++c) {
      threads.emplace_back([&r, &outcomes, &failures, c] {
        try {
          outcomes[c] = runRequest(r);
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
      results[i] = outcomeToR(*outcomes[c]);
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

Rcpp::List engineTraits() {
  return Rcpp::List::create(_["precision"] = kSinglePrecision ? "single" : "double",
                            _["reentrant"] = kReentrant);
}

}  // namespace pctdiff::rpkg
