/*
 * Writes the query summaries as a fixed-width text table, as CSV or as a Markdown table. Each
 * writer turns the figures into strings first, then hands a row of cells to writeTextLine or
 * writeRecord, which handle only layout. Text and Markdown round through fixed and percent, while
 * CSV keeps full precision through shortest. The text and CSV writers match cells to headers by
 * position, so a column has to be added at the same place in both lists; the Markdown columns
 * carry header and cell function together.
 */
#include "simulation/coverage_table.h"

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <ostream>
#include <system_error>

namespace pctdiff {

// The order must match the fields built in writeCoverageCsv: 10 that describe the query and its
// replicates, 6 for each of the two levels, then 13 more, 35 in all. Nothing checks this at run
// time. The extern declaration in the header gives this const object external linkage.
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
                                                      "mean_crit95",
                                                      "mean_crit90",
                                                      "left_out_share",
                                                      "bootstrap_failed_share"};

namespace {

// The shortest decimal form that reads back to VALUE.
std::string shortest(double value) {
  // to_chars writes no terminating zero, so the string is built from the range up to written.ptr.
  // The shortest form of a double needs at most 24 characters, which fits the buffer. 0.95 comes
  // out as "0.95", while 0.1 + 0.2 comes out as "0.30000000000000004".
  char buffer[32];
  const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return written.ec == std::errc() ? std::string(buffer, written.ptr) : std::string("nan");
}

// `format` must hold exactly one conversion for a double, such as "%.2f". Results longer than 31
// characters are cut to fit the buffer.
std::string fixed(double value, const char* format) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Scales before rounding, so 0.9484 with "%.1f" gives "94.8"; the format sets the decimals of the
// percentage, not of the fraction.
std::string percent(double fraction, const char* format) {
  return fixed(100.0 * fraction, format);
}

// "94.8 (0.5)": a coverage in percent with its standard error.
std::string coverageCell(const IntervalSummary& level) {
  return percent(level.coverage, "%.1f") + " (" + percent(level.coverageError, "%.1f") + ")";
}

// QuerySummary holds no interval kind, so the method's name decides. The match is exact: any other
// spelling is treated as not calibrated, and its calibration figures are hidden in the text and
// Markdown tables.
bool calibrated(const QuerySummary& summary) {
  return summary.method == "calibrated";
}

// Serves the header and the data lines alike, so both get the same column widths. `cells` may hold
// no more entries than `widths` has, 21, because the loop indexes that array without a check.
void writeTextLine(std::ostream& out,
                   const std::string& scenario,
                   const std::string& query,
                   const std::string& method,
                   const std::vector<std::string>& cells) {
  char buffer[64];
  // The three widths are minimums that add up to 48. A longer name pushes the rest of the line to
  // the right, and the buffer cuts the combined names at 63 characters.
  std::snprintf(
      buffer, sizeof buffer, "%-21s%-16s%-11s", scenario.c_str(), query.c_str(), method.c_str());
  out << buffer;
  // Widths of the columns after the names.
  static const int widths[] = {5, 6, 8, 12, 6, 6, 12, 6, 6, 7, 7, 8, 8, 7, 6, 6, 6, 6, 6, 6, 6};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Right-aligned, so numbers with equal decimals line up; a cell wider than its column is
    // written whole, up to the buffer's 63 characters, and shifts those after it.
    std::snprintf(buffer, sizeof buffer, "%*s", widths[i], cells[i].c_str());
    out << buffer;
  }
  out << '\n';
}

// One level's six CSV fields: coverage, its standard error, the two miss
// shares, the mean width and the number of intervals.
void appendLevelFields(const IntervalSummary& level, std::vector<std::string>& fields) {
  // The order must follow the coverage95 to intervals95 and coverage90 to intervals90 runs in
  // kCoverageCsvColumns.
  fields.push_back(shortest(level.coverage));
  fields.push_back(shortest(level.coverageError));
  fields.push_back(shortest(level.belowLower));
  fields.push_back(shortest(level.aboveUpper));
  fields.push_back(shortest(level.meanWidth));
  fields.push_back(std::to_string(level.intervals));
}

