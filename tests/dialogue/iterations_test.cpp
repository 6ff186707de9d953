#include "dialogue/iterations.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dialogue/error_stack.h"
#include "dialogue/factorization.h"
#include "dialogue/fit_fixture.h"
#include "dialogue/prep_test_support.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using testing::FitFixture;
using testing::SurvivalRow;

using testing::kNaN;

using testing::twoStrata;
// Maximum of the partial likelihood of twoStrata(), by Newton iterations in
// double precision.
const std::vector<float> kMaximum = {0.607297802f, 1.11586479f};
constexpr double kMaximumLoglik = -7.67466537;

class IterationsTest : public testing::ErrorStateTest {};

TEST_F(IterationsTest, ConvergesToTheMaximumWithStrataMeansAndTies) {
  FitFixture data(twoStrata());
  data.fit();
  EXPECT_EQ(console.text(), "");
  EXPECT_NEAR(data.loglik, kMaximumLoglik, 2e-6);
  EXPECT_ARRAYS_NEAR(2, kMaximum.data(), data.coef.data(), 2e-5);
  const std::vector<float> means = {3.5f / 11.0f, 6.0f / 11.0f};
  EXPECT_ARRAYS_NEAR(2, means.data(), data.xbar.data(), 1e-6);
  EXPECT_EQ(data.istrnum, (std::vector<int>{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2}));
  EXPECT_EQ(data.nmissrow, 0);
  // The last update is tiny at convergence.
  EXPECT_LT(std::fabs(data.step[0]) + std::fabs(data.step[1]), 1e-3);
}

TEST_F(IterationsTest, DuplicateAsSecondStratumChangesOnlyStratumNumbersAndScale) {
  std::vector<SurvivalRow> single = twoStrata();
  for (SurvivalRow& row : single) row.stratum = 1;
  FitFixture once(single);
  once.fit();

  std::vector<SurvivalRow> doubled = single;
  for (SurvivalRow row : single) {
    row.stratum = 7;
    doubled.push_back(row);
  }
  FitFixture twice(doubled);
  twice.fit();

  EXPECT_ARRAYS_NEAR(2, once.coef.data(), twice.coef.data(), 1e-5);
  EXPECT_NEAR(twice.loglik, 2.0 * once.loglik, 1e-5 * std::fabs(once.loglik));
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(twice.cov[k], 0.5 * once.cov[k], 1e-5);
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(twice.istrnum[i], 1);
    EXPECT_EQ(twice.istrnum[i + 11], 2);
  }
}

TEST_F(IterationsTest, NoIterationsEvaluatesAtTheStartingPoint) {
  FitFixture data(twoStrata());
  data.coef[0] = 0.3f;
  data.coef[1] = -0.4f;
  data.fit(0);
  EXPECT_EQ(console.text(), "");
  EXPECT_EQ(data.coef[0], 0.3f);
  EXPECT_EQ(data.coef[1], -0.4f);
  EXPECT_NEAR(data.loglik, -9.00538097, 2e-6);
  // Newton-Raphson step at the start: information inverse times score.
  const std::vector<float> step = {0.183105684f, 1.44674628f};
  EXPECT_ARRAYS_NEAR(2, step.data(), data.step.data(), 2e-6);
}

TEST_F(IterationsTest, OneIterationWithoutConvergenceWarns) {
  FitFixture data(twoStrata());
  data.fit(1);
  EXPECT_EQ(N1RTY(1), 3);
  EXPECT_EQ(N1RCD(1), 2);
  EXPECT_EQ(console.text(),
            "\n *** WARNING  ERROR 2 from P3GLM.  Too many iterations.  Convergence assumed.\n");
}

TEST_F(IterationsTest, ConstantRegressorKeepsItsStartingValue) {
  std::vector<SurvivalRow> rows = twoStrata();
  // Constant within each stratum, different between them.
  for (SurvivalRow& row : rows) row.x.push_back(row.stratum == 1 ? 1.0f : 4.0f);
  FitFixture data(rows);
  data.coef[2] = 0.75f;
  data.fit();
  EXPECT_EQ(data.iwkord[data.nrow + 2], 0);
  EXPECT_EQ(data.coefAt(3, 1), 0.75f);
  EXPECT_EQ(data.step[2], 0.0f);
  EXPECT_NEAR(data.coefAt(1, 1), kMaximum[0], 2e-5);
}

