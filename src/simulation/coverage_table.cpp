/*
 * Prints query summaries in three forms: aligned text, CSV and Markdown. The text and Markdown
 * writers turn figures into short rounded strings, some of them replaced by "-" where no data
 * stands behind them, while the CSV writer keeps full precision and plain zeros. Text lines go
 * through writeTextLine, CSV and Markdown lines through writeRecord. In the text and CSV tables,
 * headers and values are separate lists matched only by position, whereas a Markdown column
 * carries its header and its formatter together. The Markdown writer also expects the summaries of
 * one query to be adjacent, since it merges them into one row.
 */
#include "simulation/coverage_table.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <iterator>
#include <ostream>
#include <system_error>

namespace pctdiff {

// The order is that of the fields in writeCoverageCsv: ten fields that describe the run, six for
// each level, then the 26 others, 48 in all. A new column has to go to the same place in both
// lists. The definition has external linkage only because the included header declares it extern;
// a const at namespace scope is otherwise local to its file.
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
                                                      "no_interval90_share",
                                                      "method",
                                                      "point_outside95_share",
                                                      "point_outside90_share",
                                                      "median_crit95",
                                                      "median_crit90",
                                                      "left_out_share",
                                                      "bootstrap_failed_share",
                                                      "estimand",
                                                      "quantity",
                                                      "time",
                                                      "open95_share",
                                                      "open90_share",
                                                      "median_crit95_lower",
                                                      "median_crit95_upper",
                                                      "median_crit90_lower",
                                                      "median_crit90_upper",
                                                      "tested",
                                                      "reject05_share",
                                                      "reject10_share",
                                                      "reject05_inside_share"};

