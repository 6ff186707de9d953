#pragma once

#include <ostream>

#include "batch/analysis_result.h"

namespace pctdiff::batch {

// Writes the results as one JSON object (and a line end):
//   data: file, rows_read, rows_used, rows_left_out, groups (two objects
//         with label, rows, events);
//   fit: loglik, warnings (texts), coefficients (objects with name,
//        estimate, se, z, p_value, hazard_ratio);
//   queries: objects with profile, estimand (conditional or marginal),
//            covariates (name -> value; null for a marginal query), p,
//            survival_level, status, time_group1, time_group2, difference,
//            ci95, ci90 (each [lower, upper] or null), ...,
//            critical_values_by_limit ({ci95: [lower, upper], ci90: [lower,
//            upper]}, a calibrated query's critical value of each limit,
//            "inf" for an infinite one; null otherwise) and
//            wider_than_test ([95%, 90%] booleans, or null);
//   survival_at: the answers at fixed times (--survival-at), objects with
//            profile, estimand, time, group1 and group2 ({survival, se,
//            ci95}), difference ({estimate, se, ci95, p_value});
//   rmst: the restricted mean survival times (--rmst), objects with
//            profile, estimand, tau, group1 and group2 ({rmst, se}),
//            difference ({estimate, se, ci95, ci90, p_value});
//   plots: the plot files written (--plot), in page order; empty without.
// Numbers are the shortest text that reads back as the same single-precision
// value; a number the status leaves undefined, or one that is not finite,
// is null.
void writeJson(const AnalysisReport& result, std::ostream& out);

}  // namespace pctdiff::batch