TEST_F(IterationsTest, PerfectOrderingFormsStrataAndStillGivesFiniteEstimates) {
  // Within the stratum, x1 = 10 - time ranks the failures perfectly, so the
  // coefficient runs away until the detection splits the stratum.
  std::vector<SurvivalRow> rows;
  const float noise[] = {0.3f, -1.1f, 0.8f, 0.2f, -0.5f, 1.4f, -0.9f, 0.1f, 0.6f, -0.2f};
  for (int t = 1; t <= 10; ++t) {
    rows.push_back({static_cast<float>(t), 0, 1, {10.0f - static_cast<float>(t), noise[t - 1]}});
  }
  FitFixture data(rows);
  data.fit();
  const std::string expected =
      "\n *** WARNING  ERROR 3 from P3GLM.  One or more groups have been detected in\n"
      " ***          the failure times.  Additional strata have been formed.\n";
  EXPECT_EQ(console.text().substr(0, expected.size()), expected);
  int largest = 0;
  for (int s : data.istrnum) largest = std::max(largest, s);
  EXPECT_GT(largest, 1);
  for (int j = 1; j <= 2; ++j) {
    for (int column = 1; column <= 2; ++column) {
      EXPECT_TRUE(std::isfinite(data.coefAt(j, column))) << j << "," << column;
    }
  }
  EXPECT_TRUE(std::isfinite(data.loglik));
}

TEST_F(IterationsTest, TooFewUsableRowsIsFatal) {
  struct Case {
    int usable;
    int code;
    const char* text;
  } cases[] = {
      {0, 6, "After eliminating observations with missing values, no valid observations remain."},
      {1,
       7,
       "After eliminating observations with missing values, only one covariate vector "
       "remains."},
  };
  for (const Case& c : cases) {
    console.clear();
    resetErrorState();
    std::vector<SurvivalRow> rows = twoStrata();
    for (std::size_t i = c.usable; i < rows.size(); ++i) rows[i].x[1] = kNaN;
    FitFixture data(rows);
    EXPECT_THROW(data.fit(), RunStopped);
    EXPECT_NE(console.text().find("FATAL    ERROR " + std::to_string(c.code) + " from P3GLM"),
              std::string::npos)
        << console.text();
    const auto messages = testing::printedMessages(console.records());
    ASSERT_EQ(messages.size(), 1u) << console.text();
    EXPECT_EQ(messages[0].text, c.text);
    EXPECT_EQ(data.nmissrow, 11 - c.usable);
  }
}

TEST_F(IterationsTest, IterationReportShowsStartAndEachAcceptedStep) {
  // One iteration from zero: the outer-product step at zero is
  // (0.78824, 1.07855), so the largest scaled update is 1.079; the
  // log-likelihood goes from -8.6995 to -7.7387, a relative change of 0.124,
  // and the method stays "Q-N". The layout: method in columns 3-5, number in
  // 12-14, step size (f6.4) in 21-26, update (g15.4) in 28-42, log-likelihood
  // (g15.4) in 45-59; each line is a title of its own (one leading blank,
  // trailing blanks dropped).
  FitFixture data(twoStrata());
  data.fit(1, 1.0e-6f, 10000.0f, 2);
  const std::vector<std::string> records = console.records();
  const std::vector<std::string> expected = {
      "  ",
      " Initial Estimates",
      "       1        2",
      "  0.0000   0.0000",
      "",
      " Method  Iteration  Step size  Maximum scaled     Log",
      "                                coef. update      likelihood",
      "   Q-N        0                                   -8.700",
      "   Q-N        1      1.0000       1.079           -7.739",
  };
  ASSERT_GE(records.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(records[k], expected[k]) << "record " << k;
  }
}

// twoStrata() as one stratum with its first regressor only. Started far
// from the maximum, the Newton steps overshoot by hundreds of times and the
// halving must go below 1/64 before the likelihood improves.
std::vector<SurvivalRow> oneStratumOneRegressor() {
  std::vector<SurvivalRow> rows = twoStrata();
  for (SurvivalRow& row : rows) {
    row.stratum = 1;
    row.x.resize(1);
  }
  return rows;
}

// The step size of a Newton-Raphson line of the iteration report (the record
// starts with the blank of the title: method at 3, number at 12, step at 21).
std::string reportedStepSize(const std::vector<std::string>& records, int iteration) {
  for (const std::string& record : records) {
    if (record.size() >= 27 && record.substr(3, 3) == "N-R" &&
        std::stoi(record.substr(12, 3)) == iteration) {
      return record.substr(21, 6);
    }
  }
  return "none";
}

