/*
 * Finds each group's percentile time on its marginal curve, and from there either the limits of
 * the difference or the smallest pair statistics at a given difference. Both routes bisect a curve
 * for the last step at or above the level, walk outward from it to collect candidate steps, then
 * sum the covariances of candidate pairs in bulk. A pair's statistic is the largest of its joint
 * statistic and its two steps' own statistics, so a step whose own statistic exceeds the bound can
 * be dropped before pairing. The bisection has to succeed for both groups first, because it
 * supplies the walk's starting step. One MarginalSteps object serves both walks and the
 * covariances of a query.
 */
#include "engine/marginal_query.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "engine/exact_intervals.h"
#include "engine/limit_search.h"
#include "engine/marginal_steps.h"
#include "engine/pair_statistic.h"
#include "engine/parallel_tasks.h"
#include "engine/survival_curve.h"

namespace pctdiff {

namespace {

// Marks a pair that takes no part. Comparisons with it are false, and the loop over covering pairs
// skips it through isfinite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The steps the walk evaluates in one pass over the rows.
constexpr int kWalkBatch = 16;

// One group's marginal curve, evaluated at the steps asked for only.
class LazyCurve {
 public:
  // The exponents of all steps are computed here without touching the target's rows; the sum over
  // the rows waits until a step is read.
  LazyCurve(const AdjustedStudy& study, const MarginalTarget& target, int group, CurveForm form)
      : target_(target), exponent_(curveExponents(study.group(group), form)) {}

  // Memoized, so the bisection and the later window share values and a step costs its n
  // exponentials once. `step` must lie in 0 .. KE. An infinite exponent, which the product form
  // can reach, gives a term of 0 for any positive r.
  double at(int step) {
    const auto found = values_.find(step);
    if (found != values_.end()) return found->second;
    const double K = exponent_[static_cast<std::size_t>(step)];
    double sum = 0.0;
    for (const double r : target_.r) sum += std::exp(-K * r);
    // The floor of 1 keeps an empty target from dividing 0 by 0; its curve reads 0.
    const double value = sum / std::max(target_.n, 1);
    values_.emplace(step, value);
    return value;
  }

