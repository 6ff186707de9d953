#pragma once

#include <ostream>
#include <string>

#include "batch/analysis_result.h"

namespace pctdiff::batch {

// Writes the results as a report for a person: the rows read, used and left
// out, the two groups with their labels, rows and events, each factor's
// levels, the coefficient table (name, estimate, standard error, z,
// p-value, hazard ratio), the fit's warnings, and one block per query with
// the covariate values, the groups' times that exist under their labels,
// the difference and both intervals. Numbers have six significant digits
// and are never asterisks; labels are shown in full, control characters
// escaped.
void writeText(const AnalysisReport& result, std::ostream& out);

// The rows left out, as the report and the row count on standard error
// say it: "2 left out for missing values", followed by ", 5 of other
// groups" when --groups left rows out.
std::string leftOutText(const StudyTable& table);

}  // namespace pctdiff::batch
