#include "dialogue/case_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dialogue/fit_fixture.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using testing::FitFixture;
using testing::SurvivalRow;

using testing::kInf;
using testing::kNaN;

TEST(SafeQuotient, CoversEveryBranch) {
  struct Case {
    float a;
    float b;
    float expected;  // NaN: expect NaN
  } cases[] = {
      {3.0f, 2.0f, 1.5f},         // |b| > 1
      {1.0e-30f, 1.0e10f, 0.0f},  // would underflow
      // The smallest normal quotient is kept; just below it is 0.
      {2 * std::numeric_limits<float>::min(), 2.0f, std::numeric_limits<float>::min()},
      {std::nextafter(2 * std::numeric_limits<float>::min(), 0.0f), 2.0f, 0.0f},
      {0.5f, 0.25f, 2.0f},          // |b| <= 1, representable
      {0.5f, 0.0f, kInf},           // estimate with a zero standard error
      {-0.5f, 0.0f, -kInf},         // b = 0 counts as positive
      {-1.0e30f, 1.0e-10f, -kInf},  // would overflow
      {1.0e30f, -1.0e-10f, -kInf},
      {0.0f, 0.0f, kNaN},
      {kNaN, 1.0f, kNaN},
      {1.0f, kNaN, kNaN},
  };
  for (const Case& c : cases) {
    const float q = safeQuotient(c.a, c.b);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(q)) << c.a << " / " << c.b;
    } else {
      EXPECT_EQ(q, c.expected) << c.a << " / " << c.b;
    }
  }
}

// The two-stratum fixture of the likelihood tests, fitted to convergence.
// Reference values: Newton iterations in double precision to the maximum
// (0.607297802, 1.11586479), then the Breslow hazard of each stratum.
using testing::twoStrata;

class CaseStatisticsTest : public testing::ErrorStateTest {};

TEST_F(CaseStatisticsTest, BreslowHazardInfluenceAndCovarianceAtTheMaximum) {
  FitFixture data(twoStrata());
  data.fit();
  EXPECT_EQ(console.text(), "");

  // Covariance: inverse information, both triangles.
  const std::vector<float> cov = {0.356296421f, 0.271852156f, 0.271852156f, 1.01571824f};
  EXPECT_ARRAYS_NEAR(4, cov.data(), data.cov.data(), 2e-5);
  EXPECT_NEAR(data.coefAt(1, 2), std::sqrt(0.356296421), 2e-5);
  const double z = 1.11586479 / std::sqrt(1.01571824);
  EXPECT_NEAR(data.coefAt(2, 3), z, 1e-4);
  EXPECT_NEAR(data.coefAt(2, 4), std::erfc(z / std::sqrt(2.0)), 1e-4);

  // Per row: cumulative hazard, survival, residual, risk score, influence.
  // Rows 2 and 3 are tied failures with the censored row 4 at the same time:
  // all three share H, which includes the censored row in the risk set.
  struct Expected {
    double hazard, survival, residual, risk, influence;
  } expected[] = {
      {0.126072274, 0.881551131, 0.233804289, 1.85452584, 0.104503547},
      {0.455158621, 0.634347339, 0.507607259, 1.11523156, 0.240456566},
      {0.455158621, 0.634347339, 0.519276649, 1.14086963, 0.438966145},
      {0.455158621, 0.634347339, 0.687702917, 1.51090825, NAN},
      {0.455158621, 0.634347339, 0.953114064, 2.09402617, NAN},
      {5.07630128, 0.00624295733, 1.09849482, 0.216396695, 0.0},
      {0.166278609, 0.846810272, 0.257007292, 1.54564254, 0.0229083557},
      {0.390074358, 0.677006532, 0.10762086, 0.275898321, NAN},
      {0.390074358, 0.677006532, 1.04142486, 2.66981113, 0.210421276},
      {1.04682381, 0.351050985, 0.598574142, 0.571800274, 0.323010705},
      {2.09851396, 0.122638539, 1.99537284, 0.950850405, 0.0},
  };
  for (int i = 1; i <= data.nrow; ++i) {
    const Expected& e = expected[i - 1];
    const double tol = 1e-4 * std::max(1.0, e.hazard);
    EXPECT_NEAR(data.caseAt(i, 1), e.survival, 1e-4) << "row " << i;
    EXPECT_NEAR(data.caseAt(i, 3), e.residual, tol) << "row " << i;
    EXPECT_NEAR(data.caseAt(i, 4), e.hazard, tol) << "row " << i;
    EXPECT_NEAR(data.caseAt(i, 5), e.risk, 1e-4) << "row " << i;
    if (std::isnan(e.influence)) {
      EXPECT_TRUE(std::isnan(data.caseAt(i, 2))) << "row " << i;
    } else {
      EXPECT_NEAR(data.caseAt(i, 2), e.influence, 1e-4) << "row " << i;
    }
  }
}