TEST_F(IterationsTest, StepIsHalvedBelowOneSixtyFourthWhenThatIsWhatImproves) {
  FitFixture fromZero(oneStratumOneRegressor());
  fromZero.fit();
  ASSERT_EQ(console.text(), "");

  // From -20 the third step is accepted only at 1/512 = 0.00195, the last
  // halving allowed; the fit still reaches the maximum found from 0.
  console.clear();
  FitFixture farAway(oneStratumOneRegressor());
  farAway.coef[0] = -20.0f;
  farAway.fit(30, 1.0e-6f, 10000.0f, 2);
  EXPECT_EQ(reportedStepSize(console.records(), 3), "0.0020") << console.text();
  EXPECT_EQ(N1RTY(1), 0);
  EXPECT_NEAR(farAway.coef[0], fromZero.coef[0], 1e-5);
  EXPECT_NEAR(farAway.loglik, fromZero.loglik, 1e-5);
}

TEST_F(IterationsTest, NoImprovementDownToTheSmallestStepStopsWithAWarning) {
  // From -14 the fourth step improves at none of 1, 1/2, ..., 1/512: the
  // iterations stop at the third estimate and keep its log-likelihood.
  FitFixture data(oneStratumOneRegressor());
  data.coef[0] = -14.0f;
  data.fit(30, 1.0e-6f, 10000.0f, 2);
  const std::vector<std::string> records = console.records();
  EXPECT_EQ(reportedStepSize(records, 3), "0.0156");
  EXPECT_EQ(reportedStepSize(records, 4), "none");
  EXPECT_EQ(N1RTY(1), 3);
  EXPECT_EQ(N1RCD(1), 1);
  EXPECT_NE(console.text().find(" *** WARNING  ERROR 1 from P3GLM.  Too many step halvings.  "
                                "Convergence\n ***          assumed.\n"),
            std::string::npos)
      << console.text();
  // The log-likelihood reported for the third iteration is the final one.
  std::string third;
  for (const std::string& record : records) {
    if (record.rfind("   N-R        3", 0) == 0) third = record;
  }
  ASSERT_GT(third.size(), 44u);
  EXPECT_NEAR(std::stod(third.substr(44)), data.loglik, 0.05);
}

// Ten failures that x1 = 10 - time ranks perfectly, and a second regressor
// SHIFT + noise: the detection forms strata and the strata correction runs.
std::vector<SurvivalRow> perfectOrdering(float shift) {
  const float noise[] = {0.3f, -1.1f, 0.8f, 0.2f, -0.5f, 1.4f, -0.9f, 0.1f, 0.6f, -0.2f};
  std::vector<SurvivalRow> rows;
  for (int t = 1; t <= 10; ++t) {
    rows.push_back(
        {static_cast<float>(t), 0, 1, {10.0f - static_cast<float>(t), shift + noise[t - 1]}});
  }
  return rows;
}

TEST_F(IterationsTest, StrataCorrectionIsUnaffectedByALocationShift) {
  // The model does not change when a regressor is shifted; in particular
  // the correction's variance of the shifted regressor must not cancel away
  // and make it look constant.
  FitFixture reference(perfectOrdering(0.0f));
  reference.fit();
  ASSERT_NE(reference.coefAt(2, 1), 0.0f);
  for (float shift : {1000.0f, 3000.0f, 10000.0f}) {
    console.clear();
    FitFixture shifted(perfectOrdering(shift));
    shifted.fit();
    EXPECT_EQ(shifted.istrnum, reference.istrnum) << "shift " << shift;
    for (int j = 1; j <= 2; ++j) {
      for (int column = 1; column <= 2; ++column) {
        EXPECT_NEAR(shifted.coefAt(j, column),
                    reference.coefAt(j, column),
                    2e-3 * std::fabs(reference.coefAt(j, column)))
            << "shift " << shift << ", coefficient " << j << ", column " << column;
      }
    }
    EXPECT_NEAR(shifted.loglik, reference.loglik, 1e-3 * std::fabs(reference.loglik));
  }
}

