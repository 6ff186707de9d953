#include "dialogue/query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dialogue/data_file.h"
#include "engine/survival_curve.h"
#include "grid_walk.h"
#include "numeric/column_major.h"
#include "numeric/distributions.h"
#include "reference_routines.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using testing::GridWalk;
using testing::GroupSummary;
using testing::summarizeGroup;
using testing::survivalVariance;
using testing::walkEveryGridPoint;

bool sameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// One group's curve and variance formed step by step as the program first
// formed them at every query: the summaries from the group matrix, the
// hazard, the curve, then ESTIMATE and the variance.
struct ReferenceGroup {
  GroupSummary summary;
  std::vector<float> h, H, S, G, QF, VS;
  float Q = 0.0f;
  bool reached = false;

  ReferenceGroup(int n,
                 const Study& study,
                 const std::vector<float>& matrix,
                 const float* z,
                 float LPZ,
                 float p) {
    std::vector<float> rows = matrix;
    summarizeGroup(n, study.ncol, study.nef, rows.data(), study.beta.data(), summary);
    const int KE = summary.KE;
    const auto steps = static_cast<std::size_t>(std::max(KE, 1));
    h.assign(steps, 0.0f);
    H.assign(steps, 0.0f);
    S.assign(steps + 1, 1.0f);
    baselineHazard(KE, summary.dPrime.data(), summary.s0Prime.data(), h.data(), H.data());
    survivalCurve(KE, h.data(), LPZ, S.data());
    reached = levelReached(KE, S.data(), p);
    if (reached) Q = percentileTime(KE, summary.v.data(), S.data(), p);
    const int nef = study.nef;
    G.assign(steps * static_cast<std::size_t>(std::max(nef, 1)), 0.0f);
    QF.assign(steps, 0.0f);
    VS.assign(steps, 0.0f);
    survivalVariance(KE,
                     n,
                     nef,
                     study.ncol,
                     rows.data(),
                     summary.v.data(),
                     summary.eta.data(),
                     H.data(),
                     S.data() + 1,
                     z,
                     LPZ,
                     study.cov.data(),
                     std::max(nef, 1),
                     G.data(),
                     KE,
                     QF.data(),
                     VS.data());
  }

  GroupCurveView view() const {
    return {
        summary.KE, summary.v.data(), S.data() + 1, VS.data(), G.data(), std::max(summary.KE, 1)};
  }
};

// A small generated study with coefficients and a covariance of its own
// choosing (no fit), so that every kind of curve and covariance can occur.
struct GeneratedStudy {
  Study study;
  std::string description;
};

GeneratedStudy generateStudy(std::mt19937& random, int index) {
  std::uniform_int_distribution<int> size(2, 14);
  std::uniform_int_distribution<int> covariates(0, 3);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const int nobs1 = size(random);
  const int nobs2 = size(random);
  const int nef = covariates(random);
  const int nrow = nobs1 + nobs2;
  const int ncol = nef + 3;
  // Times on a coarse lattice of a scale chosen per study give ties within
  // and across the groups and grid points that meet event times exactly.
  const float scales[] = {0.1f, 0.25f, 1.0f, 0.3f, 2.5f, 0.05f};
  const float scale = scales[index % 6];
  std::uniform_int_distribution<int> lattice(1, 12);
  std::vector<float> data(static_cast<std::size_t>(nrow) * ncol);
  ColMajor<float> matrix(data.data(), nrow);
  const float censoring = unit(random) * 0.6f;
  for (int i = 1; i <= nrow; ++i) {
    matrix(i, 1) = static_cast<float>(lattice(random)) * scale;
    matrix(i, 2) = unit(random) < censoring ? 0.0f : 1.0f;
    matrix(i, 3) = i <= nobs1 ? 1.0f : 2.0f;
    for (int k = 1; k <= nef; ++k) matrix(i, k + 3) = std::round(unit(random) * 8.0f - 4.0f) / 4.0f;
  }
  // Each group keeps at least one event.
  matrix(1, 2) = 1.0f;
  matrix(nobs1 + 1, 2) = 1.0f;
  GeneratedStudy generated;
  Study& study = generated.study;
  buildStudy(nobs1, nobs2, nef, data.data(), study);
  study.beta.resize(static_cast<std::size_t>(nef));
  for (float& b : study.beta) b = (unit(random) - 0.5f) * 1.6f;
  // V = A A' + a ridge (positive definite), or with a negative part now and
  // then, so that the search also runs where it may pass over no pair.
  const int ld = std::max(nef, 1);
  study.cov.assign(static_cast<std::size_t>(ld) * ld, 0.0f);
  ColMajor<float> V(study.cov.data(), ld);
  std::vector<float> A(static_cast<std::size_t>(ld) * ld);
  // Now and then a covariance large against the baseline variance, which
  // makes the two groups' estimates strongly correlated.
  const float spread = index % 3 == 1 ? 4.0f : 0.6f;
  for (float& a : A) a = (unit(random) - 0.5f) * spread;
  const bool indefinite = index % 7 == 3;
  for (int k = 1; k <= nef; ++k) {
    for (int l = 1; l <= nef; ++l) {
      double sum = 0.0;
      for (int m = 0; m < nef; ++m) {
        sum += static_cast<double>(A[static_cast<std::size_t>((k - 1) * ld + m)]) *
               A[static_cast<std::size_t>((l - 1) * ld + m)];
      }
      V(k, l) = static_cast<float>(sum) + (k == l ? (indefinite ? -0.2f : 0.01f) : 0.0f);
    }
  }
  generated.description = "study " + std::to_string(index) + ": " + std::to_string(nobs1) + " + " +
                          std::to_string(nobs2) + " rows, " + std::to_string(nef) +
                          " covariates, scale " + std::to_string(scale);
  return generated;
}

