#include "dialogue/likelihood.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dialogue/error_stack.h"
#include "dialogue/fit_fixture.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using testing::FitFixture;
using testing::SurvivalRow;

// Two strata. Stratum 1 has two failures tied at time 2 with a censored row
// at the same time; stratum 2 has a censored row tied with a failure.
// Reference values from a direct double-precision evaluation of the
// Breslow partial likelihood at beta = (0.3, -0.4); none of them depends on
// the centring vector.
using testing::twoStrata;
const std::vector<float> kBeta = {0.3f, -0.4f};
const std::vector<float> kMeans = {0.25f, 0.5f};
constexpr double kLoglik = -9.00538097;

class LikelihoodTest : public testing::ErrorStateTest {};

// Tie groups by the row order, across strata numbered from 0: a failure of
// stratum 0 is a failure like any other, a row left out (-1) is passed
// over and does not break the group of the rows around it.
TEST(TieGroups, MarkedByStratumTimeAndCodeOverTheValidRows) {
  // Columns time and censoring code (0 a failure), one row a column.
  const std::vector<float> x = {1, 0, 1, 0, 2, 1, 2, 0, 2, 0, 2, 0, 3, 1, 3, 1};
  const std::vector<int> strata = {0, 0, 0, 1, -1, 1, 2, 2};
  const std::vector<int> order = {1, 2, 3, 4, 5, 6, 7, 8};
  const int nrow = static_cast<int>(strata.size());
  const struct {
    int itie;
    std::vector<int> ties;
  } cases[] = {
      {1, {1, 1, 0, 1, 0, 1, 0, 0}},  // every valid failure
      {0, {0, 2, 0, 0, 0, 2, 0, 0}},  // a group of failures counted at its last row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.itie);
    std::vector<int> ties(nrow, -7);
    markTieGroups(nrow, 2, x.data(), 1, 2, c.itie, order.data(), strata.data(), ties.data());
    EXPECT_EQ(ties, c.ties);
  }
}

TEST_F(LikelihoodTest, ExactInformationGivesLoglikFactorAndNewtonStep) {
  FitFixture data(twoStrata());
  data.prepareForEvaluation(kMeans);
  EXPECT_FALSE(data.evaluate(kBeta, true));

  EXPECT_NEAR(data.loglik, kLoglik, 2e-6);
  // R'R = information [[4.77541013, -0.55552823], [-0.55552823, 1.32987939]].
  const std::vector<float> factor = {2.18527118f, 0.0f, -0.254214779f, 1.12483521f};
  EXPECT_ARRAYS_NEAR(4, factor.data(), data.cov.data(), 2e-6);
  // Information inverse times score (0.0706963391, 1.82227769).
  const std::vector<float> step = {0.183105684f, 1.44674628f};
  EXPECT_ARRAYS_NEAR(2, step.data(), data.step.data(), 2e-6);
  EXPECT_EQ(console.text(), "");
}

TEST_F(LikelihoodTest, OuterProductInformationUsesScoreContributions) {
  FitFixture data(twoStrata());
  data.prepareForEvaluation(kMeans);
  data.evaluate(kBeta, false);

  EXPECT_NEAR(data.loglik, kLoglik, 2e-6);
  const std::vector<float> factor = {1.77699552f, 0.0f, -0.527865739f, 1.1824735f};
  EXPECT_ARRAYS_NEAR(4, factor.data(), data.cov.data(), 2e-6);
  const std::vector<float> step = {0.413990769f, 1.31828133f};
  EXPECT_ARRAYS_NEAR(2, step.data(), data.step.data(), 2e-6);
}

TEST_F(LikelihoodTest, TiedFailuresShareOneRiskSetUnlessEachIsItsOwnGroup) {
  FitFixture data(twoStrata());
  data.prepareForEvaluation(kMeans);
  // Rows 2 and 3 (stratum 1) form a group closed at the later of the two in
  // processing order; the censored row 4 at that time is not a failure.
  EXPECT_EQ(data.iwktie[1], 0);
  EXPECT_EQ(data.iwktie[2], 2);
  EXPECT_EQ(data.iwktie[3], 0);

  // With ITIE = 1 each failure sees the rows processed up to itself only:
  // the first of the tied failures does not have the second in its risk set.
  FitFixture own(twoStrata());
  own.prepareForEvaluation(kMeans, 1);
  EXPECT_EQ(own.iwktie[1], 1);
  EXPECT_EQ(own.iwktie[2], 1);
  own.evaluate(kBeta, true, -1.0f, 1);
  EXPECT_NEAR(own.loglik, -8.88791573, 2e-6);
}

