#include "engine/survival_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/test_support.h"

namespace pctdiff {
namespace {

TEST(BaselineHazard, IncrementsAndTheirRunningSum) {
  const float d[] = {1, 2, 1};
  const float s0[] = {5, 4, 0.5f};
  float h[3], H[3];
  baselineHazard(3, d, s0, h, H);
  const float hExpected[] = {0.2f, 0.5f, 2.0f};
  const float HExpected[] = {0.2f, 0.7f, 2.7f};
  EXPECT_ARRAYS_NEAR(3, hExpected, h, 1e-7);
  EXPECT_ARRAYS_NEAR(3, HExpected, H, 1e-6);
}

TEST(SurvivalCurve, PlainComplementsAtZeroPredictorAndPowersOtherwise) {
  const float h[] = {0.1f, 0.25f};
  float S[3];
  survivalCurve(2, h, 0.0f, S);
  const float plain[] = {1.0f, 0.9f, 0.675f};
  EXPECT_ARRAYS_NEAR(3, plain, S, 1e-6);
  // exp(LPZ) = 2 squares every factor: a larger predictor lowers the curve.
  survivalCurve(2, h, static_cast<float>(std::log(2.0)), S);
  const float squared[] = {1.0f, 0.81f, 0.81f * 0.5625f};
  EXPECT_ARRAYS_NEAR(3, squared, S, 1e-6);
}

TEST(SurvivalCurve, IncrementAboveOneDropsTheCurveToZeroForGood) {
  const float h[] = {0.5f, 1.5f, 0.2f};
  float S[4];
  survivalCurve(3, h, 0.3f, S);
  EXPECT_NEAR(S[1], std::pow(0.5, std::exp(0.3)), 1e-6);
  EXPECT_EQ(S[2], 0.0f);
  EXPECT_EQ(S[3], 0.0f);
  EXPECT_FALSE(std::isnan(S[2]));
}

using testing::kNaN;

template <int KE>
struct PercentileCase {
  const char* name;
  float S[KE + 1];  // S[0] = 1, then the KE values
  float p;
  bool reached;
  float Q;
};

TEST(Percentile, RefusalTestAndInterpolation) {
  const float v[] = {1, 2, 3};
  const PercentileCase<3> cases[] = {
      {"interpolated between v(2) and v(3)", {1, 0.9f, 0.6f, 0.3f}, 0.5f, true, 7.0f / 3.0f},
      {"S(1) equal to the level gives v(1)", {1, 0.5f, 0.25f, 0.125f}, 0.5f, true, 1.0f},
      {"S(KE) equal to the level gives v(KE)", {1, 0.875f, 0.625f, 0.5f}, 0.5f, true, 3.0f},
      {"level below the last value", {1, 0.9f, 0.8f, 0.7f}, 0.5f, false, 0},
      {"level above S(1)", {1, 0.3f, 0.2f, 0.1f}, 0.5f, false, 0},
      {"small p on a high curve", {1, 0.95f, 0.9f, 0.85f}, 0.1f, true, 2.0f},
      // An undefined linear predictor makes the whole curve NaN.
      {"curve that is not a number", {1, kNaN, kNaN, kNaN}, 0.5f, false, 0},
      {"last value not a number", {1, 0.9f, 0.6f, kNaN}, 0.5f, false, 0},
  };
  for (const PercentileCase<3>& c : cases) {
    EXPECT_EQ(levelReached(3, c.S, c.p), c.reached) << c.name;
    if (c.reached) {
      EXPECT_NEAR(percentileTime(3, v, c.S, c.p), c.Q, 1e-5) << c.name;
    }
  }
}

// Curves that meet the level exactly. The level 1 - p is formed in double
// precision, so the single-precision number nearest 1 - p is not the level
// itself.
TEST(Percentile, CurveValuesExactlyAtTheLevel) {
  const float v[] = {1, 2, 3, 4};
  const float justAbove = std::nextafter(0.9f, 1.0f);
  const PercentileCase<4> cases[] = {
      // The last value at the level marks the percentile: the flat stretch
      // at 0.5 ends at v(3).
      {"flat stretch at the level", {1, 0.9f, 0.5f, 0.5f, 0.2f}, 0.5f, true, 3.0f},
      // 0.9f lies below 1 - 0.1f taken in double precision, so the step
      // just above it is the last one at or above the level; the level is
      // 5/8 of the way down from S(1) to S(2).
      {"single-precision 1 - p is below the level",
       {1, justAbove, 0.9f, 0.8f, 0.7f},
       0.1f,
       true,
       1.625f},
      {"S(1) at single-precision 1 - p does not reach it",
       {1, 0.9f, 0.8f, 0.7f, 0.6f},
       0.1f,
       false,
       0},
      // 1 - 1e-8 rounds to 1 in single precision but not in double: a curve
      // that stays at 1 never reaches the level.
      {"1 - p rounds to 1 in single precision", {1, 1, 1, 1, 1}, 1.0e-8f, false, 0},
      // 1 - 1e-20 is 1 even in double precision: a curve that stays at 1
      // meets the level at every step, the last being v(KE); one that
      // leaves 1 after v(2) meets it last at v(2).
      {"1 - p is 1: curve staying at 1", {1, 1, 1, 1, 1}, 1.0e-20f, true, 4.0f},
      {"1 - p is 1: curve leaving 1", {1, 1, 1, 0.5f, 0.25f}, 1.0e-20f, true, 2.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(levelReached(4, c.S, c.p), c.reached);
    if (c.reached) {
      const float Q = percentileTime(4, v, c.S, c.p);
      EXPECT_NEAR(Q, c.Q, 1e-6);
    }
  }
}

}  // namespace
}  // namespace pctdiff