// The outcome and limits of the first program: refusal tests on the
// reference curves, the grid walk for the limits.
struct ReferenceAnswer {
  QueryOutcome outcome = QueryOutcome::kRefusedGroup1;
  float Q1 = 0.0f, Q2 = 0.0f;
  GridWalk walk;
};

ReferenceAnswer referenceAnswer(
    const Study& study, const float* z, float p, float crit95, float crit90) {
  ReferenceAnswer answer;
  const float LPZ = linearPredictor(study.nef, study.beta.data(), z);
  const ReferenceGroup one(study.nobs1, study, study.group1, z, LPZ, p);
  if (!one.reached) return answer;
  answer.Q1 = one.Q;
  answer.outcome = QueryOutcome::kRefusedGroup2;
  const ReferenceGroup two(study.nobs2, study, study.group2, z, LPZ, p);
  if (!two.reached) return answer;
  answer.Q2 = two.Q;
  answer.walk = walkEveryGridPoint(study.nef,
                                   one.view(),
                                   two.view(),
                                   study.cov.data(),
                                   std::max(study.nef, 1),
                                   LPZ,
                                   p,
                                   crit95,
                                   crit90);
  const DifferenceIntervals& limits = answer.walk.intervals;
  if (limits.grid.tooLarge) {
    answer.outcome = QueryOutcome::kGridTooLarge;
  } else {
    answer.outcome =
        limits.found95 && limits.found90 ? QueryOutcome::kAnswered : QueryOutcome::kNoDifference;
  }
  return answer;
}

// Compares one level's limits bit for bit.
void expectSameLevel(bool foundExpected,
                     float lowerExpected,
                     float upperExpected,
                     bool found,
                     float lower,
                     float upper,
                     const std::string& where) {
  EXPECT_EQ(found, foundExpected) << where;
  if (!found || !foundExpected) return;
  EXPECT_TRUE(sameBits(lower, lowerExpected))
      << where << ": lower " << lower << " expected " << lowerExpected;
  EXPECT_TRUE(sameBits(upper, upperExpected))
      << where << ": upper " << upper << " expected " << upperExpected;
}

struct Tally {
  int answered = 0, refused = 0, noDifference = 0, onlyOneLevel = 0, curveAtZero = 0,
      passedOver = 0;
};

