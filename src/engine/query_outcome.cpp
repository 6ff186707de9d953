/*
 * Sorts query outcomes into refused, timed and searched; kGridTooLarge has times but no searched
 * intervals.
 */
#include "engine/query_outcome.h"

namespace pctdiff {

bool refusedOutcome(QueryOutcome outcome) {
  return outcome == QueryOutcome::kRefusedGroup1 || outcome == QueryOutcome::kRefusedGroup2 ||
         outcome == QueryOutcome::kRefusedBoth;
}

bool timesDefined(QueryOutcome outcome) {
  return !refusedOutcome(outcome);
}

QueryOutcome refusalOf(bool timeDefined1, bool timeDefined2) {
  // Relies on at least one flag being false: two true flags would still come out as
  // kRefusedGroup2.
  if (timeDefined1) return QueryOutcome::kRefusedGroup2;
  return timeDefined2 ? QueryOutcome::kRefusedGroup1 : QueryOutcome::kRefusedBoth;
}

bool intervalsSearched(QueryOutcome outcome) {
  return outcome == QueryOutcome::kAnswered || outcome == QueryOutcome::kNoDifference;
}

}  // namespace pctdiff