// Shared by CSV, which passes an empty start and end, and Markdown, which passes outer bars.
// Fields are written as they come, without quoting or escaping, so none may contain the separator.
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
  bool calibratedOnly;
  std::function<std::string(const QuerySummary&)> cell;
};

// Built once, on the first call, and unchanged afterwards, so writeCoverageMarkdown can keep
// pointers to its elements.
const std::vector<MarkdownColumn>& markdownColumns() {
  static const std::vector<MarkdownColumn> columns = {
      {"95 % cover",
       false,
       [](const QuerySummary& s) { return percent(s.level95.coverage, "%.1f"); }},
      {"95 % misses below+above",
       false,
       [](const QuerySummary& s) {
         // The first number is the share with the truth below the lower limit, the second with it
         // above the upper limit: 0.021 and 0.03 give "2.1+3.0".
         return percent(s.level95.belowLower, "%.1f") + "+" + percent(s.level95.aboveUpper, "%.1f");
       }},
      {"90 % cover",
       false,
       [](const QuerySummary& s) { return percent(s.level90.coverage, "%.1f"); }},
      {"width 95 %",
       false,
       [](const QuerySummary& s) { return fixed(s.level95.meanWidth, "%.2f"); }},
      {"width 90 %",
       false,
       [](const QuerySummary& s) { return fixed(s.level90.meanWidth, "%.2f"); }},
      {"refused %", false, [](const QuerySummary& s) { return percent(s.refusedShare, "%.1f"); }},
      {"point outside 95 %",
       false,
       [](const QuerySummary& s) { return percent(s.level95.pointOutside, "%.1f"); }},
      {"mean c95 / c90",
       true,
       [](const QuerySummary& s) {
         // The two levels are joined by a comma because " / " already separates methods within a
         // cell.
         return fixed(s.level95.meanCritical, "%.2f") + ", " +
                fixed(s.level90.meanCritical, "%.2f");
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
  // These 21 headers, the cells built in the loop below and the widths in writeTextLine go
  // together by position.
  writeTextLine(
      out, "scenario", "query", "method", {"n",     "cens%",      "true",    "cov95 (se)", "<lo%",
                                           ">up%",  "cov90 (se)", "<lo%",    ">up%",       "bias",
                                           "rmse",  "width95",    "width90", "reps",       "ref%",
                                           "noCI%", "out%",       "c95",     "c90",        "left%",
                                           "fail%"});
  for (const QuerySummary& s : summaries) {
    const bool calibration = calibrated(s);
    // Puts "-" where the summary would otherwise show the 0 that summarizeQuery leaves for a
    // method without a bootstrap.
    auto onlyCalibrated = [&](const std::string& cell) { return calibration ? cell : "-"; };
    writeTextLine(out,
                  s.scenario,
                  s.query,
                  s.method,
                  {std::to_string(s.nobs1),
                   percent(s.censoredShare, "%.1f"),
                   fixed(s.trueDifference, "%.2f"),
                   coverageCell(s.level95),
                   percent(s.level95.belowLower, "%.1f"),
                   percent(s.level95.aboveUpper, "%.1f"),
                   coverageCell(s.level90),
                   percent(s.level90.belowLower, "%.1f"),
                   percent(s.level90.aboveUpper, "%.1f"),
                   fixed(s.bias, "%.2f"),
                   fixed(s.rmse, "%.2f"),
                   fixed(s.level95.meanWidth, "%.2f"),
                   fixed(s.level90.meanWidth, "%.2f"),
                   std::to_string(s.replicates),
                   percent(s.refusedShare, "%.1f"),
                   percent(s.no95Share, "%.1f"),
                   percent(s.level95.pointOutside, "%.1f"),
                   onlyCalibrated(fixed(s.level95.meanCritical, "%.2f")),
                   onlyCalibrated(fixed(s.level90.meanCritical, "%.2f")),
                   onlyCalibrated(percent(s.leftOutShare, "%.1f")),
                   onlyCalibrated(percent(s.bootstrapFailedShare, "%.1f"))});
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
    for (const std::string& field : {shortest(s.bias),
                                     shortest(s.rmse),
                                     std::to_string(s.estimates),
                                     shortest(s.refusedShare),
                                     shortest(s.no95Share),
                                     shortest(s.no90Share),
                                     s.method,
                                     shortest(s.level95.pointOutside),
                                     shortest(s.level90.pointOutside),
                                     shortest(s.level95.meanCritical),
                                     shortest(s.level90.meanCritical),
                                     shortest(s.leftOutShare),
                                     shortest(s.bootstrapFailedShare)}) {
      fields.push_back(field);
    }
    writeRecord(out, fields, ",", "", "");
  }
}

void writeCoverageMarkdown(std::ostream& out, const std::vector<QuerySummary>& summaries) {
  // The rows: runs of summaries of one scenario and query.
  std::vector<std::pair<std::size_t, std::size_t>> rows;
  // Each row is a pair of first index and count. Two queries by three methods give (0, 3) and (3,
  // 3). Only neighbours are compared, so summaries of one query that are not adjacent would form
  // separate rows, and adjacent queries with equal scenario and label would merge into one.
  for (std::size_t i = 0; i < summaries.size(); ++i) {
    const bool same = !rows.empty() &&
                      summaries[rows.back().first].scenario == summaries[i].scenario &&
                      summaries[rows.back().first].query == summaries[i].query;
    if (same) {
      ++rows.back().second;
    } else {
      rows.emplace_back(i, 1);
    }
  }
  // The first row is read below, so an empty input ends here with nothing written, not even a
  // header; the text and CSV writers still write theirs.
  if (rows.empty()) return;

  std::string methods;
  bool anyCalibrated = false;
  // The first row stands for the whole table: its methods make the legend, and it decides whether
  // the calibrated columns appear. This relies on every query having the same methods in the same
  // order, as summarizeReplicates gives them.
  for (std::size_t i = rows[0].first; i < rows[0].first + rows[0].second; ++i) {
    methods += (methods.empty() ? "" : " / ") + summaries[i].method;
    anyCalibrated = anyCalibrated || calibrated(summaries[i]);
  }
  out << "Each cell: " << methods << ".\n\n";

  std::vector<std::string> header = {"scenario", "query", "cens. %", "true diff."};
  std::vector<const MarkdownColumn*> columns;
  for (const MarkdownColumn& column : markdownColumns()) {
    if (column.calibratedOnly && !anyCalibrated) continue;
    columns.push_back(&column);
    header.emplace_back(column.header);
  }
  writeRecord(out, header, " | ", "| ", " |");
  std::vector<std::string> rule = {"---", "---"};
  // resize fills only the new entries, so the two name columns keep the default alignment and the
  // number columns are aligned right. The rule gets as many entries as the header: 14 with the
  // calibrated columns, 11 without.
  rule.resize(header.size(), "--:");
  writeRecord(out, rule, "|", "|", "|");

  for (const auto& [first, count] : rows) {
    // Any summary of the run would do for these cells, since summarizeQuery computes the censored
    // share and the true difference without regard to the method.
    const QuerySummary& lead = summaries[first];
    std::vector<std::string> cells = {lead.scenario,
                                      lead.query,
                                      percent(lead.censoredShare, "%.1f"),
                                      fixed(lead.trueDifference, "%.2f")};
    for (const MarkdownColumn* column : columns) {
      std::string cell;
      for (std::size_t i = first; i < first + count; ++i) {
        // A skipped method leaves no placeholder. With one plain and one calibrated method, a
        // shared column reads "94.8 / 95.1", but a calibrated one holds a single value, which
        // belongs to the calibrated method and not to the first in the legend.
        if (column->calibratedOnly && !calibrated(summaries[i])) continue;
        cell += (cell.empty() ? "" : " / ") + column->cell(summaries[i]);
      }
      cells.push_back(cell);
    }
    writeRecord(out, cells, " | ", "| ", " |");
  }
}

}  // namespace pctdiff