TEST_F(LikelihoodTest, AllCensoredStratumAddsNothingButGetsRiskScores) {
  std::vector<SurvivalRow> rows = twoStrata();
  rows.push_back({2.0f, 1, 3, {1.0f, 1.0f}});
  rows.push_back({0.5f, 1, 3, {-2.0f, 0.0f}});
  FitFixture data(rows);
  data.prepareForEvaluation(kMeans);
  data.evaluate(kBeta, true);

  EXPECT_NEAR(data.loglik, kLoglik, 2e-6);
  const std::vector<float> step = {0.183105684f, 1.44674628f};
  EXPECT_ARRAYS_NEAR(2, step.data(), data.step.data(), 2e-6);
  // exp(0.3 * (1 - 0.25) - 0.4 * (1 - 0.5)) and exp(0.3 * (-2.25) + 0.2).
  EXPECT_NEAR(data.caseAt(12, 1), std::exp(0.025), 1e-6);
  EXPECT_NEAR(data.caseAt(13, 1), std::exp(-0.475), 1e-6);
  EXPECT_EQ(data.caseAt(12, 4), 1.0f);
  EXPECT_EQ(data.caseAt(13, 5), data.caseAt(13, 1));
}

TEST_F(LikelihoodTest, LinearPredictorIsClampedAtThirty) {
  // The failure at time 2 has eta = 40: its own term counts 30 and its risk
  // score is exp(30), so the later failure sees ln(exp(30) + 1) = 30 in
  // single precision.
  FitFixture data({{2.0f, 0, 1, {40.0f}}, {1.0f, 0, 1, {0.0f}}});
  data.prepareForEvaluation({0.0f});
  data.evaluate({1.0f}, true);
  EXPECT_NEAR(data.loglik, -30.0, 1e-4);
  EXPECT_FLOAT_EQ(data.caseAt(1, 1), std::exp(30.0f));
  EXPECT_TRUE(std::isfinite(data.step[0]));
}

TEST_F(LikelihoodTest, RegressorWithoutVariationIsRemoved) {
  FitFixture data(twoStrata());
  data.prepareForEvaluation(kMeans);
  data.iwkord[data.nrow + 1] = 0;  // regressor 2 flagged as constant
  data.evaluate(kBeta, true);
  EXPECT_EQ(data.step[1], 0.0f);
  EXPECT_EQ(data.covAt(1, 2), 0.0f);
  EXPECT_EQ(data.covAt(2, 2), 0.0f);
  // Regressor 1 alone: its information 4.77541013 and score 0.0706963391.
  EXPECT_NEAR(data.covAt(1, 1), std::sqrt(4.77541013), 2e-6);
  EXPECT_NEAR(data.step[0], 0.0706963391 / 4.77541013, 2e-6);
}

TEST_F(LikelihoodTest, FatalAttributesAreRestoredAndNothingIsPending) {
  int print = 0;
  int stop = 0;
  FitFixture data(twoStrata());
  data.prepareForEvaluation(kMeans);
  data.evaluate(kBeta, true);
  E1ATTR(-4, print, stop);
  EXPECT_EQ(print, 1);
  EXPECT_EQ(stop, 1);
  EXPECT_EQ(N1RTY(1), 0);
}

// Processing order 1..7 (times 6 down to 1). From the failure at time 3 on,
// the failures' risk scores (exp(12), exp(13)) exceed 10000 times the
// largest score before them (exp(0.5)): those failures and the censored row
// with score exp(11) form stratum 2; the censored row with score exp(1)
// stays in stratum 1 and moves directly after the failure at time 4.
std::vector<SurvivalRow> dominatedFailures() {
  return {{6.0f, 0, 1, {0.0f}},
          {5.0f, 1, 1, {0.5f}},
          {4.0f, 0, 1, {0.2f}},
          {3.0f, 0, 1, {12.0f}},
          {2.0f, 1, 1, {11.0f}},
          {2.0f, 1, 1, {1.0f}},
          {1.0f, 0, 1, {13.0f}}};
}

