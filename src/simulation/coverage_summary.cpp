#include "simulation/coverage_summary.h"

#include <cmath>
#include <cstddef>

namespace pctdiff {

namespace {

double share(std::int64_t count, std::int64_t total) {
  return total > 0 ? static_cast<double>(count) / static_cast<double>(total) : 0.0;
}

// Running counts of one level's intervals.
struct IntervalTally {
  std::int64_t intervals = 0;
  std::int64_t covered = 0;
  std::int64_t belowLower = 0;
  std::int64_t aboveUpper = 0;
  double widthSum = 0.0;

  void add(float lower, float upper, double truth) {
    ++intervals;
    if (truth < lower) {
      ++belowLower;
    } else if (truth > upper) {
      ++aboveUpper;
    } else {
      ++covered;
    }
    widthSum += static_cast<double>(upper) - lower;
  }

  IntervalSummary summary() const {
    IntervalSummary made;
    made.intervals = intervals;
    made.coverage = share(covered, intervals);
    made.coverageError =
        intervals > 0 ? std::sqrt(made.coverage * (1.0 - made.coverage) / intervals) : 0.0;
    made.belowLower = share(belowLower, intervals);
    made.aboveUpper = share(aboveUpper, intervals);
    made.meanWidth = intervals > 0 ? widthSum / static_cast<double>(intervals) : 0.0;
    return made;
  }
};

bool refused(QueryOutcome outcome) {
  return outcome == QueryOutcome::kRefusedGroup1 || outcome == QueryOutcome::kRefusedGroup2 ||
         outcome == QueryOutcome::kGridTooLarge;
}

QuerySummary summarizeQuery(const Scenario& scenario,
                            std::size_t queryIndex,
                            const std::vector<ReplicateResult>& results) {
  const SimulatedQuery& query = scenario.queries[queryIndex];
  QuerySummary summary;
  summary.scenario = scenario.name;
  summary.query = query.label;
  summary.nobs1 = scenario.nobs1;
  summary.nobs2 = scenario.nobs2;
  summary.p = query.p;
  summary.trueDifference = trueDifference(scenario, query);
  summary.replicates = static_cast<std::int64_t>(results.size());

  std::int64_t censored = 0;
  std::int64_t refusals = 0;
  std::int64_t no95 = 0;
  std::int64_t no90 = 0;
  double errorSum = 0.0;
  double squaredErrorSum = 0.0;
  IntervalTally tally95;
  IntervalTally tally90;
  for (const ReplicateResult& result : results) {
    censored += result.censored;
    if (!result.fitted) continue;
    ++summary.fitted;
    if (result.fitWarned) ++summary.warnedFits;
    const QueryAnswer& answer = result.answers[queryIndex];
    if (refused(answer.outcome)) {
      ++refusals;
      continue;
    }
    ++summary.estimates;
    const double error = (static_cast<double>(answer.Q1) - answer.Q2) - summary.trueDifference;
    errorSum += error;
    squaredErrorSum += error * error;
    const DifferenceIntervals& limits = answer.intervals;
    if (limits.found95) {
      tally95.add(limits.lower95, limits.upper95, summary.trueDifference);
    } else {
      ++no95;
    }
    if (limits.found90) {
      tally90.add(limits.lower90, limits.upper90, summary.trueDifference);
    } else {
      ++no90;
    }
  }

  const std::int64_t observations =
      summary.replicates * static_cast<std::int64_t>(scenario.nobs1 + scenario.nobs2);
  summary.censoredShare = share(censored, observations);
  summary.refusedShare = share(refusals, summary.fitted);
  summary.no95Share = share(no95, summary.fitted);
  summary.no90Share = share(no90, summary.fitted);
  if (summary.estimates > 0) {
    const auto count = static_cast<double>(summary.estimates);
    summary.bias = errorSum / count;
    summary.rmse = std::sqrt(squaredErrorSum / count);
  }
  summary.level95 = tally95.summary();
  summary.level90 = tally90.summary();
  return summary;
}

}  // namespace

std::vector<QuerySummary> summarizeReplicates(const Scenario& scenario,
                                              const std::vector<ReplicateResult>& results) {
  std::vector<QuerySummary> summaries;
  summaries.reserve(scenario.queries.size());
  for (std::size_t index = 0; index < scenario.queries.size(); ++index) {
    summaries.push_back(summarizeQuery(scenario, index, results));
  }
  return summaries;
}

}  // namespace pctdiff