TEST(AnswerQuery, MatchesTheGridWalkBitForBitOnGeneratedStudies) {
  std::mt19937 random(20261222);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const float crit95 = CHIIN(0.95f, 1.0f);
  const float crit90 = CHIIN(0.90f, 1.0f);
  // Critical values besides the program's: large ones, under which points
  // without a finite statistic count as accepted, and a NaN.
  const float criticals[][2] = {{crit95, crit90},
                                {crit95, crit90},
                                {crit95, crit90},
                                {6000.0f, crit90},
                                {crit95, 5000.0f},
                                {0.5f, 20.0f},
                                {std::numeric_limits<float>::quiet_NaN(), crit90}};
  Tally tally;
  for (int index = 0; index < 300; ++index) {
    const GeneratedStudy generated = generateStudy(random, index);
    const Study& study = generated.study;
    const FittedStudy fitted = makeFittedStudy(study);
    for (int query = 0; query < 6; ++query) {
      std::vector<float> z(static_cast<std::size_t>(std::max(study.nef, 1)));
      const float reach = query % 2 == 1 ? 64.0f : 16.0f;
      for (float& value : z) value = std::round((unit(random) - 0.5f) * reach) / 8.0f;
      const float p = query == 0 ? 0.5f : 0.02f + 0.96f * unit(random);
      const auto& crit = criticals[(index + query) % 7];
      const std::string where = generated.description + ", query " + std::to_string(query) +
                                ", p " + std::to_string(p) + ", crit " + std::to_string(crit[0]) +
                                " " + std::to_string(crit[1]);
      const ReferenceAnswer expected = referenceAnswer(study, z.data(), p, crit[0], crit[1]);
      const QueryAnswer answer = answerQuery(fitted, z.data(), p, crit[0], crit[1]);
      ASSERT_EQ(answer.outcome, expected.outcome) << where;
      if (answer.outcome == QueryOutcome::kRefusedGroup1 ||
          answer.outcome == QueryOutcome::kRefusedGroup2) {
        ++tally.refused;
        continue;
      }
      EXPECT_TRUE(sameBits(answer.Q1, expected.Q1)) << where;
      EXPECT_TRUE(sameBits(answer.Q2, expected.Q2)) << where;
      const DifferenceIntervals& limits = answer.intervals;
      const DifferenceIntervals& reference = expected.walk.intervals;
      expectSameLevel(reference.found95,
                      reference.lower95,
                      reference.upper95,
                      limits.found95,
                      limits.lower95,
                      limits.upper95,
                      where + ", 95%");
      expectSameLevel(reference.found90,
                      reference.lower90,
                      reference.upper90,
                      limits.found90,
                      limits.lower90,
                      limits.upper90,
                      where + ", 90%");
      if (answer.outcome == QueryOutcome::kAnswered) ++tally.answered;
      if (answer.outcome == QueryOutcome::kNoDifference) ++tally.noDifference;
      if (limits.found95 != limits.found90) ++tally.onlyOneLevel;

      // The statistics of every grid point agree with the walk's.
      std::vector<std::int64_t> points(expected.walk.smallest.size());
      for (std::size_t m = 0; m < points.size(); ++m) points[m] = static_cast<std::int64_t>(m) + 1;
      const std::vector<float> values =
          smallestStatistics(fitted, z.data(), p, limits.grid, points);
      ASSERT_EQ(values.size(), points.size()) << where;
      for (std::size_t m = 0; m < points.size(); ++m) {
        ASSERT_TRUE(sameBits(values[m], expected.walk.smallest[m]))
            << where << ", point " << m + 1 << ": " << values[m] << " expected "
            << expected.walk.smallest[m];
      }
      const SurvivalSteps curve = survivalSteps(fitted, 2, z.data());
      if (!curve.survival.empty() && curve.survival.back() == 0.0f) ++tally.curveAtZero;
    }
  }
  // The generated studies reach every kind of outcome.
  EXPECT_GT(tally.answered, 100);
  EXPECT_GT(tally.refused, 100);
  EXPECT_GT(tally.noDifference, 20);
  EXPECT_GT(tally.onlyOneLevel, 5);
  EXPECT_GT(tally.curveAtZero, 20);
}

