#include "dialogue/difference_intervals.h"

#include <algorithm>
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

namespace {

// The paired times tau2(j) + delta(m) of one group-2 event time, formed as
// the grid walk forms them, and the searches for the ends of the runs.
class PairedTimes {
 public:
  PairedTimes(const DifferenceGrid& grid, float tau2) : grid_(grid), tau2_(tau2) {}

  float at(std::int64_t m) const {
    return static_cast<float>(static_cast<double>(tau2_) + grid_.point(m));
  }

  // The first grid point m in [low, high) whose paired time is at least x
  // (above x when `strictly`), or high when there is none. The paired time
  // never decreases along the grid, so the search starts at the point the
  // arithmetic suggests, widens its bracket by doubling and then bisects;
  // the suggestion only decides how many points are looked at.
  std::int64_t first(float x, bool strictly, std::int64_t low, std::int64_t high) const {
    if (low >= high) return high;
    const auto reached = [&](std::int64_t m) { return strictly ? at(m) > x : at(m) >= x; };
    const double estimate =
        std::ceil((static_cast<double>(x) - tau2_ - grid_.DLO) / static_cast<double>(grid_.step)) +
        1.0;
    std::int64_t guess = low;
    if (estimate >= static_cast<double>(high - 1)) {
      guess = high - 1;
    } else if (estimate > static_cast<double>(low)) {
      guess = static_cast<std::int64_t>(estimate);
    }
    // The answer lies in [below, above]; `above` == high stands for none.
    std::int64_t below = low;
    std::int64_t above = high;
    std::int64_t width = 1;
    if (reached(guess)) {
      above = guess;
      for (;;) {
        const std::int64_t probe = above - width;
        if (probe < low) break;
        if (!reached(probe)) {
          below = probe + 1;
          break;
        }
        above = probe;
        width *= 2;
      }
    } else {
      below = guess + 1;
      for (;;) {
        const std::int64_t probe = below + width - 1;
        if (probe >= high) break;
        if (reached(probe)) {
          above = probe;
          break;
        }
        below = probe + 1;
        width *= 2;
      }
    }
    while (below < above) {
      const std::int64_t middle = below + (above - below) / 2;
      if (reached(middle)) {
        above = middle;
      } else {
        below = middle + 1;
      }
    }
    return below;
  }

 private:
  const DifferenceGrid& grid_;
  float tau2_;
};

// The statistic W of a pair (i, j) with the arithmetic of the grid walk:
// QQ = G1(i, .) V G2(j, .), from the rows of G1 V formed once per query,
// CV = exp(2 LPZ) S1(i) S2(j) QQ, both stored in single precision, then DD
// and W.
class PairStatistics {
 public:
  PairStatistics(int nef,
                 const GroupCurveView& group1,
                 const GroupCurveView& group2,
                 const float* V,
                 int LDV,
                 float LPZ,
                 float p)
      : nef_(nef),
        one_(group1),
        two_(group2),
        scale_(std::exp(2.0 * static_cast<double>(LPZ))),
        level_(1.0 - static_cast<double>(p)),
        g1TimesV_(static_cast<std::size_t>(group1.KE) * static_cast<std::size_t>(nef)) {
    ColMajor<const float> G1(group1.G, group1.LDG);
    ColMajor<const float> covariance(V, LDV);
    for (int i = 1; i <= group1.KE; ++i) {
      double* row = rowOfG1TimesV(i);
      for (int k = 1; k <= nef; ++k) {
        double sum = 0.0;
        for (int l = 1; l <= nef; ++l) sum += static_cast<double>(G1(i, l)) * covariance(l, k);
        row[k - 1] = sum;
      }
    }
  }

  float operator()(int i, int j) const {
    const double* row = g1TimesV_.data() + static_cast<std::size_t>(i - 1) * nef_;
    ColMajor<const float> G2(two_.G, two_.LDG);
    double sum = 0.0;
    for (int k = 1; k <= nef_; ++k) sum += row[k - 1] * G2(j, k);
    const auto QQ = static_cast<float>(sum);
    return pairStatistic(
        one_.S[i - 1], two_.S[j - 1], one_.VS[i - 1], two_.VS[j - 1], QQ, scale_, level_);
  }

  double scale() const { return scale_; }
  double level() const { return level_; }

 private:
  double* rowOfG1TimesV(int i) { return g1TimesV_.data() + static_cast<std::size_t>(i - 1) * nef_; }

