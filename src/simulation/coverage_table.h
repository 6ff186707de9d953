#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "simulation/coverage_summary.h"

namespace pctdiff {

// The coverage table for people: one header line, then one line per
// summary, with the shares in percent (coverage to one decimal with its
// standard error), the true difference, bias, root mean squared error,
// mean widths in time units, and for calibrated intervals the mean
// critical values and the bootstrap's left-out and failed shares.
void writeCoverageText(std::ostream& out, const std::vector<QuerySummary>& summaries);

// The coverage table as CSV: the header line of kCoverageCsvColumns, then
// one record per summary. Shares are fractions; every number is written
// in the shortest form that reads back to the same double. The text
// fields are scenario names, query labels and method names, which hold no
// comma, quote or line break, so no field needs quoting.
void writeCoverageCsv(std::ostream& out, const std::vector<QuerySummary>& summaries);

// The CSV column names, in order.
extern const std::vector<std::string> kCoverageCsvColumns;

// The coverage table as Markdown, the methods side by side: one row per
// scenario and query (the summaries of one query by several methods
// follow each other, as summarizeReplicates gives them), each cell
// holding the methods' values in their order, joined by " / ", as a line
// above the table says. Shares in percent to one decimal, widths and
// differences to two. The columns of calibrated intervals only (mean
// critical values, replicates left out, bootstraps failed) hold the
// calibrated methods' values only.
void writeCoverageMarkdown(std::ostream& out, const std::vector<QuerySummary>& summaries);

}  // namespace pctdiff