TEST_F(IterationsTest, StrataCorrectionDropsWhatTheNewStrataHoldConstantAndIgnoresScale) {
  // A third regressor, 1 up to time 6 and 0 after it, is constant within
  // each of the strata formed ({1..4}, {5, 6}, {7..10}): its coefficient
  // and standard error are exactly 0. Scaling the second regressor by c
  // scales its coefficient and standard error by 1/c and changes nothing
  // else, also in the judgement of what varies within the strata.
  auto rows = [](float scale) {
    std::vector<SurvivalRow> data = perfectOrdering(0.0f);
    for (std::size_t k = 0; k < data.size(); ++k) {
      data[k].x[1] *= scale;
      data[k].x.push_back(data[k].time <= 6.0f ? 1.0f : 0.0f);
    }
    return data;
  };
  FitFixture reference(rows(1.0f));
  reference.fit();
  EXPECT_EQ(reference.istrnum, (std::vector<int>{3, 3, 3, 3, 2, 2, 1, 1, 1, 1}));
  EXPECT_EQ(reference.coefAt(3, 1), 0.0f);
  EXPECT_EQ(reference.coefAt(3, 2), 0.0f);
  ASSERT_NE(reference.coefAt(2, 1), 0.0f);
  for (float scale : {1.0e6f, 1.0e-6f}) {
    SCOPED_TRACE(::testing::Message() << "scale " << scale);
    console.clear();
    FitFixture scaled(rows(scale));
    scaled.fit();
    EXPECT_EQ(scaled.istrnum, reference.istrnum);
    for (int column = 1; column <= 2; ++column) {
      SCOPED_TRACE(::testing::Message() << "column " << column);
      EXPECT_NEAR(scaled.coefAt(1, column),
                  reference.coefAt(1, column),
                  1e-3 * std::fabs(reference.coefAt(1, column)));
      EXPECT_NEAR(scaled.coefAt(2, column) * scale,
                  reference.coefAt(2, column),
                  1e-3 * std::fabs(reference.coefAt(2, column)));
      EXPECT_EQ(scaled.coefAt(3, column), 0.0f);
    }
    EXPECT_NEAR(scaled.loglik, reference.loglik, 1e-4 * std::fabs(reference.loglik));
  }
}

TEST_F(IterationsTest, MeansOfValuesNearTheLargestRealDoNotOverflow) {
  // The running sum of the first regressor passes the largest real; its
  // mean 1.5e38 does not. The regressor's information overflows, so it is
  // not estimable, but the fit stays finite.
  FitFixture data({{1.0f, 0, 1, {3.0e38f}},
                   {2.0f, 0, 1, {3.0e38f}},
                   {3.0f, 1, 1, {0.5f}},
                   {4.0f, 0, 1, {-1.0f}}});
  data.fit();
  EXPECT_FLOAT_EQ(data.xbar[0], 1.5e38f);
  // Three failures with one common risk score: ln(1/4) + ln(1/3) + ln(1/1).
  EXPECT_NEAR(data.loglik, std::log(1.0 / 12.0), 1e-5);
  EXPECT_EQ(data.coefAt(1, 1), 0.0f);
  EXPECT_EQ(data.coefAt(1, 2), 0.0f);
  for (int i = 1; i <= data.nrow; ++i) {
    for (int column : {1, 3, 4, 5}) {
      EXPECT_TRUE(std::isfinite(data.caseAt(i, column))) << "row " << i << ", column " << column;
    }
  }
}

// The results at the estimates are those of one more evaluation there, with
// the exact information, on the fit's final strata and order, whether the
// last iteration made that evaluation (it is then kept) or not (the fit then
// makes it): the log-likelihood, the last update and the covariance, the
// inverse of the factored information, bit for bit.
TEST_F(IterationsTest, ResultsAreThoseOfAnEvaluationAtTheEstimates) {
  struct Case {
    const char* name;
    int maxit;
    float eps;
  };
  const Case cases[] = {
      {"converged, last iteration with the exact information", 30, 1.0e-6f},
      {"stopped after one iteration of the outer-product information", 1, 1.0e-6f},
      {"stopped after two iterations", 2, 1.0e-6f},
      {"converged at a loose tolerance", 30, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FitFixture data(twoStrata());
    data.fit(c.maxit, c.eps);
    FitFixture again = data;
    const std::vector<float> estimates(data.coef.begin(), data.coef.begin() + data.ncoef);
    EXPECT_FALSE(again.evaluate(estimates, true, FitOptions{}.ratio));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(again.loglik),
              std::bit_cast<std::uint32_t>(data.loglik));
    for (int j = 0; j < data.ncoef; ++j) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(again.step[j]),
                std::bit_cast<std::uint32_t>(data.step[j]))
          << j;
    }
    RCOVB(again.ncoef, again.cov.data(), again.ncoef, 1.0f, again.cov.data(), again.ncoef);
    for (std::size_t k = 0; k < data.cov.size(); ++k) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(again.cov[k]),
                std::bit_cast<std::uint32_t>(data.cov[k]))
          << k;
    }
  }
}