  int nef_;
  const GroupCurveView& one_;
  const GroupCurveView& two_;
  double scale_;
  double level_;
  std::vector<double> g1TimesV_;  // KE1 rows of nef values
};

// True when V (nef by nef) is exactly symmetric and its Cholesky
// factorisation in double precision has only positive pivots; *largest
// receives the largest diagonal entry.
bool positiveDefinite(int nef, const float* V, int LDV, double& largest) {
  ColMajor<const float> covariance(V, LDV);
  std::vector<double> factor(static_cast<std::size_t>(nef) * static_cast<std::size_t>(nef));
  ColMajor<double> L(factor.data(), nef);
  largest = 0.0;
  for (int k = 1; k <= nef; ++k) {
    if (!(covariance(k, k) > 0.0f) || !std::isfinite(covariance(k, k))) return false;
    largest = std::max(largest, static_cast<double>(covariance(k, k)));
    for (int l = 1; l < k; ++l) {
      if (covariance(l, k) != covariance(k, l)) return false;
    }
  }
  for (int k = 1; k <= nef; ++k) {
    for (int i = k; i <= nef; ++i) {
      double sum = covariance(i, k);
      for (int l = 1; l < k; ++l) sum -= L(i, l) * L(k, l);
      if (i == k) {
        if (!(sum > 0.0)) return false;
        L(k, k) = std::sqrt(sum);
      } else {
        L(i, k) = sum / L(k, k);
      }
    }
  }
  return true;
}

// The bounds by which a pair can be passed over. For step i of a group,
// `deviation` is (S(i) - (1 - p))^2 / VS(i) and `share` bounds the part of
// VS(i) that comes from the coefficients, exp(2 LPZ) S(i)^2 QF(i) / VS(i),
// with QF(i) enlarged to cover its rounding; the squared correlation of a
// pair is at most share1(i) share2(j). While that product stays at most
// kShareLimit, W is at least the larger deviation up to rounding far below
// kDeviationMargin. Steps where the bounds are undefined get a deviation of
// -1 and an infinite share, so their pairs are always evaluated.
constexpr double kShareLimit = 0.99;
constexpr double kDeviationMargin = 1.0e-4;
constexpr double kFormRelativeSlack = 1.0e-6;
constexpr double kFormAbsoluteSlack = 1.0e-10;

struct StepBounds {
  std::vector<double> deviation;
  std::vector<double> share;
  double largestShare = 0.0;
};

StepBounds stepBounds(
    int nef, const GroupCurveView& group, double largestVariance, double scale, double level) {
  StepBounds bounds;
  const auto steps = static_cast<std::size_t>(group.KE);
  bounds.deviation.assign(steps, -1.0);
  bounds.share.assign(steps, std::numeric_limits<double>::infinity());
  ColMajor<const float> G(group.G, group.LDG);
  for (int i = 1; i <= group.KE; ++i) {
    const double S = group.S[i - 1];
    const double VS = group.VS[i - 1];
    double length = 0.0;
    for (int k = 1; k <= nef; ++k) length += static_cast<double>(G(i, k)) * G(i, k);
    const double form = static_cast<double>(group.QF[i - 1]) * (1.0 + kFormRelativeSlack) +
                        kFormAbsoluteSlack * largestVariance * length;
    const double share = scale * S * S * form / VS;
    const double e = S - level;
    if (VS > 0.0 && std::isfinite(VS) && std::isfinite(share) && std::isfinite(e)) {
      bounds.deviation[static_cast<std::size_t>(i - 1)] = e * e / VS;
      bounds.share[static_cast<std::size_t>(i - 1)] = share;
    }
  }
  for (const double share : bounds.share)
    bounds.largestShare = std::max(bounds.largestShare, share);
  return bounds;
}

// The accepted runs of one level: the first and last grid point seen.
struct AcceptedRange {
  float crit = 0.0f;
  std::int64_t first = std::numeric_limits<std::int64_t>::max();
  std::int64_t last = 0;

