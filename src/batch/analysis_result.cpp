/*
 * Maps how a query ended to one fixed word, with a failed bootstrap taking precedence.
 */
#include "batch/analysis_result.h"

namespace pctdiff::batch {

const char* statusWord(const QueryResult& query) {
  // Tested first, because none of the outcomes below tells that the bootstrap failed.
  if (query.calibration.failed) return "bootstrap_failed";
  switch (query.outcome) {
    case QueryOutcome::kRefusedGroup1:
      return "not_reached_group1";
    case QueryOutcome::kRefusedGroup2:
      return "not_reached_group2";
    case QueryOutcome::kGridTooLarge:
      return "grid_too_large";
    case QueryOutcome::kNoDifference:
    case QueryOutcome::kAnswered:
      return query.ci95.found || query.ci90.found ? "ok" : "no_interval";
  }
  return "ok";
}

}  // namespace pctdiff::batch
