/*
 * Tries each candidate difference delta by shifting the group-2 times by it, reading group 1's
 * step curve there and measuring with W how far both curves together lie from the level 1 - p. The
 * covariances between the curves are formed first, since each W reads one. The smallest W of a
 * point then decides whether delta lies within the 95 and the 90 limits.
 */
#pragma once

// The interval search as the program first did it, kept as the reference for
// the search by runs: every grid point is visited, each with every group-2
// event time, the cross-group covariances held as one KE1 by KE2 matrix and
// one statistic stored per grid point. Only for small grids.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dialogue/difference_intervals.h"
#include "numeric/column_major.h"

namespace pctdiff::testing {

// When the grid is too large, smallest stays empty, so check intervals.grid.tooLarge before
// indexing it.
struct GridWalk {
  DifferenceIntervals intervals;
  // The smallest finite W of each grid point (index m - 1), +infinity where
  // there is none.
  std::vector<float> smallest;
};

// Both curves need at least one time, because the first and last are read before anything is
// checked.
inline GridWalk walkEveryGridPoint(int nef,
                                   const GroupCurveView& group1,
                                   const GroupCurveView& group2,
                                   const float* V,
                                   int LDV,
                                   float LPZ,
                                   float p,
                                   float crit95,
                                   float crit90) {
  constexpr float kNoStatistic = 5000.0f;
  const int KE1 = group1.KE;
  const int KE2 = group2.KE;
  Vec1<const float> tau1(group1.tau);
  Vec1<const float> tau2(group2.tau);
  Vec1<const float> S1(group1.S);
  Vec1<const float> S2(group2.S);
  Vec1<const float> VS1(group1.VS);
  Vec1<const float> VS2(group2.VS);
  ColMajor<const float> G1(group1.G, group1.LDG);
  ColMajor<const float> G2(group2.G, group2.LDG);
  ColMajor<const float> covariance(V, LDV);
  const double scale = std::exp(2.0 * static_cast<double>(LPZ));

  GridWalk walk;
  DifferenceIntervals& result = walk.intervals;
  result.grid = differenceGrid(tau1(1), tau1(KE1), tau2(1), tau2(KE2));
  if (result.grid.tooLarge) return walk;
  const DifferenceGrid& grid = result.grid;

  // With nef = 0 the buffer still gets one column, the sums stay empty and every covariance
  // becomes 0.
  std::vector<double> g1TimesV(static_cast<std::size_t>(KE1) *
                               static_cast<std::size_t>(nef > 1 ? nef : 1));
  ColMajor<double> H1(g1TimesV.data(), KE1);
  for (int k = 1; k <= nef; ++k) {
    for (int i = 1; i <= KE1; ++i) {
      double sum = 0.0;
      for (int l = 1; l <= nef; ++l) sum += static_cast<double>(G1(i, l)) * covariance(l, k);
      H1(i, k) = sum;
    }
  }
  std::vector<float> crossCovariance(static_cast<std::size_t>(KE1) * static_cast<std::size_t>(KE2));
  ColMajor<float> CV(crossCovariance.data(), KE1);
  for (int j = 1; j <= KE2; ++j) {
    for (int i = 1; i <= KE1; ++i) {
      double sum = 0.0;
      for (int k = 1; k <= nef; ++k) sum += H1(i, k) * G2(j, k);
      // Rounding to single before scaling and again after it is part of the result; dropping
      // either can change the last bits of W.
      const float QQ = static_cast<float>(sum);
      CV(i, j) = static_cast<float>(scale * (static_cast<double>(S1(i)) * S2(j)) * QQ);
    }
  }

  const std::int64_t lastPoint = grid.NSTEP + 1;
  walk.smallest.assign(static_cast<std::size_t>(lastPoint), std::numeric_limits<float>::infinity());
  const double level = 1.0 - static_cast<double>(p);
  for (std::int64_t m = 1; m <= lastPoint; ++m) {
    const float delta = grid.point(m);
    float& smallest = walk.smallest[static_cast<std::size_t>(m - 1)];
    for (int j = 1; j <= KE2; ++j) {
      const float t = static_cast<float>(static_cast<double>(tau2(j)) + delta);
      if (t < tau1(1) || t > tau1(KE1)) continue;
      // Takes the last step at or before t, which needs ascending tau1: times 1, 3, 5 and t = 4
      // give i = 2.
      int i = 1;
      while (i < KE1 && tau1(i + 1) <= t) ++i;
      const double e1 = S1(i) - level;
      const double e2 = S2(j) - level;
      const double cv = CV(i, j);
      const float DD = static_cast<float>(static_cast<double>(VS1(i)) * VS2(j) - cv * cv);
      // This is the quadratic form of (e1, e2) in the inverse of their 2 by 2 covariance matrix,
      // whose determinant is DD. A zero DD gives infinity or NaN, which the next test discards.
      const float W = static_cast<float>(
          (e1 * e1 * VS2(j) + e2 * e2 * VS1(i) - 2.0 * e1 * e2 * cv) / static_cast<double>(DD));
      if (std::isfinite(W) && W < smallest) smallest = W;
    }
    const float value = std::isfinite(smallest) ? smallest : kNoStatistic;
    // The first accepted point fixes the lower limit and each later one moves the upper, so gaps
    // are spanned: accepting points 3, 4 and 7 gives limits at 3 and 7.
    if (value <= crit95) {
      if (!result.found95) result.lower95 = delta;
      result.upper95 = delta;
      result.found95 = true;
    }
    if (value <= crit90) {
      if (!result.found90) result.lower90 = delta;
      result.upper90 = delta;
      result.found90 = true;
    }
  }
  return walk;
}

}  // namespace pctdiff::testing