  void add(float W, std::int64_t start, std::int64_t end) {
    if (!(W <= crit)) return;
    first = std::min(first, start);
    last = std::max(last, end);
  }
};

// The pair of group 1 whose step holds the paired time t: the largest i with
// tau1(i) <= t, or 0 when t lies outside [tau1(1), tau1(KE1)].
int coveringStep(const GroupCurveView& group1, float t) {
  const float* tau1 = group1.tau;
  if (!(t >= tau1[0]) || !(t <= tau1[group1.KE - 1])) return 0;
  return static_cast<int>(std::upper_bound(tau1, tau1 + group1.KE, t) - tau1);
}

// The first (from the left) or last (from the right) grid point that no
// pair with a finite W above `crit` covers, or 0 when there is none. From a
// covered point the walk jumps past the end of every run covering it.
std::int64_t firstUncovered(const PairStatistics& statistic,
                            const GroupCurveView& group1,
                            const GroupCurveView& group2,
                            const DifferenceGrid& grid,
                            float crit,
                            bool fromLeft) {
  const std::int64_t lastPoint = grid.NSTEP + 1;
  const int KE1 = group1.KE;
  std::int64_t point = fromLeft ? 1 : lastPoint;
  while (point >= 1 && point <= lastPoint) {
    bool covered = false;
    std::int64_t next = point;
    for (int j = 1; j <= group2.KE; ++j) {
      const PairedTimes paired(grid, group2.tau[j - 1]);
      const int i = coveringStep(group1, paired.at(point));
      if (i == 0) continue;
      const float W = statistic(i, j);
      if (!std::isfinite(W) || W <= crit) continue;
      covered = true;
      if (fromLeft) {
        const std::int64_t end = i == KE1
                                     ? paired.first(group1.tau[KE1 - 1], true, point, lastPoint + 1)
                                     : paired.first(group1.tau[i], false, point, lastPoint + 1);
        next = std::max(next, end);
      } else {
        const std::int64_t start = paired.first(group1.tau[i - 1], false, 1, point + 1);
        next = std::min(next, start - 1);
      }
    }
    if (!covered) return point;
    point = fromLeft ? std::max(next, point + 1) : std::min(next, point - 1);
  }
  return 0;
}

// Calls visit(i, j, start, next) for every pair whose run [start, next) of
// grid points is not empty, group-2 event time by group-2 event time, and
// for each in the order of group 1's steps. `skip(i, j)` may pass over a
// pair (its run is then not formed); `skipAll(j)` over a whole event time.
template <class SkipAll, class Skip, class Visit>
void forEachRun(const GroupCurveView& group1,
                const GroupCurveView& group2,
                const DifferenceGrid& grid,
                SkipAll skipAll,
                Skip skip,
                Visit visit) {
  const int KE1 = group1.KE;
  const std::int64_t beyond = grid.NSTEP + 2;
  Vec1<const float> tau1(group1.tau);
  for (int j = 1; j <= group2.KE; ++j) {
    if (skipAll(j)) continue;
    const PairedTimes paired(grid, group2.tau[j - 1]);
    const std::int64_t low = paired.first(tau1(1), false, 1, beyond);
    const std::int64_t end = paired.first(tau1(KE1), true, low, beyond);
    if (low >= end) continue;
    // The start of step i's run is the end of step i - 1's when that was
    // formed. Where the grid is coarse against the event times, most runs
    // are empty: the step that holds the paired time of a run's start is
    // found directly, and the steps before it are passed.
    int formed = 0;
    std::int64_t formedNext = low;
    int i = 1;
    while (i <= KE1) {
      if (skip(i, j)) {
        ++i;
        continue;
      }
      std::int64_t start = low;
      if (i > 1) start = formed == i - 1 ? formedNext : paired.first(tau1(i), false, low, end);
      if (start >= end) break;
      if (i < KE1 && paired.at(start) >= tau1(i + 1)) {
        const int holder = coveringStep(group1, paired.at(start));
        formed = holder - 1;
        formedNext = start;
        i = holder;
        continue;
      }
      const std::int64_t next = i == KE1 ? end : paired.first(tau1(i + 1), false, start, end);
      formed = i;
      formedNext = next;
      visit(i, j, start, next);
      ++i;
    }
  }
}

}  // namespace

