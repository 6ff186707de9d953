#include "batch/analysis_result.h"

namespace pctdiff::batch {

const char* statusWord(const QueryResult& query) {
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

void takeAnswer(const AdjustedAnswer& answer, QueryResult& query) {
  query.outcome = answer.outcome;
  query.timeDefined1 = answer.timeDefined1;
  query.timeDefined2 = answer.timeDefined2;
  query.Q1 = answer.Q1;
  query.Q2 = answer.Q2;
  query.difference = answer.difference;
  query.ci95 = {answer.ci95.found, answer.ci95.lower, answer.ci95.upper, answer.ci95.singlePoint};
  query.ci90 = {answer.ci90.found, answer.ci90.lower, answer.ci90.upper, answer.ci90.singlePoint};
  query.inside95 = answer.inside95;
  query.inside90 = answer.inside90;
}

AdjustedAnswer adjustedAnswerOf(const QueryResult& query) {
  AdjustedAnswer answer;
  answer.outcome = query.outcome;
  answer.timeDefined1 = query.timeDefined1;
  answer.timeDefined2 = query.timeDefined2;
  answer.Q1 = query.Q1;
  answer.Q2 = query.Q2;
  answer.difference = query.difference;
  answer.ci95 = {query.ci95.found, query.ci95.lower, query.ci95.upper, query.ci95.singlePoint};
  answer.ci90 = {query.ci90.found, query.ci90.lower, query.ci90.upper, query.ci90.singlePoint};
  answer.inside95 = query.inside95;
  answer.inside90 = query.inside90;
  return answer;
}

}  // namespace pctdiff::batch
