/*
 * Boils the results of simulated replicates down to one summary per query and method.
 * summarizeReplicates picks the pairs to report and hands each to summarizeQuery, which walks the
 * replicates once, narrows them to nested groups (fitted, estimated, tested) and passes the
 * intervals it finds to one IntervalTally per level. Shares and means are formed only after that
 * loop, each over its own group. Queries and methods are found in a replicate by position, so the
 * results must come from the same scenario and the same list of methods.
 */
#include "simulation/coverage_summary.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace pctdiff {

namespace {

// The cast keeps 19 of 20 at 0.95 where integer division would give 0; an empty group gives 0
// instead of NaN.
double share(std::int64_t count, std::int64_t total) {
  return total > 0 ? static_cast<double>(count) / static_cast<double>(total) : 0.0;
}

double mean(double sum, std::int64_t count) {
  return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

// The median of VALUES (the mean of the middle two of an even count; an
// infinity counts as the largest value), 0 for none. VALUES is reordered.
double median(std::vector<double>& values) {
  if (values.empty()) return 0.0;
  const std::size_t half = values.size() / 2;
  // Only the element at `half` gets its sorted place, with nothing larger before it, which is all
  // the median needs and avoids a full sort.
  std::nth_element(
      values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half), values.end());
  const double upper = values[half];
  if (values.size() % 2 == 1) return upper;
  // For an even count the lower middle value is the largest of the front part: of {4, 1, 3, 2},
  // upper is 3, the front holds 1 and 2, and the result is 2.5. `half` is at least 1 here, so the
  // front is not empty.
  const double lower =
      *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half));
  return 0.5 * (lower + upper);
}

// Running counts of one level's intervals.
struct IntervalTally {
  std::int64_t intervals = 0;
  std::int64_t covered = 0;
  std::int64_t belowLower = 0;
  std::int64_t aboveUpper = 0;
  std::int64_t pointOutside = 0;
  std::int64_t open = 0;
  double widthSum = 0.0;
  std::vector<double> criticals;
  std::vector<double> lowerCriticals;
  std::vector<double> upperCriticals;

  // An open limit covers every truth beyond it: the test accepts every
  // candidate difference on that side.
  void add(const AdjustedInterval& limits,
           const OpenSides& sides,
           double difference,
           double critical,
           double lowerCritical,
           double upperCritical,
           double truth) {
    ++intervals;
    // Strict comparisons count a truth equal to a limit as covered. On an open side the miss is
    // waived: with limits 0.5 to 2, a truth of 0.2 and an open lower side, both tests fail and the
    // interval counts as covered. One branch runs per interval, so the three counts add up to
    // `intervals`.
    if (truth < limits.lower && !sides.lower) {
      ++belowLower;
    } else if (truth > limits.upper && !sides.upper) {
      ++aboveUpper;
    } else {
      ++covered;
    }
    if (sides.lower || sides.upper) ++open;
    // Open sides make no difference here: the limits are compared as they stand.
    if (!(limits.lower <= difference && difference <= limits.upper)) ++pointOutside;
    widthSum += limits.upper - limits.lower;
    criticals.push_back(critical);
    lowerCriticals.push_back(lowerCritical);
    upperCriticals.push_back(upperCritical);
  }

  IntervalSummary summary() {
    IntervalSummary made;
    made.intervals = intervals;
    made.coverage = share(covered, intervals);
    // Coverage 0.95 over 400 intervals gives sqrt(0.95 * 0.05 / 400), about 0.011. Without the
    // guard, no intervals would mean 0 / 0.
    made.coverageError =
        intervals > 0 ? std::sqrt(made.coverage * (1.0 - made.coverage) / intervals) : 0.0;
    made.belowLower = share(belowLower, intervals);
    made.aboveUpper = share(aboveUpper, intervals);
    made.meanWidth = mean(widthSum, intervals);
    made.pointOutside = share(pointOutside, intervals);
    made.openShare = share(open, intervals);
    made.medianCritical = median(criticals);
    made.medianCriticalLower = median(lowerCriticals);
    made.medianCriticalUpper = median(upperCriticals);
    return made;
  }
};