DifferenceIntervals differenceIntervals(int nef,
                                        const GroupCurveView& group1,
                                        const GroupCurveView& group2,
                                        const float* V,
                                        int LDV,
                                        float LPZ,
                                        float p,
                                        float crit95,
                                        float crit90) {
  DifferenceIntervals result;
  result.grid = differenceGrid(
      group1.tau[0], group1.tau[group1.KE - 1], group2.tau[0], group2.tau[group2.KE - 1]);
  if (result.grid.tooLarge) return result;
  const DifferenceGrid& grid = result.grid;
  const PairStatistics statistic(nef, group1, group2, V, LDV, LPZ, p);

  AcceptedRange level95{crit95};
  AcceptedRange level90{crit90};
  // The pairs certainly rejected at both levels may be passed over.
  const double critLarger = std::max(crit95, crit90);
  const double threshold = critLarger * (1.0 + kDeviationMargin);
  double largestVariance = 0.0;
  const bool passOver = group1.QF != nullptr && group2.QF != nullptr && std::isfinite(crit95) &&
                        std::isfinite(crit90) && positiveDefinite(nef, V, LDV, largestVariance);
  StepBounds bounds1;
  StepBounds bounds2;
  if (passOver) {
    bounds1 = stepBounds(nef, group1, largestVariance, statistic.scale(), statistic.level());
    bounds2 = stepBounds(nef, group2, largestVariance, statistic.scale(), statistic.level());
  }
  const auto rejected = [&](double deviation1, double deviation2, double share1, double share2) {
    return std::max(deviation1, deviation2) > threshold && share1 * share2 <= kShareLimit;
  };
  forEachRun(
      group1,
      group2,
      grid,
      [&](int j) {
        const auto at = static_cast<std::size_t>(j - 1);
        return passOver &&
               rejected(bounds2.deviation[at], 0.0, bounds1.largestShare, bounds2.share[at]);
      },
      [&](int i, int j) {
        if (!passOver) return false;
        const auto one = static_cast<std::size_t>(i - 1);
        const auto two = static_cast<std::size_t>(j - 1);
        return rejected(
            bounds1.deviation[one], bounds2.deviation[two], bounds1.share[one], bounds2.share[two]);
      },
      [&](int i, int j, std::int64_t start, std::int64_t next) {
        const float W = statistic(i, j);
        if (!std::isfinite(W)) return;
        level95.add(W, start, next - 1);
        level90.add(W, start, next - 1);
      });

  for (AcceptedRange* range : {&level95, &level90}) {
    // Points without a finite statistic count as 5000.
    if (!(kNoStatistic <= range->crit)) continue;
    const std::int64_t left = firstUncovered(statistic, group1, group2, grid, range->crit, true);
    if (left == 0) continue;
    const std::int64_t right = firstUncovered(statistic, group1, group2, grid, range->crit, false);
    range->first = std::min(range->first, left);
    range->last = std::max(range->last, right);
  }

  result.found95 = level95.first <= level95.last;
  result.found90 = level90.first <= level90.last;
  if (result.found95) {
    result.lower95 = grid.point(level95.first);
    result.upper95 = grid.point(level95.last);
  }
  if (result.found90) {
    result.lower90 = grid.point(level90.first);
    result.upper90 = grid.point(level90.last);
  }
  return result;
}

std::vector<float> pointStatistics(int nef,
                                   const GroupCurveView& group1,
                                   const GroupCurveView& group2,
                                   const float* V,
                                   int LDV,
                                   float LPZ,
                                   float p,
                                   const DifferenceGrid& grid,
                                   const std::vector<std::int64_t>& points) {
  std::vector<float> values(points.size(), std::numeric_limits<float>::infinity());
  if (grid.tooLarge || points.empty()) return values;
  const PairStatistics statistic(nef, group1, group2, V, LDV, LPZ, p);
  auto cursor = points.begin();
  int cursorTime = 0;
  forEachRun(
      group1,
      group2,
      grid,
      [](int) { return false; },
      [](int, int) { return false; },
      [&](int i, int j, std::int64_t start, std::int64_t next) {
        // The runs of one event time come in ascending order, so the first
        // point at or after a run's start moves forward only.
        if (j != cursorTime) {
          cursor = std::lower_bound(points.begin(), points.end(), start);
          cursorTime = j;
        }
        while (cursor != points.end() && *cursor < start) ++cursor;
        if (cursor == points.end() || *cursor >= next) return;
        const float W = statistic(i, j);
        if (!std::isfinite(W)) return;
        for (auto point = cursor; point != points.end() && *point < next; ++point) {
          float& value = values[static_cast<std::size_t>(point - points.begin())];
          value = std::min(value, W);
        }
      });
  return values;
}

}  // namespace pctdiff
