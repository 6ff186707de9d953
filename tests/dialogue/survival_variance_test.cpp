#include "engine/survival_variance.h"

#include <gtest/gtest.h>

#include <cmath>

#include "reference_routines.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using testing::ESTIMATE;
using testing::survivalVariance;

// Three rows, times 1, 2, 3, one covariate 1, 2, 4 in column 4, weights
// exp(eta) = 1, 2, 1; event times 1 and 3.
struct SmallGroup : ::testing::Test {
  const float A[12] = {1, 2, 3, /**/ 0, 1, 0, /**/ 1, 1, 1, /**/ 1, 2, 4};
  const float eta[3] = {0.0f, static_cast<float>(std::log(2.0)), 0.0f};
  const float v[2] = {1, 3};
};

TEST_F(SmallGroup, EstimateGivesRiskSumsAndWeightedMeans) {
  // The 7s show that all three rows are cleared: row 3 lies beyond KE = 2 and must end at 0. At
  // time 1 the weights sum to 1 + 2 + 1 = 4 and the weighted covariates to 1 + 4 + 4 = 9, so the
  // mean is 2.25; at time 3 only the last row remains.
  float s0[3] = {7, 7, 7}, s1[3] = {7, 7, 7}, e[3] = {7, 7, 7};
  ESTIMATE(2, 3, 1, 4, A, v, s0, s1, e, eta);
  const float s0Expected[] = {4, 1, 0};
  const float s1Expected[] = {9, 4, 0};
  const float eExpected[] = {2.25f, 4, 0};
  EXPECT_ARRAYS_NEAR(3, s0Expected, s0, 1e-6);
  EXPECT_ARRAYS_NEAR(3, s1Expected, s1, 1e-6);
  EXPECT_ARRAYS_NEAR(3, eExpected, e, 1e-6);
}

TEST_F(SmallGroup, OneCovariateQuadraticFormIsVTimesGSquared) {
  const float H[] = {0.25f, 1.25f};
  const float S[] = {0.8f, 0.5f};
  const float z[] = {3.0f};
  const float V[] = {0.04f};
  float G[2], QF[2], VS[2];
  survivalVariance(2, 3, 1, 4, A, v, eta, H, S, z, 0.1f, V, 1, G, 2, QF, VS);
  // The hazard increments are 0.25 and 1, and z minus the means is 0.75 and -1, so G is 0.1875 and
  // then 0.1875 - 1 = -0.8125.
  const float GExpected[] = {0.1875f, 0.1875f - 1.0f};
  EXPECT_ARRAYS_NEAR(2, GExpected, G, 1e-6);
  const float QFExpected[] = {0.04f * 0.1875f * 0.1875f, 0.04f * 0.8125f * 0.8125f};
  EXPECT_ARRAYS_NEAR(2, QFExpected, QF, 1e-7);
  const double scale = std::exp(0.2);
  // The baseline part is 0.25 / 4 = 0.0625, then 0.0625 + 1 / 1 = 1.0625.
  const float VSExpected[] = {static_cast<float>(0.64 * scale * (0.0625 + QFExpected[0])),
                              static_cast<float>(0.25 * scale * (1.0625 + QFExpected[1]))};
  EXPECT_ARRAYS_NEAR(2, VSExpected, VS, 1e-6);
}

TEST(SurvivalVariance, OffDiagonalCovariancesEnterInBothOrders) {
  // Two covariates with their own means; one event time at 1 (all rows at
  // risk, weights 1): means 2 and 10.
  const float A[10] = {1, 2, /**/ 0, 1, /**/ 1, 1, /**/ 1, 3, /**/ 4, 16};
  const float eta[] = {0, 0};
  const float v[] = {1};
  const float H[] = {0.5f};
  const float S[] = {0.6f};
  const float z[] = {3.0f, 6.0f};
  // Since the off-diagonal entries differ, using one of them twice would give 0.04 or 0.06 in
  // place of 0.05.
  const float V[] = {0.1f, 0.02f, 0.03f, 0.2f};  // V(1,2) = 0.03, V(2,1) = 0.02
  float G[2], QF[1], VS[1];
  survivalVariance(1, 2, 2, 5, A, v, eta, H, S, z, 0.0f, V, 2, G, 1, QF, VS);
  EXPECT_NEAR(G[0], (3.0 - 2.0) * 0.5, 1e-6);
  EXPECT_NEAR(G[1], (6.0 - 10.0) * 0.5, 1e-6);
  const double g1 = 0.5, g2 = -2.0;
  EXPECT_NEAR(QF[0], g1 * g1 * 0.1 + g1 * g2 * (0.02 + 0.03) + g2 * g2 * 0.2, 1e-6);
  EXPECT_NEAR(VS[0], 0.36 * (0.5 / 2.0 + QF[0]), 1e-6);
}

TEST(SurvivalVariance, CovariatesAtTheMeansLeaveTheBaselinePartAndZeroCurveGivesZero) {
  const float A[8] = {1, 2, /**/ 0, 0, /**/ 1, 1, /**/ 1, 3};
  const float eta[] = {0, 0};
  const float v[] = {1, 2};
  const float H[] = {0.5f, 1.5f};
  const float z[] = {2.0f};  // the mean at v(1)
  const float V[] = {0.5f};
  float G[2], QF[2], VS[2];
  // At the second time G is (2 - 3) * 1 = -1 and QF is not 0, so only the zero curve value makes
  // VS exactly 0.
  const float S[] = {0.7f, 0.0f};
  survivalVariance(2, 2, 1, 4, A, v, eta, H, S, z, 0.0f, V, 1, G, 2, QF, VS);
  EXPECT_EQ(G[0], 0.0f);
  EXPECT_EQ(QF[0], 0.0f);
  EXPECT_NEAR(VS[0], 0.49 * 0.25, 1e-7);
  EXPECT_EQ(VS[1], 0.0f);
}

}  // namespace
}  // namespace pctdiff
