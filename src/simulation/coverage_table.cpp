#include "simulation/coverage_table.h"

#include <charconv>
#include <cstdio>
#include <ostream>
#include <system_error>

namespace pctdiff {

const std::vector<std::string> kCoverageCsvColumns = {"scenario",
                                                      "query",
                                                      "nobs1",
                                                      "nobs2",
                                                      "p",
                                                      "true_difference",
                                                      "replicates",
                                                      "fitted",
                                                      "warned_fits",
                                                      "censored_share",
                                                      "coverage95",
                                                      "coverage95_se",
                                                      "below_lower95",
                                                      "above_upper95",
                                                      "width95",
                                                      "intervals95",
                                                      "coverage90",
                                                      "coverage90_se",
                                                      "below_lower90",
                                                      "above_upper90",
                                                      "width90",
                                                      "intervals90",
                                                      "bias",
                                                      "rmse",
                                                      "estimates",
                                                      "refused_share",
                                                      "no_interval95_share",
                                                      "no_interval90_share"};

namespace {

// The shortest decimal form that reads back to VALUE.
std::string shortest(double value) {
  char buffer[32];
  const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return written.ec == std::errc() ? std::string(buffer, written.ptr) : std::string("nan");
}

std::string percent(double fraction, const char* format) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, 100.0 * fraction);
  return buffer;
}

std::string fixed(double value, const char* format) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// "94.8 (0.5)": a coverage in percent with its standard error.
std::string coverageCell(const IntervalSummary& level) {
  return percent(level.coverage, "%.1f") + " (" + percent(level.coverageError, "%.1f") + ")";
}

void writeTextLine(std::ostream& out,
                   const std::string& scenario,
                   const std::string& query,
                   const std::vector<std::string>& cells) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%-21s%-15s", scenario.c_str(), query.c_str());
  out << buffer;
  // Widths of the columns after the two names.
  static const int widths[] = {5, 6, 8, 12, 6, 6, 12, 6, 6, 7, 7, 8, 8, 8, 6, 6};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "%*s", widths[i], cells[i].c_str());
    out << buffer;
  }
  out << '\n';
}

// One level's six CSV fields: coverage, its standard error, the two miss
// shares, the mean width and the number of intervals.
void appendLevelFields(const IntervalSummary& level, std::vector<std::string>& fields) {
  fields.push_back(shortest(level.coverage));
  fields.push_back(shortest(level.coverageError));
  fields.push_back(shortest(level.belowLower));
  fields.push_back(shortest(level.aboveUpper));
  fields.push_back(shortest(level.meanWidth));
  fields.push_back(std::to_string(level.intervals));
}

void writeCsvRecord(std::ostream& out, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) out << (i > 0 ? "," : "") << fields[i];
  out << '\n';
}

}  // namespace

void writeCoverageText(std::ostream& out, const std::vector<QuerySummary>& summaries) {
  writeTextLine(out,
                "scenario",
                "query",
                {"n",
                 "cens%",
                 "true",
                 "cov95 (se)",
                 "<lo%",
                 ">up%",
                 "cov90 (se)",
                 "<lo%",
                 ">up%",
                 "bias",
                 "rmse",
                 "width95",
                 "width90",
                 "reps",
                 "ref%",
                 "noCI%"});
  for (const QuerySummary& summary : summaries) {
    writeTextLine(out,
                  summary.scenario,
                  summary.query,
                  {std::to_string(summary.nobs1),
                   percent(summary.censoredShare, "%.1f"),
                   fixed(summary.trueDifference, "%.2f"),
                   coverageCell(summary.level95),
                   percent(summary.level95.belowLower, "%.1f"),
                   percent(summary.level95.aboveUpper, "%.1f"),
                   coverageCell(summary.level90),
                   percent(summary.level90.belowLower, "%.1f"),
                   percent(summary.level90.aboveUpper, "%.1f"),
                   fixed(summary.bias, "%.2f"),
                   fixed(summary.rmse, "%.2f"),
                   fixed(summary.level95.meanWidth, "%.2f"),
                   fixed(summary.level90.meanWidth, "%.2f"),
                   std::to_string(summary.replicates),
                   percent(summary.refusedShare, "%.1f"),
                   percent(summary.no95Share, "%.1f")});
  }
}

void writeCoverageCsv(std::ostream& out, const std::vector<QuerySummary>& summaries) {
  writeCsvRecord(out, kCoverageCsvColumns);
  for (const QuerySummary& s : summaries) {
    std::vector<std::string> fields = {s.scenario,
                                       s.query,
                                       std::to_string(s.nobs1),
                                       std::to_string(s.nobs2),
                                       shortest(s.p),
                                       shortest(s.trueDifference),
                                       std::to_string(s.replicates),
                                       std::to_string(s.fitted),
                                       std::to_string(s.warnedFits),
                                       shortest(s.censoredShare)};
    appendLevelFields(s.level95, fields);
    appendLevelFields(s.level90, fields);
    for (const std::string& field : {shortest(s.bias),
                                     shortest(s.rmse),
                                     std::to_string(s.estimates),
                                     shortest(s.refusedShare),
                                     shortest(s.no95Share),
                                     shortest(s.no90Share)}) {
      fields.push_back(field);
    }
    writeCsvRecord(out, fields);
  }
}

}  // namespace pctdiff
