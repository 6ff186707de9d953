#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "engine/adjusted_curve.h"
#include "engine/critical_values.h"

namespace pctdiff {

// The exact interval search of the adjusted-curve engine: the ranges of the
// pairs of steps, their statistics and the limits (the rules are stated in
// adjusted_study.h); smallestStatisticAt and smallestStatistics are defined
// here too.

// The differences one pair of steps covers: an interval with its two ends,
// each open or closed, or nothing.
struct PairRange {
  double lower = 0.0;
  double upper = 0.0;
  bool lowerClosed = false;
  bool upperClosed = false;
  bool empty = false;

  bool covers(double delta) const {
    return !empty && (lowerClosed ? delta >= lower : delta > lower) &&
           (upperClosed ? delta <= upper : delta < upper);
  }
};

// The range of the pair (i, j) (1-based steps) of the event times
// tau1(1..KE1) and tau2(1..KE2): the union of the differences that pair
// tau2(j) with group 1's step i, [D(i, j), D(i+1, j)) (the point D(KE1, j)
// for the last step), and those that pair tau1(i) with group 2's step j,
// (D(i, j+1), D(i, j)] (the point D(i, KE2)).
PairRange pairRange(const double* tau1, int KE1, const double* tau2, int KE2, int i, int j);

// The same with the steps' ends given: group 1's step i (i < KE1) ends at
// end1(i) instead of tau1(i+1), group 2's step j at end2(j) (KE1 - 1 and
// KE2 - 1 values read; end1 = tau1 + 1 and end2 = tau2 + 1 give pairRange).
PairRange pairRangeWithEnds(const double* tau1,
                            int KE1,
                            const double* end1,
                            const double* tau2,
                            int KE2,
                            const double* end2,
                            int i,
                            int j);

// Some steps of one group, in ascending order, with what a pair reads of
// them: the step number, S, VS, the step's own statistic m = (S - (1 -
// p))^2 / VS and the row G(i, .) (NEF values per step, one step after the
// other).
struct StepTable {
  std::vector<int> step;
  std::vector<double> S;
  std::vector<double> VS;
  std::vector<double> own;
  std::vector<double> g;
  std::size_t size() const { return step.size(); }
};

// The statistics of the pairs of one query. Reads the curves it is given,
// which must outlive it.
class PairStatistics {
 public:
  PairStatistics(const AdjustedStudy& study, const QueryCurves& curves, double p);
  // The same with the upper triangle of V kept in SYMMETRIC (its storage
  // reused), which must outlive it.
  PairStatistics(const AdjustedStudy& study,
                 const QueryCurves& curves,
                 double p,
                 std::vector<double>& symmetric);
  PairStatistics(const PairStatistics&) = delete;
  PairStatistics& operator=(const PairStatistics&) = delete;

  // The steps of group 1 or 2 whose own statistic is at most `bound`.
  StepTable steps(int group, double bound) const;
  // The same into TABLE, whose arrays keep their storage.
  void steps(int group, double bound, StepTable& table) const;

  // T of the pair of entry a of group 1's table and entry b of group 2's:
  // pairStatistic's W raised to the larger own statistic, NaN when any of
  // the three is not finite (the pair is left out).
  double operator()(const StepTable& one, std::size_t a, const StepTable& two, std::size_t b) const;

  // The same for steps i and j (1-based) read from the curves directly;
  // the same bits as through the tables.
  double operator()(int i, int j) const;

 private:
  double ownStatistic(double S, double VS) const;
  double statistic(double S1,
                   double VS1,
                   double own1,
                   const double* g1,
                   std::size_t stride1,
                   double S2,
                   double VS2,
                   double own2,
                   const double* g2,
                   std::size_t stride2) const;

  const QueryCurves& curves_;
  int nef_;
  double scale_;
  double level_;
  // The upper triangle of the symmetric part of V, row by row, in
  // ownSymmetric_ or the caller's storage.
  std::vector<double> ownSymmetric_;
  std::vector<double>* symmetric_;
};

// True when T is a statistic (not left out) at most crit.
inline bool accepts(double T, double crit) {
  return std::isfinite(T) && T <= crit;
}

// The smallest statistics at a candidate difference delta: `covering`
// over the pairs that cover delta (smallestStatisticAt's), `below` over
// the pairs whose range's lower end is at most delta, `above` over those
// whose upper end is at least delta; +infinity where no pair with a finite
// T qualifies. A lower limit sought with crit lies above delta exactly
// when below > crit (every accepted pair's range starts above delta), an
// upper limit below delta exactly when above > crit; below and above are
// at most covering, since a covering pair is in both sets.
struct SidedStatistics {
  double covering = std::numeric_limits<double>::infinity();
  double below = std::numeric_limits<double>::infinity();
  double above = std::numeric_limits<double>::infinity();
};

// The ends of the steps of both groups that the one-sided statistics read
// (pairRangeWithEnds): end1 KE1 - 1 values, end2 KE2 - 1.
struct StepEnds {
  std::vector<double> end1;
  std::vector<double> end2;
};

// The SidedStatistics of the query at z and p of STUDY at delta: the
// covering pairs as smallestStatisticAt, then the pairs of the steps whose
// own statistic is below the values sought (lowerSidedStatistics). With
// ENDS the one-sided statistics read the pairs' ranges with those ends of
// the steps, and start from +infinity rather than the covering value. Both
// groups need event times (otherwise every value is +infinity). Cost: the
// curves and their variances, the merge, and NEF^2 for each pair formed,
// most of them near the level.
// The work space of sidedStatisticsAt, reused from one call to the next (a
// bootstrap thread's): after a call on a study as large, the next allocates
// nothing.
struct SidedStatisticsSpace {
  QueryCurves curves;
  StepTable one;
  StepTable two;
  std::vector<double> symmetric;
  std::vector<std::size_t> order1;
  std::vector<std::size_t> order2;
};

// GIVEN, when not null, is the work space (the values are the same with or
// without it).
SidedStatistics sidedStatisticsAt(const AdjustedStudy& study,
                                  const double* z,
                                  double p,
                                  CurveForm form,
                                  double delta,
                                  const StepEnds* ends = nullptr,
                                  SidedStatisticsSpace* given = nullptr);

// The ends of the steps of a resample whose event times are some of its
// study's: each step ends at the resample's next event time or at the
// study's next event time of that group, whichever comes first (a
// resample's step then spans no more of the study's event times than the
// study's own step does). STUDY1 and STUDY2 are the study's groups in the
// resample's order.
StepEnds resampleStepEnds(const AdjustedStudy& resample,
                          const AdjustedGroup& study1,
                          const AdjustedGroup& study2);
// The same into ENDS, whose arrays keep their storage.
void resampleStepEnds(const AdjustedStudy& resample,
                      const AdjustedGroup& study1,
                      const AdjustedGroup& study2,
                      StepEnds& ends);

// The 95% and 90% intervals of one query, from the pairs of the steps whose
// own statistic is within the largest critical value, each limit sought
// with its own (CRIT). Both groups need event times.
struct DifferenceLimits {
  AdjustedInterval ci95;
  AdjustedInterval ci90;
};

// An answer whose two percentile times are given, completed with the
// limits of its difference: the intervals, kAnswered when either level
// accepts a difference (kNoDifference otherwise), and the inside flags.
void setLimits(const DifferenceLimits& limits, AdjustedAnswer& answer);
DifferenceLimits differenceLimits(const AdjustedStudy& study,
                                  const QueryCurves& curves,
                                  double p,
                                  const LimitCriticalValues& crit);

}  // namespace pctdiff