// The correction after additional strata against a double-precision peer
// (R's survival package; tests/phfit/reference/strata_correction.R has the
// command and the data). The three shortest times of each group have x2 =
// 1, x2 = 0 elsewhere, so x2's coefficient grows until those failures
// dominate and form strata of their own, {group, x2}. In those x2 is
// constant: its coefficient and standard error are exactly 0. The log
// partial likelihood and x1's standard error at the fitted coefficient are
// those of the four strata, evaluated by the peer at that coefficient.
TEST_F(IterationsTest, StrataCorrectionAgreesWithADoublePrecisionPeer) {
  const float x1[] = {0.30f,
                      -0.80f,
                      0.55f,
                      -0.20f,
                      1.10f,
                      0.40f,
                      -1.30f,
                      0.90f,
                      0.10f,
                      -0.60f,
                      0.75f,
                      0.05f,
                      1.20f,
                      -0.45f,
                      0.35f,
                      -0.95f,
                      0.65f,
                      -0.15f};
  const float status[] = {1, 1, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0};
  std::vector<SurvivalRow> rows;
  for (int k = 0; k < 18; ++k) {
    const int group = k < 9 ? 1 : 2;
    const float time = static_cast<float>(k % 9 + 1) + (group == 2 ? 0.5f : 0.0f);
    rows.push_back(
        {time, 1.0f - status[k], static_cast<float>(group), {x1[k], k % 9 < 3 ? 1.0f : 0.0f}});
  }
  FitFixture data(rows);
  data.fit();
  // Strata 1 and 2 are the groups' rows with x2 = 0, 3 and 4 the new ones.
  EXPECT_EQ(data.istrnum, (std::vector<int>{3, 3, 3, 1, 1, 1, 1, 1, 1, 4, 4, 4, 2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(data.coefAt(2, 1), 0.0f);
  EXPECT_EQ(data.coefAt(2, 2), 0.0f);
  ASSERT_NEAR(data.coefAt(1, 1), -0.292888582f, 1e-6);  // the coefficient the peer was given
  EXPECT_NEAR(data.loglik, -12.807381087, 2e-6 * 12.807381087);
  EXPECT_NEAR(data.coefAt(1, 2), 0.450478581, 2e-6 * 0.450478581);
}

// A regressor that varies within no stratum, first or between two that do:
// its row and column leave the information entirely, so the fit of the
// other two is the fit without it, estimates and covariance, to rounding.
TEST_F(IterationsTest, ConstantRegressorLeavesTheFitOfTheOthersAsWithoutIt) {
  const std::vector<SurvivalRow> without = twoStrata();
  FitFixture reference(without);
  reference.fit();
  for (int position : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << "constant regressor " << position + 1);
    std::vector<SurvivalRow> with = without;
    for (SurvivalRow& row : with) {
      row.x.insert(row.x.begin() + position, row.stratum == 1 ? 2.5f : -4.0f);
    }
    FitFixture data(with);
    data.fit();
    const int constant = position + 1;
    EXPECT_EQ(data.coefAt(constant, 1), 0.0f);
    EXPECT_EQ(data.coefAt(constant, 2), 0.0f);
    const int others[2] = {constant == 1 ? 2 : 1, 3};
    for (int j = 1; j <= 2; ++j) {
      for (int column = 1; column <= 2; ++column) {
        EXPECT_NEAR(data.coefAt(others[j - 1], column), reference.coefAt(j, column), 1e-5)
            << "coefficient " << j << ", column " << column;
      }
      for (int k = 1; k <= 2; ++k) {
        EXPECT_NEAR(data.covAt(others[j - 1], others[k - 1]), reference.covAt(j, k), 1e-5)
            << j << ", " << k;
      }
    }
    EXPECT_NEAR(data.loglik, reference.loglik, 1e-5);
  }
}

}  // namespace
}  // namespace pctdiff
