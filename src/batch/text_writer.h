#pragma once

#include <ostream>

#include "batch/analysis_result.h"

namespace pctdiff::batch {

// Writes the results as a report for a person: the rows read, used and left
// out, the two groups with their labels, rows and events, the coefficient
// table (name, estimate, standard error, z, p-value, hazard ratio), the
// fit's warnings, and one block per query with the covariate values, both
// groups' times under their labels, the difference and both intervals.
// Numbers have six significant digits and are never asterisks.
void writeText(const AnalysisResult& result, std::ostream& out);

}  // namespace pctdiff::batch