namespace {

// The shortest decimal form that reads back to VALUE.
std::string shortest(double value) {
  char buffer[32];
  const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating null, so the end has to come from written.ptr. Unlike snprintf,
  // it ignores the locale, so the decimal sign is a point and cannot clash with the CSV comma.
  return written.ec == std::errc() ? std::string(buffer, written.ptr) : std::string("nan");
}

// FORMAT must be a printf format for exactly one double. Text beyond 31 characters is cut by
// snprintf, which still terminates the buffer.
std::string fixed(double value, const char* format) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string percent(double fraction, const char* format) {
  return fixed(100.0 * fraction, format);
}

// "94.8 (0.5)": a coverage in percent with its standard error.
std::string coverageCell(const IntervalSummary& level) {
  return percent(level.coverage, "%.1f") + " (" + percent(level.coverageError, "%.1f") + ")";
}

// Every value but kMarginal is written as "conditional", so a further enumerator would need its
// own case.
const char* estimandName(Estimand estimand) {
  return estimand == Estimand::kMarginal ? "marginal" : "conditional";
}

// A level's figure, or "-" when the level has no interval (the survival
// differences have none at 90 %).
std::string ifIntervals(const IntervalSummary& level, const std::string& cell) {
  // The summary holds 0 both for a true zero and for an empty denominator; the count of intervals
  // tells them apart. CELL is already formatted by the caller and is dropped when there are none.
  return level.intervals > 0 ? cell : "-";
}

// A figure of the p-values, or "-" when the method gave none (the
// dialogue's engine).
std::string ifTested(const QuerySummary& summary, const std::string& cell) {
  return summary.tested > 0 ? cell : "-";
}

// The format of a difference, a width, a bias: two decimals in time
// units, three for survival probabilities.
const char* valueFormat(const QuerySummary& summary) {
  return summary.quantity == QueryQuantity::kSurvival ? "%.3f" : "%.2f";
}

// Decides by the name stored from methodName, so the text here has to stay the same as the name
// given to the calibrated method; otherwise its columns would show "-" or vanish from the Markdown
// table.
bool calibrated(const QuerySummary& summary) {
  return summary.method == "calibrated";
}

// The width of the scenario column of the text table: at least
// kScenarioWidth, and one more than the longest name.
constexpr std::size_t kScenarioWidth = 21;

void writeTextLine(std::ostream& out,
                   std::size_t scenarioWidth,
                   const std::string& scenario,
                   const std::string& query,
                   const std::string& method,
                   const std::vector<std::string>& cells) {
  char buffer[64];
  // The sizes are unsigned, so without std::min a name longer than the column would make the
  // subtraction wrap to a huge count. The name is streamed directly and never cut.
  out << scenario << std::string(scenarioWidth - std::min(scenarioWidth, scenario.size()), ' ');
  std::snprintf(buffer, sizeof buffer, "%-16s%-11s", query.c_str(), method.c_str());
  out << buffer;
  // Widths of the columns after the names.
  static constexpr int widths[] = {5, 6, 8, 12, 6, 6, 12, 6, 6, 7, 7, 8, 8,
                                   7, 6, 6, 6,  6, 6, 6,  6, 6, 6, 7, 7};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Beyond the table of widths (a column added without one), six.
    const int width = i < std::size(widths) ? widths[i] : widths[std::size(widths) - 1];
    // The width is a minimum, so a longer cell shifts the rest of its line instead of losing
    // digits. A full coverage cell, "100.0 (0.0)", has 11 characters and leaves one space in its
    // column of 12. Cells past the table take its last width, 7.
    std::snprintf(buffer, sizeof buffer, "%*s", width, cells[i].c_str());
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

// Puts SEPARATOR between fields only, with START and END around the line: {a, b} becomes "a,b" for
// CSV and "| a | b |" for Markdown. Fields are written as they are, without quoting or escaping,
// so they must not hold the separator themselves.
void writeRecord(std::ostream& out,
                 const std::vector<std::string>& fields,
                 const char* separator,
                 const char* start,
                 const char* end) {
  out << start;
  for (std::size_t i = 0; i < fields.size(); ++i) out << (i > 0 ? separator : "") << fields[i];
  out << end << '\n';
}

// A Markdown column: its header, whether only calibrated methods fill it,
// and the cell of one method.
struct MarkdownColumn {
  const char* header;
  // When true, the column is dropped from a table without calibrated methods, and other methods
  // are passed over within its cells.
  bool calibratedOnly;
  std::function<std::string(const QuerySummary&)> cell;
};

// The table's columns in print order. The list is built once, on the first call, and lives to the
// end of the program, so callers may keep pointers to its elements.
const std::vector<MarkdownColumn>& markdownColumns() {
  static const std::vector<MarkdownColumn> columns = {
      {"95 % cover",
       false,
       [](const QuerySummary& s) {
         return ifIntervals(s.level95, percent(s.level95.coverage, "%.1f"));
       }},
      {"95 % misses below+above",
       false,
       [](const QuerySummary& s) {
         return ifIntervals(
             s.level95,
             percent(s.level95.belowLower, "%.1f") + "+" + percent(s.level95.aboveUpper, "%.1f"));
       }},
      {"90 % cover",
       false,
       [](const QuerySummary& s) {
         return ifIntervals(s.level90, percent(s.level90.coverage, "%.1f"));
       }},
      {"width 95 %",
       false,
       [](const QuerySummary& s) {
         return ifIntervals(s.level95, fixed(s.level95.meanWidth, valueFormat(s)));
       }},
      {"width 90 %",
       false,
       [](const QuerySummary& s) {
         return ifIntervals(s.level90, fixed(s.level90.meanWidth, valueFormat(s)));
       }},
      {"refused %", false, [](const QuerySummary& s) { return percent(s.refusedShare, "%.1f"); }},
      {"point outside 95 %",
       false,
       [](const QuerySummary& s) { return percent(s.level95.pointOutside, "%.1f"); }},
      {"open 95 %",
       false,
       [](const QuerySummary& s) {
         return ifIntervals(s.level95, percent(s.level95.openShare, "%.1f"));
       }},
      {"rejects no difference at 5 %",
       false,
       [](const QuerySummary& s) { return ifTested(s, percent(s.reject05Share, "%.1f")); }},
      {"at 10 %",
       false,
       [](const QuerySummary& s) { return ifTested(s, percent(s.reject10Share, "%.1f")); }},
      {"median c95 lower, upper / c90 lower, upper",
       true,
       [](const QuerySummary& s) {
         // Four medians in one cell, such as "1.95, 2.01 / 1.63, 1.68"; a level without intervals
         // shows 0.00 here, not "-".
         return fixed(s.level95.medianCriticalLower, "%.2f") + ", " +
                fixed(s.level95.medianCriticalUpper, "%.2f") + " / " +
                fixed(s.level90.medianCriticalLower, "%.2f") + ", " +
                fixed(s.level90.medianCriticalUpper, "%.2f");
       }},
      {"left out %", true, [](const QuerySummary& s) { return percent(s.leftOutShare, "%.1f"); }},
      {"failed %",
       true,
       [](const QuerySummary& s) { return percent(s.bootstrapFailedShare, "%.1f"); }},
  };
  return columns;
}

}  // namespace

void writeCoverageText(std::ostream& out, const std::vector<QuerySummary>& summaries) {
  std::size_t width = kScenarioWidth;
  // The extra one keeps a space after the longest name: 25 characters give a column of 26, while
  // names up to 20 stay at the minimum of 21.
  for (const QuerySummary& s : summaries) width = std::max(width, s.scenario.size() + 1);
  // The header goes through the same function as the values, so it lines up with them. These 25
  // titles, the values below and the widths in writeTextLine share one order, and a change to one
  // needs the same change in the others.
  writeTextLine(
      out,
      width,
      "scenario",
      "query",
      "method",
      {"n",     "cens%", "true",    "cov95 (se)", "<lo%",  ">up%",  "cov90 (se)", "<lo%", ">up%",
       "bias",  "rmse",  "width95", "width90",    "reps",  "ref%",  "noCI%",      "out%", "c95lo",
       "c95up", "c90lo", "c90up",   "left%",      "fail%", "rej5%", "rej10%"});
  for (const QuerySummary& s : summaries) {
    const bool calibration = calibrated(s);
    // For other methods the bootstrap sums were never filled, so a printed 0.0 would look like a
    // bootstrap without losses.
    auto onlyCalibrated = [&](const std::string& cell) { return calibration ? cell : "-"; };
    writeTextLine(out,
                  width,
                  s.scenario,
                  s.query,
                  s.method,
                  {std::to_string(s.nobs1),
                   percent(s.censoredShare, "%.1f"),
                   fixed(s.trueDifference, valueFormat(s)),
                   ifIntervals(s.level95, coverageCell(s.level95)),
                   ifIntervals(s.level95, percent(s.level95.belowLower, "%.1f")),
                   ifIntervals(s.level95, percent(s.level95.aboveUpper, "%.1f")),
                   ifIntervals(s.level90, coverageCell(s.level90)),
                   ifIntervals(s.level90, percent(s.level90.belowLower, "%.1f")),
                   ifIntervals(s.level90, percent(s.level90.aboveUpper, "%.1f")),
                   fixed(s.bias, valueFormat(s)),
                   fixed(s.rmse, valueFormat(s)),
                   ifIntervals(s.level95, fixed(s.level95.meanWidth, valueFormat(s))),
                   ifIntervals(s.level90, fixed(s.level90.meanWidth, valueFormat(s))),
                   std::to_string(s.replicates),
                   percent(s.refusedShare, "%.1f"),
                   percent(s.no95Share, "%.1f"),
                   percent(s.level95.pointOutside, "%.1f"),
                   onlyCalibrated(fixed(s.level95.medianCriticalLower, "%.2f")),
                   onlyCalibrated(fixed(s.level95.medianCriticalUpper, "%.2f")),
                   onlyCalibrated(fixed(s.level90.medianCriticalLower, "%.2f")),
                   onlyCalibrated(fixed(s.level90.medianCriticalUpper, "%.2f")),
                   onlyCalibrated(percent(s.leftOutShare, "%.1f")),
                   onlyCalibrated(percent(s.bootstrapFailedShare, "%.1f")),
                   ifTested(s, percent(s.reject05Share, "%.1f")),
                   ifTested(s, percent(s.reject10Share, "%.1f"))});
  }
}

void writeCoverageCsv(std::ostream& out, const std::vector<QuerySummary>& summaries) {
  writeRecord(out, kCoverageCsvColumns, ",", "", "");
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
    // The braces form an initializer_list of std::string, which needs one element type throughout;
    // that is why estimandName's C string is wrapped in std::string. The list lives until the loop
    // ends.
    for (const std::string& field : {shortest(s.bias),
                                     shortest(s.rmse),
                                     std::to_string(s.estimates),
                                     shortest(s.refusedShare),
                                     shortest(s.no95Share),
                                     shortest(s.no90Share),
                                     s.method,
                                     shortest(s.level95.pointOutside),
                                     shortest(s.level90.pointOutside),
                                     shortest(s.level95.medianCritical),
                                     shortest(s.level90.medianCritical),
                                     shortest(s.leftOutShare),
                                     shortest(s.bootstrapFailedShare),
                                     std::string(estimandName(s.estimand)),
                                     std::string(quantityName(s.quantity)),
                                     shortest(s.time),
                                     shortest(s.level95.openShare),
                                     shortest(s.level90.openShare),
                                     shortest(s.level95.medianCriticalLower),
                                     shortest(s.level95.medianCriticalUpper),
                                     shortest(s.level90.medianCriticalLower),
                                     shortest(s.level90.medianCriticalUpper),
                                     std::to_string(s.tested),
                                     shortest(s.reject05Share),
                                     shortest(s.reject10Share),
                                     shortest(s.reject05InsideShare)}) {
      fields.push_back(field);
    }
    writeRecord(out, fields, ",", "", "");
  }
}