TEST_F(LikelihoodTest, DominatingFailuresFormANewStratumAndThePassIsRepeated) {
  FitFixture data(dominatedFailures());
  data.prepareForEvaluation({0.0f});
  EXPECT_TRUE(data.evaluate({1.0f}, true, 10000.0f));

  const std::vector<int> strata = {1, 1, 1, 2, 2, 1, 2};
  EXPECT_EQ(data.istrnum, strata);
  const std::vector<int> order = {1, 2, 3, 6, 4, 5, 7};
  EXPECT_EQ(std::vector<int>(data.iwkord.begin(), data.iwkord.begin() + 7), order);
  // The likelihood is that of the two strata.
  EXPECT_NEAR(data.loglik, -1.56089252, 2e-5);

  // A second evaluation finds nothing more to split.
  EXPECT_FALSE(data.evaluate({1.0f}, true, 10000.0f));
  EXPECT_EQ(data.istrnum, strata);
}

TEST_F(LikelihoodTest, DetectionOffLeavesStrataAndScratchColumnsAlone) {
  FitFixture data(dominatedFailures());
  data.prepareForEvaluation({0.0f});
  EXPECT_FALSE(data.evaluate({1.0f}, true, -1.0f));
  EXPECT_EQ(data.istrnum, std::vector<int>(7, 1));
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(data.caseAt(i, 2), -99.0f);
    EXPECT_EQ(data.caseAt(i, 3), -99.0f);
  }
  EXPECT_NEAR(data.loglik, -1.56092621, 2e-5);
}

TEST_F(LikelihoodTest, TieGroupSplitByANewStratumIsRegrouped) {
  // The two failures at time 2 are tied; the second one (in processing
  // order) dominates everything before it, so the split falls inside the
  // group. Each part must then be closed in its own stratum: the result is
  // the likelihood of stratum 1 = {t3, first t2 failure} and stratum 2 =
  // {second t2 failure, t1}.
  FitFixture data(
      {{3.0f, 0, 1, {0.0f}}, {2.0f, 0, 1, {0.1f}}, {2.0f, 0, 1, {12.0f}}, {1.0f, 0, 1, {12.5f}}});
  data.prepareForEvaluation({0.0f});
  EXPECT_EQ(data.iwktie, (std::vector<int>{1, 0, 2, 1}));
  EXPECT_TRUE(data.evaluate({1.0f}, true, 10000.0f));
  EXPECT_EQ(data.istrnum, (std::vector<int>{1, 1, 2, 2}));
  EXPECT_EQ(data.iwktie, (std::vector<int>{1, 1, 1, 1}));
  // Each stratum: its first failure is alone at risk, the second shares the
  // risk set with it.
  const double expected =
      (0.1 - std::log(1.0 + std::exp(0.1))) + (12.5 - std::log(std::exp(12.0) + std::exp(12.5)));
  EXPECT_NEAR(data.loglik, expected, 1e-4);
}

// The group detection at exact equality of its bound RATIO * (largest risk
// score so far), with beta = 1 and means 0 so that each risk score is
// exp(x) as the pass forms it. Processing order: a failure with score 1,
// a censored row with score exp(0.5), two failures with score exp(1).
// A split needs the later failures strictly above the bound; a censored row
// joins the new stratum when its score reaches the bound.
TEST_F(LikelihoodTest, DetectionBoundsAtExactEquality) {
  const std::vector<SurvivalRow> rows = {
      {5.0f, 0, 1, {0.0f}}, {4.0f, 1, 1, {0.5f}}, {3.0f, 0, 1, {1.0f}}, {2.0f, 0, 1, {1.0f}}};
  struct Case {
    const char* name;
    float ratio;
    bool split;
    std::vector<int> strata;
  };
  const float failureScore = std::exp(1.0f);
  const float censoredScore = std::exp(0.5f);
  const std::vector<Case> cases = {
      {"bound equal to the failures' scores: no split", failureScore, false, {1, 1, 1, 1}},
      {"bound just below them: split, the censored row below it stays",
       std::nextafter(failureScore, 0.0f),
       true,
       {1, 1, 2, 2}},
      {"bound equal to the censored score: it joins", censoredScore, true, {1, 2, 2, 2}},
      {"bound just above it: it stays", std::nextafter(censoredScore, 10.0f), true, {1, 1, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FitFixture data(rows);
    data.prepareForEvaluation({0.0f});
    EXPECT_EQ(data.evaluate({1.0f}, true, c.ratio), c.split);
    EXPECT_EQ(data.istrnum, c.strata);
  }
}

}  // namespace
}  // namespace pctdiff
