#include "batch/analysis_result.h"

namespace pctdiff::batch {

const char* statusWord(QueryOutcome outcome) {
  switch (outcome) {
    case QueryOutcome::kRefusedGroup1:
      return "not_reached_group1";
    case QueryOutcome::kRefusedGroup2:
      return "not_reached_group2";
    case QueryOutcome::kGridTooLarge:
      return "grid_too_large";
    case QueryOutcome::kNoDifference:
    case QueryOutcome::kAnswered:
      return "ok";
  }
  return "ok";
}

bool timesDefined(const QueryAnswer& answer) {
  return answer.outcome != QueryOutcome::kRefusedGroup1 &&
         answer.outcome != QueryOutcome::kRefusedGroup2;
}

bool limitsDefined(const QueryAnswer& answer, bool level95) {
  const bool searched =
      answer.outcome == QueryOutcome::kAnswered || answer.outcome == QueryOutcome::kNoDifference;
  return searched && (level95 ? answer.intervals.found95 : answer.intervals.found90);
}

}  // namespace pctdiff::batch
