#pragma once

#include <ostream>

#include "batch/analysis_result.h"

namespace pctdiff::batch {

// Writes the results as CSV: one header line, then one line per query in
// the order of `result.queries`, with exactly the columns
//   profile,p,survival_level,<each covariate name>,time_group1,time_group2,
//   difference,lower95,upper95,lower90,upper90,status
// Numbers are the shortest text that reads back as the same single-precision
// value. A number the status leaves undefined, and a limit whose level
// accepts no grid value, is an empty field. Texts are quoted only when they
// hold a comma, a quote, a line end or blanks at either end.
void writeCsv(const AnalysisReport& result, std::ostream& out);

}  // namespace pctdiff::batch
