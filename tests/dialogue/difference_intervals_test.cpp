#include "dialogue/difference_intervals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "grid_walk.h"

namespace pctdiff {
namespace {

TEST(DifferenceGrid, SinglePrecisionStepGivesOneStepFewerOnWholeMultiples) {
  const DifferenceGrid grid = differenceGrid(2, 5, 1, 3);
  EXPECT_EQ(grid.DLO, -1.0f);
  EXPECT_EQ(grid.DHI, 4.0f);
  EXPECT_EQ(grid.NSTEP, 49);  // 50 points, -1.0 ... 3.9; 4.0 is not tried
  EXPECT_EQ(grid.point(1), -1.0f);
  EXPECT_NEAR(grid.point(50), 3.9f, 1e-6);
  EXPECT_GT(static_cast<double>(grid.step), 0.1);
}

TEST(DifferenceGrid, WideRangesAreNotCapped) {
  // A range of 1548 days needs 15480 points.
  const DifferenceGrid grid = differenceGrid(5, 1553, 5, 5);
  EXPECT_EQ(grid.NSTEP + 1, 15480);
}

TEST(DifferenceGrid, RangesBeyondA32BitCountOfPointsAreFlaggedNotLaidOut) {
  struct Case {
    const char* name;
    float tau1First, tau1Last, tau2First, tau2Last;
    bool tooLarge;
  };
  const Case cases[] = {
      {"2.1e8 time units: 2.1e9 points still fit", 0, 2.1e8f, 0, 0, false},
      {"3e8 time units: 3e9 points do not", 0, 3e8f, 0, 0, true},
      {"times in the 1e30s", -1e30f, 1e30f, 0, 5e29f, true},
      {"an infinite range", -3e38f, 3e38f, -3e38f, 3e38f, true},
  };
  for (const Case& c : cases) {
    const DifferenceGrid grid = differenceGrid(c.tau1First, c.tau1Last, c.tau2First, c.tau2Last);
    EXPECT_EQ(grid.tooLarge, c.tooLarge) << c.name;
    if (grid.tooLarge) {
      EXPECT_EQ(grid.NSTEP, 0) << c.name;
    } else {
      EXPECT_GT(grid.NSTEP, 2'000'000'000) << c.name;
    }
  }
}

// Curves without covariates: the cross-group covariance is 0 and W is the
// sum of the two squared standardised deviations.
struct Curves {
  std::vector<float> tau, S, VS;
  GroupCurveView view() const {
    return {static_cast<int>(tau.size()), tau.data(), S.data(), VS.data(), nullptr, 1};
  }
};

DifferenceIntervals intervals(const Curves& one, const Curves& two) {
  return differenceIntervals(
      0, one.view(), two.view(), nullptr, 1, 0.0f, 0.5f, 3.841459f, 2.705543f);
}

TEST(DifferenceIntervals, PairedTimeAtTheLastEventUsesTheLastStepAndBetweenUsesTheEarlier) {
  // Only the pair (t = 3 = tau1(KE1), tau2 = 2) has both deviations 0; at
  // t in [1, 3) group 1's first step (0.9) is used and W = 16.
  const Curves one{{1, 3}, {0.9f, 0.5f}, {0.01f, 0.01f}};
  const Curves two{{0, 2}, {0.95f, 0.5f}, {0.01f, 0.01f}};
  const DifferenceIntervals result = intervals(one, two);
  ASSERT_TRUE(result.found95);
  ASSERT_TRUE(result.found90);
  EXPECT_EQ(result.lower95, 1.0f);
  EXPECT_EQ(result.upper95, 1.0f);
  EXPECT_EQ(result.lower90, 1.0f);
  EXPECT_EQ(result.upper90, 1.0f);
}

TEST(DifferenceIntervals, AStatisticExactlyAtTheCriticalValueIsAccepted) {
  // Every pair has e1 = +-0.25, e2 = 0 and VS1 = 2^-6, so W = 0.0625 / 2^-6 =
  // 4 exactly at every grid point. A critical value of 4 accepts the whole
  // grid; the float just below it accepts nothing.
  const Curves one{{1, 3}, {0.75f, 0.25f}, {0.015625f, 0.015625f}};
  const Curves two{{2}, {0.5f}, {0.25f}};
  const float justBelow = std::nextafter(4.0f, 0.0f);
  const DifferenceIntervals result =
      differenceIntervals(0, one.view(), two.view(), nullptr, 1, 0.0f, 0.5f, 4.0f, justBelow);
  ASSERT_TRUE(result.found95);
  EXPECT_EQ(result.lower95, -1.0f);
  EXPECT_EQ(result.upper95, result.grid.point(result.grid.NSTEP + 1));
  EXPECT_FALSE(result.found90);
}

TEST(DifferenceIntervals, AcceptedValuesBeyondTenThousandGridPoints) {
  const Curves one{{1, 1400, 1501}, {0.9f, 0.5f, 0.5f}, {0.01f, 0.01f, 0.01f}};
  const Curves two{{1, 2}, {0.5f, 0.2f}, {0.01f, 0.01f}};
  const DifferenceIntervals result = intervals(one, two);
  ASSERT_TRUE(result.found95);
  EXPECT_EQ(result.lower95, 1399.0f);
  EXPECT_NEAR(result.upper95, 1499.9, 1e-3);
  EXPECT_EQ(result.lower90, result.lower95);
  EXPECT_EQ(result.upper90, result.upper95);
}

TEST(DifferenceIntervals, StatisticsThatAreNotFiniteDoNotCount) {
  // Group 2's second curve value is 0, so DD = 0 for every pair with it: W is
  // infinite, or 0/0 where group 1's curve is 0 as well. Grid points where
  // only such pairs exist get 5000; where a finite W exists it decides.
  const Curves one{{1, 2}, {0.5f, 0.0f}, {0.01f, 0.0f}};
  const Curves two{{1, 1.5f}, {0.5f, 0.0f}, {0.01f, 0.0f}};
  const DifferenceIntervals result = intervals(one, two);
  ASSERT_TRUE(result.found95);
  EXPECT_NEAR(result.lower95, 0.0, 1e-6);  // -0.5 ... -0.1 rejected
  EXPECT_NEAR(result.upper95, 0.9, 1e-6);
}

TEST(DifferenceIntervals, TooWideARangeIsReportedWithoutSearching) {
  const Curves one{{1, 1e9f}, {0.9f, 0.5f}, {0.01f, 0.01f}};
  const Curves two{{1, 2}, {0.5f, 0.2f}, {0.01f, 0.01f}};
  const DifferenceIntervals result = intervals(one, two);
  EXPECT_TRUE(result.grid.tooLarge);
  EXPECT_EQ(result.grid.DLO, -1.0f);
  EXPECT_EQ(result.grid.DHI, 1e9f - 1.0f);
  EXPECT_FALSE(result.found95);
  EXPECT_FALSE(result.found90);
}

TEST(DifferenceIntervals, NothingAcceptedIsReported) {
  const Curves one{{1, 2}, {0.9f, 0.8f}, {0.001f, 0.001f}};
  const Curves two{{1, 2}, {0.2f, 0.1f}, {0.001f, 0.001f}};
  const DifferenceIntervals result = intervals(one, two);
  EXPECT_FALSE(result.found95);
  EXPECT_FALSE(result.found90);
}

TEST(DifferenceIntervals, NinetyPercentIntervalLiesWithinTheNinetyFive) {
  // One covariate with a cross-group covariance; smooth curves.
  const std::vector<float> tau = {1, 2, 3, 4, 5, 6};
  const Curves one{tau,
                   {0.9f, 0.75f, 0.6f, 0.45f, 0.3f, 0.2f},
                   {0.004f, 0.006f, 0.007f, 0.007f, 0.006f, 0.005f}};
  const Curves two{tau,
                   {0.85f, 0.7f, 0.5f, 0.4f, 0.25f, 0.1f},
                   {0.004f, 0.006f, 0.007f, 0.007f, 0.006f, 0.004f}};
  const std::vector<float> G1 = {0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f};
  const std::vector<float> G2 = {0.02f, 0.03f, 0.05f, 0.06f, 0.08f, 0.09f};
  GroupCurveView v1 = one.view();
  GroupCurveView v2 = two.view();
  v1.G = G1.data();
  v1.LDG = 6;
  v2.G = G2.data();
  v2.LDG = 6;
  const float V[] = {0.5f};
  const DifferenceIntervals result =
      differenceIntervals(1, v1, v2, V, 1, 0.2f, 0.5f, 3.841459f, 2.705543f);
  ASSERT_TRUE(result.found95 && result.found90);
  EXPECT_LE(result.lower95, result.lower90);
  EXPECT_LE(result.upper90, result.upper95);
  EXPECT_LT(result.lower95, 0.0f);
  EXPECT_GT(result.upper95, 0.0f);
}

TEST(DifferenceIntervals, APairWhoseCovarianceIsNotPositiveDefiniteIsAlwaysEvaluated) {
  // One pair, one grid point. Both deviations are far beyond the critical
  // values, but VS is below the part the coefficients alone give
  // (S^2 QF), so CV^2 > VS1 VS2, DD < 0 and W is negative: the pair is
  // accepted, as the grid walk accepts it, and must not be passed over on
  // the strength of its deviations.
  const std::vector<float> tau = {1};
  const std::vector<float> S1 = {0.7f}, S2 = {0.3f};
  const std::vector<float> G = {0.1f}, QF = {0.01f};
  const std::vector<float> VS1 = {0.9f * 0.49f * 0.01f}, VS2 = {0.9f * 0.09f * 0.01f};
  const GroupCurveView one{1, tau.data(), S1.data(), VS1.data(), G.data(), 1, QF.data()};
  const GroupCurveView two{1, tau.data(), S2.data(), VS2.data(), G.data(), 1, QF.data()};
  const float V[] = {1.0f};
  const DifferenceIntervals result =
      differenceIntervals(1, one, two, V, 1, 0.0f, 0.5f, 3.841459f, 2.705543f);
  const testing::GridWalk walk =
      testing::walkEveryGridPoint(1, one, two, V, 1, 0.0f, 0.5f, 3.841459f, 2.705543f);
  ASSERT_LT(walk.smallest.at(0), 0.0f);
  ASSERT_TRUE(result.found95 && result.found90);
  EXPECT_EQ(result.lower95, 0.0f);
  EXPECT_EQ(result.upper90, 0.0f);
  EXPECT_EQ(walk.intervals.found95, true);
}

}  // namespace
}  // namespace pctdiff
