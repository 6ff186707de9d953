#include "engine/query_outcome.h"

namespace pctdiff {

bool timesDefined(QueryOutcome outcome) {
  return outcome != QueryOutcome::kRefusedGroup1 && outcome != QueryOutcome::kRefusedGroup2;
}

bool intervalsSearched(QueryOutcome outcome) {
  return outcome == QueryOutcome::kAnswered || outcome == QueryOutcome::kNoDifference;
}

}  // namespace pctdiff