TEST_F(CaseStatisticsTest, StratumWithoutFailuresAndRowsLeftOut) {
  std::vector<SurvivalRow> rows = twoStrata();
  rows.push_back({2.0f, 1, 3, {1.0f, 1.0f}});
  rows.push_back({0.5f, 1, 3, {-2.0f, 0.0f}});
  rows.push_back({0.7f, 0, 1, {kNaN, 0.0f}});  // missing regressor
  FitFixture data(rows);
  data.fit();
  EXPECT_EQ(data.nmissrow, 1);
  EXPECT_EQ(data.istrnum[13], -1);
  for (int column = 1; column <= 5; ++column) EXPECT_TRUE(std::isnan(data.caseAt(14, column)));
  for (int i : {12, 13}) {
    EXPECT_EQ(data.caseAt(i, 1), 1.0f);
    EXPECT_TRUE(std::isnan(data.caseAt(i, 2)));
    EXPECT_EQ(data.caseAt(i, 3), 0.0f);
    EXPECT_EQ(data.caseAt(i, 4), 0.0f);
  }
}

TEST_F(CaseStatisticsTest, ConstantRegressorHasZeroStandardErrorAndUndefinedZ) {
  std::vector<SurvivalRow> rows = twoStrata();
  for (SurvivalRow& row : rows) row.x.push_back(2.5f);
  FitFixture data(rows);
  data.fit();
  EXPECT_EQ(data.coefAt(3, 1), 0.0f);
  EXPECT_EQ(data.coefAt(3, 2), 0.0f);
  EXPECT_TRUE(std::isnan(data.coefAt(3, 3)));
  EXPECT_TRUE(std::isnan(data.coefAt(3, 4)));
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(data.covAt(3, j), 0.0f);
    EXPECT_EQ(data.covAt(j, 3), 0.0f);
  }
  // The other two are fitted as without it.
  EXPECT_NEAR(data.coefAt(1, 1), 0.607297802, 1e-4);
  EXPECT_NEAR(data.coefAt(2, 1), 1.11586479, 1e-4);
}

TEST_F(CaseStatisticsTest, CollinearRegressorIsNotEstimable) {
  std::vector<SurvivalRow> rows = twoStrata();
  for (SurvivalRow& row : rows) row.x.push_back(2.0f * row.x[0] - row.x[1]);
  FitFixture data(rows);
  data.fit();
  EXPECT_EQ(data.coefAt(3, 2), 0.0f);
  EXPECT_EQ(data.covAt(3, 3), 0.0f);
  EXPECT_GT(data.coefAt(1, 2), 0.0f);
  EXPECT_GT(data.coefAt(2, 2), 0.0f);
  for (int j = 1; j <= 3; ++j) EXPECT_TRUE(std::isfinite(data.coefAt(j, 1)));
}

TEST_F(CaseStatisticsTest, RiskSetStaysExactWhenADominatingRowLeaves) {
  // At beta = 1 the censored row at time 1 has risk score exp(29.75), the
  // failure at time 2 exp(-30) and the failure at time 3 exp(-0.25). Once
  // the censored row has left, the risk set of the failure at time 2 is
  // exp(-30) + exp(-0.25): subtracting exp(29.75) from the stratum's sum
  // would leave nothing of it (and a division by zero).
  FitFixture data(
      {{1.0f, 1, 1, {30.0f}}, {2.0f, 0, 1, {-30.0f}}, {3.0f, 0, 1, {0.0f}}, {0.5f, 0, 1, {1.0f}}});
  data.coef[0] = 1.0f;
  data.fit(0, 1.0e-6f, -1.0f);
  ASSERT_FLOAT_EQ(data.xbar[0], 0.25f);
  const double r[] = {std::exp(29.75), std::exp(-30.0), std::exp(-0.25), std::exp(0.75)};
  const double h4 = 1.0 / (r[0] + r[1] + r[2] + r[3]);
  const double h2 = h4 + 1.0 / (r[1] + r[2]);
  const double h3 = h2 + 1.0 / r[2];
  struct Expected {
    int row;
    double hazard;
  } expected[] = {{4, h4}, {1, h4}, {2, h2}, {3, h3}};
  for (const Expected& e : expected) {
    EXPECT_NEAR(data.caseAt(e.row, 4), e.hazard, 1e-5 * e.hazard) << "row " << e.row;
    EXPECT_NEAR(data.caseAt(e.row, 1), std::exp(-e.hazard), 1e-6) << "row " << e.row;
    EXPECT_NEAR(data.caseAt(e.row, 3), e.hazard * r[e.row - 1], 1e-5 * e.hazard * r[e.row - 1])
        << "row " << e.row;
  }
  // The last failure is alone at risk: its regressors equal the risk set's
  // mean, so its influence is 0.
  EXPECT_NEAR(data.caseAt(3, 2), 0.0, 1e-6);
  EXPECT_TRUE(std::isfinite(data.caseAt(2, 2)));
}

}  // namespace
}  // namespace pctdiff
