#include "analysis/difference_intervals.h"

#include <cmath>
#include <limits>
#include <vector>

#include "numeric/column_major.h"

namespace pctdiff {

namespace {

constexpr float kNoStatistic = 5000.0f;

}  // namespace

DifferenceGrid differenceGrid(float tau1First, float tau1Last, float tau2First, float tau2Last) {
  DifferenceGrid grid;
  grid.DLO = tau1First - tau2Last;
  grid.DHI = tau1Last - tau2First;
  const float range = grid.DHI - grid.DLO;
  grid.step = 0.1f;
  const double quotient = static_cast<double>(range) / static_cast<double>(grid.step);
  // The number of points NSTEP + 1 is a 32-bit count; a wider (or infinite)
  // range cannot be laid out, and converting its quotient would be undefined.
  if (!(quotient < static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
    grid.tooLarge = true;
    return grid;
  }
  grid.NSTEP = static_cast<std::int64_t>(quotient);
  return grid;
}

DifferenceIntervals differenceIntervals(int nef,
                                        const GroupCurveView& group1,
                                        const GroupCurveView& group2,
                                        const float* V,
                                        int LDV,
                                        float LPZ,
                                        float p,
                                        float crit95,
                                        float crit90) {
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

  DifferenceIntervals result;
  result.grid = differenceGrid(tau1(1), tau1(KE1), tau2(1), tau2(KE2));
  if (result.grid.tooLarge) return result;
  const DifferenceGrid& grid = result.grid;

  // G1(i, .) V, then its product with G2(j, .), gives QQ(i, j).
  std::vector<double> g1TimesV(static_cast<std::size_t>(KE1) *
                               static_cast<std::size_t>(std::max(nef, 1)));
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
      const float QQ = static_cast<float>(sum);
      CV(i, j) = static_cast<float>(scale * (static_cast<double>(S1(i)) * S2(j)) * QQ);
    }
  }

  // Smallest finite statistic of each grid point so far; infinity while
  // there is none. The grid points themselves are formed when needed.
  const std::int64_t lastPoint = grid.NSTEP + 1;
  std::vector<float> smallest(static_cast<std::size_t>(lastPoint),
                              std::numeric_limits<float>::infinity());
  const auto statistic = [&](std::int64_t m) -> float& {
    return smallest[static_cast<std::size_t>(m - 1)];
  };

  // For a fixed group-2 time the paired time rises with the grid point, so
  // the admissible grid points form one run and group 1's step advances
  // along it; the covariances CV(., j) are read in storage order.
  const double level = 1.0 - static_cast<double>(p);
  for (int j = 1; j <= KE2; ++j) {
    const double e2 = S2(j) - level;
    const double vs2 = VS2(j);
    const auto paired = [&](std::int64_t m) {
      return static_cast<float>(static_cast<double>(tau2(j)) + grid.point(m));
    };
    // First grid point whose paired time is not before tau1(1).
    std::int64_t low = 1, high = lastPoint + 1;
    while (low < high) {
      const std::int64_t middle = low + (high - low) / 2;
      if (paired(middle) < tau1(1))
        low = middle + 1;
      else
        high = middle;
    }
    int i = 1;
    for (std::int64_t m = low; m <= lastPoint; ++m) {
      const float t = paired(m);
      if (t > tau1(KE1)) break;
      while (i < KE1 && tau1(i + 1) <= t) ++i;
      const double e1 = S1(i) - level;
      const double cv = CV(i, j);
      const float DD = static_cast<float>(static_cast<double>(VS1(i)) * vs2 - cv * cv);
      const float W = static_cast<float>((e1 * e1 * vs2 + e2 * e2 * VS1(i) - 2.0 * e1 * e2 * cv) /
                                         static_cast<double>(DD));
      if (std::isfinite(W) && W < statistic(m)) statistic(m) = W;
    }
  }

  for (std::int64_t m = 1; m <= lastPoint; ++m) {
    const float value = std::isfinite(statistic(m)) ? statistic(m) : kNoStatistic;
    const float delta = grid.point(m);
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
  return result;
}

}  // namespace pctdiff