 private:
  // Held by reference, so the target has to outlive the curve.
  const MarginalTarget& target_;
  std::vector<double> exponent_;
  std::map<int, double> values_;
};

// The group's percentile time on its marginal curve, by percentileTime's
// rule read off the two steps around the level; false when the curve does
// not fall to the level. `last` receives M, the last step at or above it.
bool percentile(const AdjustedGroup& group, LazyCurve& curve, double p, double& Q, int& last) {
  const int KE = group.KE;
  if (KE == 0) return false;
  const double level = 1.0 - p;
  // Written as a negated <= so that a NaN at the last step also counts as not reaching the level.
  // Q and `last` are left untouched on this path.
  if (!(curve.at(KE) <= level)) return false;
  // Sbar(0) = 1 >= level; the steps above `high` are below it.
  int low = 0;
  // KE + 1 is a sentinel that is never evaluated; it lets `low` end at KE when the curve's last
  // value equals the level exactly.
  int high = KE + 1;
  // Relies on the curve never rising from step to step. With values 0.9, 0.7, 0.5, 0.3, 0.1 at
  // steps 1 to 5 and level 0.5, the middle is 3 (kept as low), then 4 (high), so M = 3. The >=
  // keeps a step lying exactly on the level on the low side.
  while (high - low > 1) {
    const int middle = low + (high - low) / 2;
    if (curve.at(middle) >= level) {
      low = middle;
    } else {
      high = middle;
    }
  }
  last = low;
  // The window of the curve around M: S(0) = 1, then steps M and M + 1.
  std::vector<double> S = {1.0};
  std::vector<double> v;
  // At most two steps enter. M = 0 leaves only step 1 and M = KE only step KE, so neither end
  // reads outside the arrays. Each step here was already evaluated by the bisection or the check
  // at KE, so no further pass over the rows is made. Step s has its time at tau[s - 1].
  for (int step = std::max(low, 1); step <= std::min(low + 1, KE); ++step) {
    S.push_back(curve.at(step));
    v.push_back(group.tau[static_cast<std::size_t>(step - 1)]);
  }
  Q = percentileTime(static_cast<int>(v.size()), v.data(), S.data(), p);
  return true;
}

// The steps of one group whose own statistic is within `bound`, with
// what their pairs read.
struct Candidates {
  // The five vectors run in parallel: entry i of each describes the same step, in ascending order
  // of step. Pair statistics are indexed by these entries, not by step numbers.
  std::vector<int> step;
  std::vector<double> S;
  std::vector<double> VS;
  std::vector<double> own;
  std::vector<MarginalSteps::Step> summary;
};

Candidates candidates(const AdjustedStudy& study,
                      MarginalSteps& summaries,
                      int group,
                      int last,
                      double p,
                      double bound,
                      int threads) {
  const int KE = study.group(group).KE;
  const double level = 1.0 - p;
  struct Found {
    int step;
    double S;
    double VS;
    double own;
  };
  std::vector<Found> found;
  // Summaries are kept for the accepted steps only, keyed by step, so that sorting `found` moves
  // small records.
  std::map<int, MarginalSteps::Step> kept;
  // Shared by both walks, so the upward walk starts with the largest variance the downward one
  // met.
  double largest = 0.0;
  // The steps are evaluated kWalkBatch at a time, in one pass over the
  // rows, and read in order, so that the walk stops where a sequential one
  // would.
  const int batch = kWalkBatch;
  // Batches only group the work. From step 40 going down they are 40 to 25, 24 to 9 and 8 to 1,
  // and the steps evaluated past the stopping point, at most 15, are thrown away without affecting
  // the result.
  const auto walk = [&](int from, int direction) {
    for (int first = from; first >= 1 && first <= KE; first += direction * batch) {
      std::vector<int> steps;
      for (int step = first; step >= 1 && step <= KE && static_cast<int>(steps.size()) < batch;
           step += direction) {
        steps.push_back(step);
      }
      std::vector<MarginalSteps::Step> evaluated = summaries.steps(group, steps, threads);
      for (std::size_t at = 0; at < steps.size(); ++at) {
        const double S = evaluated[at].survival;
        const double VS = evaluated[at].variance;
        // An infinite variance would make the stopping distance infinite and force the walk to the
        // end of the curve.
        if (std::isfinite(VS)) largest = std::max(largest, VS);
        const double distance = (S - level) * (S - level);
        // A zero variance gives +infinity off the level and NaN exactly on it. The NaN fails the
        // test below, and +infinity passes only under an infinite bound, where the pair statistics
        // turn it into NaN.
        const double own = distance / VS;
        if (own <= bound) {
          found.push_back({steps[at], S, VS, own});
          kept.emplace(steps[at], std::move(evaluated[at]));
        }
        // With bound 3.84 and largest variance 0.0025 the walk stops once the squared distance
        // passes 0.0384, about 0.196 from the level, whereas a step of that variance qualifies
        // only within about 0.098. A step farther out would need over four times the largest
        // variance to qualify. With an infinite bound the test never holds and every step is
        // visited.
        if (distance > kWalkMargin * bound * largest) return;
      }
    }
  };
  // Both walks start around this step, so the centre is set there before any step is summed. M = 0
  // is moved to step 1, since step 0 is never a candidate.
  summaries.centre(group, std::max(last, 1));
  walk(std::max(last, 1), -1);
  // Begins one past the first walk's start, so no step is found twice; when M is KE the loop has
  // nothing to do.
  walk(std::max(last, 1) + 1, 1);
  // The downward walk found its steps in descending order, so the whole is put in ascending order
  // before the table is filled.
  std::sort(
      found.begin(), found.end(), [](const Found& a, const Found& b) { return a.step < b.step; });
  Candidates table;
  for (const Found& entry : found) {
    table.step.push_back(entry.step);
    table.S.push_back(entry.S);
    table.VS.push_back(entry.VS);
    table.own.push_back(entry.own);
    table.summary.push_back(kept.at(entry.step));
  }
  return table;
}

}  // namespace

AdjustedAnswer answerMarginal(const AdjustedStudy& study,
                              const MarginalTarget& target,
                              double p,
                              CurveForm form,
                              double crit95,
                              double crit90,
                              int threads) {
  return answerMarginal(study, target, p, form, bothLimits(crit95, crit90), threads);
}

// Both percentile times are computed even when the first is undefined, because the refusal reports
// which of the two groups failed. A refused answer returns before any variance is summed.
AdjustedAnswer answerMarginal(const AdjustedStudy& study,
                              const MarginalTarget& target,
                              double p,
                              CurveForm form,
                              const LimitCriticalValues& crit,
                              int threads) {
  AdjustedAnswer answer;
  LazyCurve curve1(study, target, 1, form);
  LazyCurve curve2(study, target, 2, form);
  int last1 = 0;
  int last2 = 0;
  answer.timeDefined1 = percentile(study.group(1), curve1, p, answer.Q1, last1);
  answer.timeDefined2 = percentile(study.group(2), curve2, p, answer.Q2, last2);
  if (!answer.timeDefined1 || !answer.timeDefined2) {
    answer.outcome = refusalOf(answer.timeDefined1, answer.timeDefined2);
    return answer;
  }
  answer.difference = answer.Q1 - answer.Q2;
  // The largest critical value bounds the walk, so a single pair of candidate tables serves every
  // limit sought, including those with smaller critical values.
  const double bound = largestCriticalValue(crit);
  DifferenceLimits limits;
  // A negative or NaN bound skips the search, and setLimits then receives default-constructed
  // limits.
  if (bound >= 0.0) {
    MarginalSteps summaries(study, target, form);
    const Candidates one = candidates(study, summaries, 1, last1, p, bound, threads);
    const Candidates two = candidates(study, summaries, 2, last2, p, bound, threads);
    const std::vector<double> covariance = summaries.covariances(one.summary, two.summary, threads);
    const double level = 1.0 - p;
    const std::size_t C2 = two.step.size();
    const auto statistic = [&](std::size_t a, std::size_t b) {
      // Covariances are stored by rows of group 1's candidates: with 3 candidates in group 2,
      // entries a = 1 and b = 2 read element 5.
      const double W = pairStatisticOfCovariance(
          one.S[a], two.S[b], one.VS[a], two.VS[b], covariance[a * C2 + b], level);
      // Checked before taking the maximum, since std::max can silently drop a NaN in its second
      // argument.
      if (!std::isfinite(W) || !std::isfinite(one.own[a]) || !std::isfinite(two.own[b]))
        return kNaN;
      return std::max(W, std::max(one.own[a], two.own[b]));
    };
    const AdjustedGroup& group1 = study.group(1);
    const AdjustedGroup& group2 = study.group(2);
    limits = searchLimits(group1.tau.data(),
                          group1.KE,
                          group2.tau.data(),
                          group2.KE,
                          one.step,
                          one.own,
                          two.step,
                          two.own,
                          statistic,
                          crit);
  }
  setLimits(limits, answer);
  return answer;
}

namespace {

// The marginal statistics at delta over the steps whose own statistic is
// within `ceiling`: the covering pairs' always, both sides' when SIDES.
std::optional<SidedStatistics> marginalStatisticsAt(const AdjustedStudy& study,
                                                    const MarginalTarget& target,
                                                    double p,
                                                    CurveForm form,
                                                    double delta,
                                                    double ceiling,
                                                    int threads,
                                                    bool sides,
                                                    const StepEnds* ends) {
  LazyCurve curve1(study, target, 1, form);
  LazyCurve curve2(study, target, 2, form);
  int last1 = 0;
  int last2 = 0;
  // Required by percentile but not used afterwards; only the two last steps matter here.
  double Q = 0.0;
  if (!percentile(study.group(1), curve1, p, Q, last1) ||
      !percentile(study.group(2), curve2, p, Q, last2)) {
    return std::nullopt;
  }
  MarginalSteps summaries(study, target, form);
  const Candidates one = candidates(study, summaries, 1, last1, p, ceiling, threads);
  const Candidates two = candidates(study, summaries, 2, last2, p, ceiling, threads);
  const AdjustedGroup& group1 = study.group(1);
  const AdjustedGroup& group2 = study.group(2);
  const int KE1 = group1.KE;
  const int KE2 = group2.KE;
  // Maps a step number to its entry among the candidates, -1 for none. The extra slot is for step
  // 0, which stays -1, so pairs that include it are passed over.
  std::vector<int> position1(static_cast<std::size_t>(KE1) + 1, -1);
  std::vector<int> position2(static_cast<std::size_t>(KE2) + 1, -1);
  for (std::size_t a = 0; a < one.step.size(); ++a)
    position1[static_cast<std::size_t>(one.step[a])] = static_cast<int>(a);
  for (std::size_t b = 0; b < two.step.size(); ++b)
    position2[static_cast<std::size_t>(two.step[b])] = static_cast<int>(b);
  const double level = 1.0 - p;
  // The pairs of candidates that cover delta; then their covariances at
  // once, over the candidates they use.
  std::vector<std::pair<std::size_t, std::size_t>> covering;
  forEachCoveringPair(group1.tau.data(), KE1, group2.tau.data(), KE2, delta, [&](int i, int j) {
    const int a = position1[static_cast<std::size_t>(i)];
    const int b = position2[static_cast<std::size_t>(j)];
    if (a >= 0 && b >= 0) covering.emplace_back(a, b);
  });
  // The candidates the pairs use, each once, in order.
  std::vector<std::size_t> used1;
  std::vector<std::size_t> used2;
  for (const auto& [a, b] : covering) {
    used1.push_back(a);
    used2.push_back(b);
  }
  // Covering pairs (2,5), (2,6) and (3,6) leave {2, 3} and {5, 6}, hence a 2 by 2 block of
  // covariances, in which pair (3,6) is element 1 * 2 + 1 = 3. Sorting is also what allows the
  // binary search in `index`.
  for (std::vector<std::size_t>* used : {&used1, &used2}) {
    std::sort(used->begin(), used->end());
    used->erase(std::unique(used->begin(), used->end()), used->end());
  }
  std::vector<MarginalSteps::Step> steps1;
  std::vector<MarginalSteps::Step> steps2;
  steps1.reserve(used1.size());
  steps2.reserve(used2.size());
  for (const std::size_t a : used1) steps1.push_back(one.summary[a]);
  for (const std::size_t b : used2) steps2.push_back(two.summary[b]);
  const std::vector<double> covariances = summaries.covariances(steps1, steps2, threads);
  // Where entry `at` of the candidates is among `used`, if it is.
  const auto index = [](const std::vector<std::size_t>& used, std::size_t at) {
    const auto found = std::lower_bound(used.begin(), used.end(), at);
    return found != used.end() && *found == at
               ? std::optional<std::size_t>(static_cast<std::size_t>(found - used.begin()))
               : std::nullopt;
  };
  // T of entries a and b of the candidates; NaN when left out. A pair off
  // the covering pairs' candidates has its covariance summed alone.
  const auto statistic = [&](std::size_t a, std::size_t b) {
    const std::optional<std::size_t> at1 = index(used1, a);
    const std::optional<std::size_t> at2 = index(used2, b);
    const double covariance = at1 && at2
                                  ? covariances[*at1 * used2.size() + *at2]
                                  : summaries.covariances({one.summary[a]}, {two.summary[b]}, 1)[0];
    const double W =
        pairStatisticOfCovariance(one.S[a], two.S[b], one.VS[a], two.VS[b], covariance, level);
    if (!std::isfinite(W) || !std::isfinite(one.own[a]) || !std::isfinite(two.own[b])) return kNaN;
    return std::max(W, std::max(one.own[a], two.own[b]));
  };
  SidedStatistics made;
  for (const auto& [a, b] : covering) {
    const double T = statistic(a, b);
    if (std::isfinite(T)) made.covering = std::min(made.covering, T);
  }
  // The covering pairs were found with the event times as the ends of the steps. Without other
  // ends they count toward both sides, so the sides start from their minimum; with `ends` that
  // minimum may not apply, and the sides start from +infinity.
  made.below = ends != nullptr ? std::numeric_limits<double>::infinity() : made.covering;
  made.above = made.below;
  if (sides) {
    std::vector<std::size_t> order1;
    std::vector<std::size_t> order2;
    // Step i starts at tau[i - 1] and ends where step i + 1 starts, so without given ends the
    // times shifted by one serve as the ends. This call may ask for pairs that do not cover delta,
    // which is why `statistic` can sum a missing covariance by itself.
    lowerSidedStatistics(group1.tau.data(),
                         KE1,
                         group2.tau.data(),
                         KE2,
                         one.step,
                         one.own,
                         two.step,
                         two.own,
                         statistic,
                         ends != nullptr ? ends->end1.data() : group1.tau.data() + 1,
                         ends != nullptr ? ends->end2.data() : group2.tau.data() + 1,
                         delta,
                         made,
                         order1,
                         order2);
  }
  return made;
}

}  // namespace

// Runs the shared computation without the sided part, so no pairs beyond the covering ones are
// evaluated.
std::optional<double> smallestMarginalStatisticAt(const AdjustedStudy& study,
                                                  const MarginalTarget& target,
                                                  double p,
                                                  CurveForm form,
                                                  double delta,
                                                  double ceiling,
                                                  int threads) {
  const std::optional<SidedStatistics> made =
      marginalStatisticsAt(study, target, p, form, delta, ceiling, threads, false, nullptr);
  if (!made) return std::nullopt;
  return made->covering;
}

// Takes the same path to `covering` as smallestMarginalStatisticAt, so the two agree for equal
// arguments; `ends` affects the sides only.
std::optional<SidedStatistics> sidedMarginalStatisticsAt(const AdjustedStudy& study,
                                                         const MarginalTarget& target,
                                                         double p,
                                                         CurveForm form,
                                                         double delta,
                                                         const StepEnds* ends,
                                                         double ceiling,
                                                         int threads) {
  return marginalStatisticsAt(study, target, p, form, delta, ceiling, threads, true, ends);
}

}  // namespace pctdiff