void writeCoverageMarkdown(std::ostream& out, const std::vector<QuerySummary>& summaries) {
  // The rows: runs of summaries of one scenario and query.
  std::vector<std::pair<std::size_t, std::size_t>> rows;
  for (std::size_t i = 0; i < summaries.size(); ++i) {
    // An entry is the index of a row's first summary and the number of summaries in the row:
    // scenario and query pairs a, a, b give (0, 2) and (2, 1). Only neighbours are merged, so a
    // pair that comes back later starts a second row. The empty test has to come first, as
    // rows.back() needs an element.
    const bool same = !rows.empty() &&
                      summaries[rows.back().first].scenario == summaries[i].scenario &&
                      summaries[rows.back().first].query == summaries[i].query;
    if (same) {
      ++rows.back().second;
    } else {
      rows.emplace_back(i, 1);
    }
  }
  // No summaries, no output, not even a header. Past this point there is at least one row, so
  // methodLists[0] below exists.
  if (rows.empty()) return;

  // The methods of each row, joined; the line above the table names those
  // of the first row, and the others' when rows differ (not every method
  // answers every query).
  bool anyCalibrated = false;
  std::vector<std::string> methodLists;
  for (const auto& [first, count] : rows) {
    std::string methods;
    for (std::size_t i = first; i < first + count; ++i) {
      methods += (methods.empty() ? "" : " / ") + summaries[i].method;
      anyCalibrated = anyCalibrated || calibrated(summaries[i]);
    }
    // Each different list is kept once, in order of first appearance, so the first row's list
    // stays at index 0.
    if (std::find(methodLists.begin(), methodLists.end(), methods) == methodLists.end()) {
      methodLists.push_back(methods);
    }
  }
  out << "Each cell: " << methodLists[0];
  for (std::size_t i = 1; i < methodLists.size(); ++i) {
    out << (i == 1 ? " (in rows that other methods answer: " : "; ") << methodLists[i];
  }
  out << (methodLists.size() > 1 ? ")" : "") << ".\n\n";

  std::vector<std::string> header = {"scenario", "query", "cens. %", "true diff."};
  std::vector<const MarkdownColumn*> columns;
  for (const MarkdownColumn& column : markdownColumns()) {
    // Header and columns are filled in the same step, so they stay matched: 14 headers without
    // calibrated methods, 17 with them.
    if (column.calibratedOnly && !anyCalibrated) continue;
    columns.push_back(&column);
    header.emplace_back(column.header);
  }
  writeRecord(out, header, " | ", "| ", " |");
  std::vector<std::string> rule = {"---", "---"};
  // The two name columns keep the default alignment and the rest is right-aligned. A Markdown
  // table needs as many cells in this line as in the header, hence the size taken from there.
  rule.resize(header.size(), "--:");
  writeRecord(out, rule, "|", "|", "|");

  for (const auto& [first, count] : rows) {
    // Censoring and the true difference depend on the scenario and query, not on the method, so
    // the first summary speaks for the row.
    const QuerySummary& lead = summaries[first];
    std::vector<std::string> cells = {lead.scenario,
                                      lead.query,
                                      percent(lead.censoredShare, "%.1f"),
                                      fixed(lead.trueDifference, valueFormat(lead))};
    for (const MarkdownColumn* column : columns) {
      std::string cell;
      for (std::size_t i = first; i < first + count; ++i) {
        // A skipped method leaves no placeholder: in a row of one calibrated and one other method
        // the cell holds a single value. A row without calibrated methods gets an empty cell,
        // which still has to be written to keep the later cells in place.
        if (column->calibratedOnly && !calibrated(summaries[i])) continue;
        cell += (cell.empty() ? "" : " / ") + column->cell(summaries[i]);
      }
      cells.push_back(cell);
    }
    writeRecord(out, cells, " | ", "| ", " |");
  }
}

}  // namespace pctdiff
