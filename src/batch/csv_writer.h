#pragma once

#include <ostream>

#include "batch/analysis_result.h"
#include "batch/curve_table.h"

namespace pctdiff::batch {

// Writes the results as CSV: one header line, then one line per query in
// the order of `result.queries`, with exactly the columns
//   profile,p,survival_level,<each covariate name>,time_group1,time_group2,
//   difference,lower95,upper95,lower90,upper90,status,difference_in95,
//   difference_in90,interval,bootstrap,seed,replicates_kept,
//   replicates_left_out,crit95,crit90,estimand,crit95_lower,crit95_upper,
//   crit90_lower,crit90_upper,wider_than_test95,wider_than_test90
// (estimand conditional or marginal; a marginal query's covariate fields
// are empty; the critical values of each limit of a calibrated query, an
// infinite one written "inf", and whether its interval at each level
// reaches beyond the test's, empty for other queries). Numbers are the shortest text that reads
// back as the same value (single precision for the dialogue's engine). A number the status leaves
// undefined or that is not finite, and a limit whose level accepts no grid value, is an empty
// field. Texts are quoted only when they hold a comma, a quote, a line end or blanks at either end.
void writeCsv(const AnalysisReport& result, std::ostream& out);

// Writes the answers at fixed times (--survival-csv) as CSV by the same
// rules, one line per profile and time in the order of result.survivalAt:
//   profile,estimand,time,survival_group1,se_group1,lower95_group1,
//   upper95_group1,survival_group2,se_group2,lower95_group2,upper95_group2,
//   difference,se_difference,lower95,upper95,p_value
void writeSurvivalCsv(const AnalysisReport& result, std::ostream& out);

// Writes the restricted mean survival times (--rmst-csv) likewise, one
// line per profile and horizon in the order of result.rmst:
//   profile,estimand,tau,rmst_group1,se_group1,rmst_group2,se_group2,
//   difference,se_difference,lower95,upper95,lower90,upper90,p_value
void writeRmstCsv(const AnalysisReport& result, std::ostream& out);

// Writes `rows` as CSV (--curves): the header
//   profile,estimand,group,time,survival,lower95,upper95,n_risk,n_event,n_censor
// then one line per row, numbers as the shortest text that reads back as
// the same double, a band that is none as empty fields, texts quoted as in writeCsv.
void writeCurvesCsv(const std::vector<CurveRow>& rows, std::ostream& out);

}  // namespace pctdiff::batch
