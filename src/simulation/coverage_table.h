#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "simulation/coverage_summary.h"

namespace pctdiff {

// The coverage table for people: one header line, then one line per
// summary, with the shares in percent (coverage to one decimal with its
// standard error), the true difference, bias, root mean squared error
// and mean widths in time units.
void writeCoverageText(std::ostream& out, const std::vector<QuerySummary>& summaries);

// The coverage table as CSV: the header line of kCoverageCsvColumns, then
// one record per summary. Shares are fractions; every number is written
// in the shortest form that reads back to the same double. The text
// fields are scenario names and query labels, which hold no comma, quote
// or line break, so no field needs quoting.
void writeCoverageCsv(std::ostream& out, const std::vector<QuerySummary>& summaries);

// The CSV column names, in order.
extern const std::vector<std::string> kCoverageCsvColumns;

}  // namespace pctdiff