// Two groups of two rows and one covariate x, with beta = ln 2 (risk
// weights 1 and 2), V = 9, z = 1 (exp(LPZ) = 2) and p = 0.75 (level 1/4):
//   group 1: t = 1 (x = 0), t = 2 (x = 1), both events;
//   group 2: t = 1 (x = 1), t = 3 (x = 0), both events.
// At t = 1 both groups have s0 = 3, mean 2/3, h = 1/3, so S(1) = (2/3)^2 =
// 4/9, VA(1) = 1/9, G(1) = (1 - 2/3) / 3 = 1/9, QF(1) = 1/9 and VS(1) =
// (4/9)^2 * 4 * (1/9 + 1/9) = 128/729 in both groups. Group 1 ends at
// S(2) = 4/9 * (1/2)^2 = 1/9, group 2 at 0 (h = 1 at t = 3).
// Q1 = 2 - (1/4 - 1/9) / (1/3) = 19/12, Q2 = 3 - 2 (1/4) / (4/9) = 15/8.
// The grid runs from -2 to 0.9 (30 points); the pair of the first steps
// covers delta = 0 .. 0.9 with CV = 4 * (4/9)^2 * 1/9 = 64/729 and, with
// e = 4/9 - 1/4 = 7/36 in both groups,
//   W = 2 e^2 (VS - CV) / (VS^2 - CV^2) = 2 e^2 / (VS + CV) = 0.2871094;
// the pairs with group 2's last step have DD = 0 and no finite W. A cross
// covariance with exp(LPZ) in place of exp(2 LPZ) would give
// 2 e^2 / (VS + CV / 2) = 0.3445313, above both critical values used.
struct HandComputedStudy : ::testing::Test {
  FittedStudy fitted;
  const float z[1] = {1.0f};
  static constexpr float p = 0.75f;
  static constexpr double e = 7.0 / 36.0;
  static constexpr double W = 2.0 * e * e / (192.0 / 729.0);

  HandComputedStudy() {
    const float data[] = {1, 2, 1, 3, /**/ 1, 1, 1, 1, /**/ 1, 1, 2, 2, /**/ 0, 1, 1, 0};
    Study study;
    buildStudy(2, 2, 1, data, study);
    study.beta = {static_cast<float>(std::log(2.0))};
    study.cov = {9.0f};
    fitted = makeFittedStudy(study);
  }
};

TEST_F(HandComputedStudy, AnswerHasTheHandComputedTimesAndLimits) {
  const QueryAnswer answer = answerQuery(fitted, z, p, 0.32f, 0.30f);
  ASSERT_EQ(answer.outcome, QueryOutcome::kAnswered);
  EXPECT_NEAR(answer.Q1, 19.0 / 12.0, 1e-5);
  EXPECT_NEAR(answer.Q2, 15.0 / 8.0, 1e-5);
  const DifferenceIntervals& limits = answer.intervals;
  EXPECT_EQ(limits.grid.NSTEP, 29);
  EXPECT_NEAR(limits.lower95, 0.0, 1e-6);
  EXPECT_NEAR(limits.upper95, 0.9, 1e-6);
  EXPECT_NEAR(limits.lower90, 0.0, 1e-6);
  EXPECT_NEAR(limits.upper90, 0.9, 1e-6);
  // The statistic itself: inside the run, where no pair is admissible, and
  // where only pairs without a finite W are.
  const std::vector<float> values = smallestStatistics(fitted, z, p, limits.grid, {5, 15, 21, 30});
  const float infinity = std::numeric_limits<float>::infinity();
  EXPECT_EQ(values[0], infinity);
  EXPECT_EQ(values[1], infinity);
  EXPECT_NEAR(values[2], W, 1e-5 * W);
  EXPECT_NEAR(values[3], W, 1e-5 * W);
  // Just below W nothing is accepted.
  const float below = static_cast<float>(W * 0.999);
  EXPECT_EQ(answerQuery(fitted, z, p, below, below).outcome, QueryOutcome::kNoDifference);
}

TEST_F(HandComputedStudy, CurvesAreTheHandComputedSteps) {
  const SurvivalSteps one = survivalSteps(fitted, 1, z);
  const SurvivalSteps two = survivalSteps(fitted, 2, z);
  const float times1[] = {1, 2}, times2[] = {1, 3};
  const float survival1[] = {4.0f / 9, 1.0f / 9}, survival2[] = {4.0f / 9, 0};
  ASSERT_EQ(one.time.size(), 2u);
  ASSERT_EQ(two.time.size(), 2u);
  EXPECT_ARRAYS_NEAR(2, times1, one.time.data(), 0.0);
  EXPECT_ARRAYS_NEAR(2, times2, two.time.data(), 0.0);
  EXPECT_ARRAYS_NEAR(2, survival1, one.survival.data(), 1e-6);
  EXPECT_ARRAYS_NEAR(2, survival2, two.survival.data(), 1e-6);
  EXPECT_EQ(two.survival[1], 0.0f);
}

// limit2000 fitted once, for the tests that need a study of full size.
const FittedStudy& limitStudy() {
  static const FittedStudy study = [] {
    testing::ConsoleCapture console;
    Study loaded;
    loadStudy(testing::referencePath("limit2000.txt"), 1000, 1000, 12, loaded);
    FitOptions options;
    options.printLevel = 0;
    fitStudy(loaded, options);
    return makeFittedStudy(loaded);
  }();
  return study;
}

