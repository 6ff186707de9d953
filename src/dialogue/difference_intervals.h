#pragma once

#include <cstdint>
#include <vector>

#include "engine/pair_statistic.h"

namespace pctdiff {

// The grid of candidate differences: DLO + (m - 1) * step for m = 1..NSTEP+1,
// each point computed in double precision and stored in single precision.
// The step is the single-precision number nearest 0.1 (slightly above it).
struct DifferenceGrid {
  float DLO = 0.0f;
  float DHI = 0.0f;
  float step = 0.1f;
  std::int64_t NSTEP = 0;
  // Set when NSTEP + 1 would not fit a 32-bit count (or R is not finite);
  // NSTEP is then 0 and the grid is not used.
  bool tooLarge = false;

  float point(std::int64_t m) const {
    return static_cast<float>(static_cast<double>(m - 1) * step + DLO);
  }
};

// DLO = tau1(1) - tau2(KE2), DHI = tau1(KE1) - tau2(1) and R = DHI - DLO,
// all stored in single precision; NSTEP is R / step truncated, the division
// carried out in double precision. The number of points is capped only by
// the 32-bit count that holds it (see `tooLarge`).
DifferenceGrid differenceGrid(float tau1First, float tau1Last, float tau2First, float tau2Last);

// One group's curve and variance at its event times, as the interval
// computation reads them. tau, S, VS have KE entries (indexed from 1); G is
// KE by nef with leading dimension LDG. QF, when given, holds the quadratic
// forms of varianceUnderCovariates (KE entries); it only lets the search
// pass over pairs whose statistic is certainly above both critical values,
// and never changes a result.
struct GroupCurveView {
  int KE = 0;
  const float* tau = nullptr;
  const float* S = nullptr;
  const float* VS = nullptr;
  const float* G = nullptr;
  int LDG = 0;
  const float* QF = nullptr;
};

// Result of the test inversion: for each level whether any grid value was
// accepted, and the smallest and largest accepted value.
struct DifferenceIntervals {
  DifferenceGrid grid;  // the grid searched; no search when grid.tooLarge
  bool found95 = false;
  bool found90 = false;
  float lower95 = 0.0f;
  float upper95 = 0.0f;
  float lower90 = 0.0f;
  float upper90 = 0.0f;
};

// The 95% and 90% confidence intervals for the difference of the p-th
// percentile times (group 1 minus group 2).
//
// For each grid point delta and each event time tau2(j) of group 2, the
// paired time t = tau2(j) + delta (stored in single precision) is admissible
// when tau1(1) <= t <= tau1(KE1); i is then the last group-1 event time at or
// before t. With e1 = S1(i) - (1 - p), e2 = S2(j) - (1 - p),
// CV = exp(2 LPZ) S1(i) S2(j) G1(i,.) V G2(j,.) and DD = VS1(i) VS2(j) - CV^2:
//   W = (e1^2 VS2(j) + e2^2 VS1(i) - 2 e1 e2 CV) / DD.
// The grid point's statistic is the smallest finite W, or 5000 when there is
// none (no admissible time, or every W undefined). A point whose statistic
// is at most crit95 (crit90) is accepted at 95% (90%). Each interval runs
// from the first to the last accepted grid value; a level with no accepted
// value is reported through found95 / found90. Both groups have at least
// one event time (KE >= 1); their times ascend strictly.
//
// The statistic of a grid point depends only on the pairs (i, j) it pairs,
// and for one pair the grid points it covers form one run (the paired time
// rises with the grid point). The search therefore finds, for each pair,
// the ends of its run by a search on the grid, with the grid point and the
// paired time formed exactly as above, and the limits are the first and last
// points of the runs of the pairs that are accepted. Its cost is of order
// KE1 KE2 (nef + log NSTEP) and its storage of order (KE1 + KE2) nef; the
// cross-group covariances are formed as they are used. A pair is passed over
// without its statistic only when the covariance V is symmetric and
// positive definite, both views carry QF and a bound on W (the larger of
// the two squared standardised deviations, which the quadratic form cannot
// fall below while the pair's correlation stays clear of 1) exceeds both
// critical values by a wide margin. A grid too large for the 32-bit count is
// reported through grid.tooLarge before anything is computed.
//
// A critical value of 5000 or more also accepts the points that no pair with
// a finite W covers; those are found by a walk from each end of the grid
// that jumps over the runs of the pairs whose finite W is above it.
DifferenceIntervals differenceIntervals(int nef,
                                        const GroupCurveView& group1,
                                        const GroupCurveView& group2,
                                        const float* V,
                                        int LDV,
                                        float LPZ,
                                        float p,
                                        float crit95,
                                        float crit90);

// The smallest finite W over the pairs covering each of the grid points
// POINTS (1-based indices into `grid`, ascending), or +infinity at a point
// that no pair with a finite W covers: the values the search above compares
// with the critical values. Same inputs as differenceIntervals. Cost of order KE1 KE2 (nef + log
// NSTEP) plus the points covered by each group-2 event time.
std::vector<float> pointStatistics(int nef,
                                   const GroupCurveView& group1,
                                   const GroupCurveView& group2,
                                   const float* V,
                                   int LDV,
                                   float LPZ,
                                   float p,
                                   const DifferenceGrid& grid,
                                   const std::vector<std::int64_t>& points);

}  // namespace pctdiff