QuerySummary summarizeQuery(const Scenario& scenario,
                            std::size_t queryIndex,
                            const AnalysisMethod& method,
                            std::size_t methodIndex,
                            const std::vector<ReplicateResult>& results) {
  const SimulatedQuery& query = scenario.queries[queryIndex];
  const bool calibrated = method.interval == SimulationInterval::kCalibrated;
  QuerySummary summary;
  summary.scenario = scenario.name;
  summary.query = query.label;
  summary.method = methodName(method);
  summary.estimand = scenario.estimand;
  summary.quantity = query.quantity;
  summary.nobs1 = scenario.nobs1;
  summary.nobs2 = scenario.nobs2;
  summary.p = query.quantity == QueryQuantity::kPercentile ? query.p : 0.0f;
  summary.time = query.quantity == QueryQuantity::kPercentile ? 0.0 : query.time;
  summary.trueDifference = trueDifference(scenario, query);
  summary.replicates = static_cast<std::int64_t>(results.size());

  std::int64_t censored = 0;
  std::int64_t refusals = 0;
  std::int64_t no95 = 0;
  std::int64_t no90 = 0;
  std::int64_t failed = 0;
  double errorSum = 0.0;
  double squaredErrorSum = 0.0;
  double leftOutSum = 0.0;
  std::int64_t rejected05 = 0;
  std::int64_t rejected10 = 0;
  std::int64_t rejectedInside05 = 0;
  IntervalTally tally95;
  IntervalTally tally90;
  for (const ReplicateResult& replicate : results) {
    // Counted before any skip, since the denominator below is all simulated observations, fitted
    // or not.
    censored += replicate.censored;
    const MethodResult& result = replicate.methods[methodIndex];
    // From here each `continue` narrows the group: of 1000 replicates with 990 fitted and 40 of
    // these refused, refusedShare is 40 / 990 and bias runs over 950 estimates.
    if (!result.fitted) continue;
    ++summary.fitted;
    if (result.fitWarned) ++summary.warnedFits;
    const SimulatedAnswer& answer = result.answers[queryIndex];
    if (answer.refused) {
      ++refusals;
      continue;
    }
    ++summary.estimates;
    const double error = answer.difference - summary.trueDifference;
    errorSum += error;
    squaredErrorSum += error * error;
    if (calibrated) {
      if (answer.bootstrapFailed) ++failed;
      leftOutSum += share(answer.leftOut, method.bootstrap);
    }
    if (answer.pValue) {
      ++summary.tested;
      if (rejectsAt(*answer.pValue, kRejectionLevel95, calibrated)) {
        ++rejected05;
        if (answer.ci95.found && answer.ci95.lower <= 0.0 && 0.0 <= answer.ci95.upper) {
          ++rejectedInside05;
        }
      }
      if (rejectsAt(*answer.pValue, kRejectionLevel90, calibrated)) ++rejected10;
    }
    if (answer.ci95.found) {
      tally95.add(answer.ci95,
                  answer.open95,
                  answer.difference,
                  answer.crit95,
                  answer.limits.lower95,
                  answer.limits.upper95,
                  summary.trueDifference);
    } else {
      // A missing interval is counted here and not in the tally, so coverage is a share of the
      // intervals that exist and has to be read together with no95Share.
      ++no95;
    }
    if (answer.ci90.found) {
      tally90.add(answer.ci90,
                  answer.open90,
                  answer.difference,
                  answer.crit90,
                  answer.limits.lower90,
                  answer.limits.upper90,
                  summary.trueDifference);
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
  summary.bias = mean(errorSum, summary.estimates);
  // Errors of 1 and -1 give a bias of 0 but an rmse of 1.
  summary.rmse = std::sqrt(mean(squaredErrorSum, summary.estimates));
  summary.bootstrapFailedShare = share(failed, summary.estimates);
  summary.leftOutShare = mean(leftOutSum, summary.estimates);
  summary.reject05Share = share(rejected05, summary.tested);
  summary.reject10Share = share(rejected10, summary.tested);
  summary.reject05InsideShare = share(rejectedInside05, summary.tested);
  summary.level95 = tally95.summary();
  summary.level90 = tally90.summary();
  return summary;
}

}  // namespace

std::vector<QuerySummary> summarizeReplicates(const Scenario& scenario,
                                              const std::vector<AnalysisMethod>& methods,
                                              const std::vector<ReplicateResult>& results) {
  std::vector<QuerySummary> summaries;
  summaries.reserve(scenario.queries.size() * methods.size());
  for (std::size_t q = 0; q < scenario.queries.size(); ++q) {
    for (std::size_t m = 0; m < methods.size(); ++m) {
      // Skipped pairs get no summary, yet `m` stays the position in `methods`, which is also the
      // position in each replicate. With queries outermost, the summaries of one query are
      // adjacent, as writeCoverageMarkdown needs.
      if (!answersQuery(methods[m], scenario, scenario.queries[q])) continue;
      summaries.push_back(summarizeQuery(scenario, q, methods[m], m, results));
    }
  }
  return summaries;
}

}  // namespace pctdiff