TEST(AnswerQuery, QueriesOnSeveralThreadsGiveTheSequentialAnswers) {
  const FittedStudy& study = limitStudy();
  const float crit95 = CHIIN(0.95f, 1.0f);
  const float crit90 = CHIIN(0.90f, 1.0f);
  struct Query {
    std::vector<float> z;
    float p;
  };
  const std::vector<float> mean = {
      0, -0.05f, 0.04f, 0.5f, 0.01f, 0, -0.01f, 0.01f, -0.02f, 49.07f, 0.04f, -0.01f};
  std::vector<Query> queries;
  for (const float p : {0.5f, 0.25f, 0.1f, 0.75f, 0.999f}) queries.push_back({mean, p});
  std::vector<float> shifted = mean;
  shifted[9] = 70.0f;
  shifted[3] = 1.0f;
  for (const float p : {0.5f, 0.3f}) queries.push_back({shifted, p});

  std::vector<QueryAnswer> sequential;
  for (const Query& query : queries) {
    sequential.push_back(answerQuery(study, query.z.data(), query.p, crit95, crit90));
  }
  constexpr int kThreads = 4;
  std::vector<std::vector<QueryAnswer>> parallel(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread takes the queries in its own order.
      for (std::size_t k = 0; k < queries.size(); ++k) {
        const Query& query = queries[(k + static_cast<std::size_t>(t)) % queries.size()];
        parallel[static_cast<std::size_t>(t)].push_back(
            answerQuery(study, query.z.data(), query.p, crit95, crit90));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  int answered = 0;
  for (int t = 0; t < kThreads; ++t) {
    for (std::size_t k = 0; k < queries.size(); ++k) {
      const QueryAnswer& expected = sequential[(k + static_cast<std::size_t>(t)) % queries.size()];
      const QueryAnswer& actual = parallel[static_cast<std::size_t>(t)][k];
      ASSERT_EQ(actual.outcome, expected.outcome);
      EXPECT_TRUE(sameBits(actual.Q1, expected.Q1));
      EXPECT_TRUE(sameBits(actual.Q2, expected.Q2));
      EXPECT_TRUE(sameBits(actual.intervals.lower95, expected.intervals.lower95));
      EXPECT_TRUE(sameBits(actual.intervals.upper95, expected.intervals.upper95));
      EXPECT_TRUE(sameBits(actual.intervals.lower90, expected.intervals.lower90));
      EXPECT_TRUE(sameBits(actual.intervals.upper90, expected.intervals.upper90));
      if (actual.outcome == QueryOutcome::kAnswered) ++answered;
    }
  }
  EXPECT_GT(answered, kThreads * 3);
}

TEST(AnswerQuery, AGroupWithoutEventsRefusesInsteadOfReadingPastItsCurve) {
  // Group 1 has only censored rows in one study, group 2 in the other.
  for (const int censoredGroup : {1, 2}) {
    const float status1 = censoredGroup == 1 ? 0.0f : 1.0f;
    const float status2 = censoredGroup == 2 ? 0.0f : 1.0f;
    const float data[] = {1,
                          2,
                          1,
                          3,
                          /**/ status1,
                          status1,
                          status2,
                          status2,
                          /**/ 1,
                          1,
                          2,
                          2,
                          /**/ 0,
                          1,
                          1,
                          0};
    Study study;
    buildStudy(2, 2, 1, data, study);
    study.beta = {0.3f};
    study.cov = {0.5f};
    const FittedStudy fitted = makeFittedStudy(study);
    ASSERT_EQ(fitted.group(censoredGroup).KE, 0);
    const float z[] = {0.5f};
    const QueryAnswer answer = answerQuery(fitted, z, 0.5f, 3.841459f, 2.705543f);
    EXPECT_EQ(answer.outcome,
              censoredGroup == 1 ? QueryOutcome::kRefusedGroup1 : QueryOutcome::kRefusedGroup2);
    EXPECT_TRUE(survivalSteps(fitted, censoredGroup, z).time.empty());
    DifferenceGrid grid;
    grid.NSTEP = 3;
    const std::vector<float> values = smallestStatistics(fitted, z, 0.5f, grid, {1, 2});
    EXPECT_EQ(values, std::vector<float>(2, std::numeric_limits<float>::infinity()));
  }
}

}  // namespace
}  // namespace pctdiff
