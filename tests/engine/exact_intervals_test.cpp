#include "engine/exact_intervals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "adjusted_fixture.h"
#include "engine/adjusted_curve.h"
#include "engine/adjusted_study.h"
#include "numeric/column_major.h"

namespace pctdiff {
namespace {

using testing::handFit;
using testing::OwnedData;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

TEST(PairRange, EndsOfEveryKindOfPair) {
  // tau1 = 1, 4, 6 and tau2 = 0, 2: D(i, j) = tau1(i) - tau2(j).
  const double tau1[] = {1, 4, 6};
  const double tau2[] = {0, 2};
  struct Case {
    int i, j;
    double lower, upper;
    bool lowerClosed, upperClosed;
  };
  const Case cases[] = {
      {1, 1, 1 - 2, 4 - 0, false, false},  // (D(1, 2), D(2, 1))
      {2, 1, 4 - 2, 6 - 0, false, false},
      {3, 1, 6 - 2, 6 - 0, false, true},  // last step of group 1: (D(3, 2), D(3, 1)]
      {1, 2, 1 - 2, 4 - 2, true, false},  // last step of group 2: [D(1, 2), D(2, 2))
      {3, 2, 6 - 2, 6 - 2, true, true},   // both last: the point D(3, 2)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("pair " + std::to_string(c.i) + ", " + std::to_string(c.j));
    const PairRange range = pairRange(tau1, 3, tau2, 2, c.i, c.j);
    EXPECT_EQ(range.lower, c.lower);
    EXPECT_EQ(range.upper, c.upper);
    EXPECT_EQ(range.lowerClosed, c.lowerClosed);
    EXPECT_EQ(range.upperClosed, c.upperClosed);
    EXPECT_FALSE(range.empty);
    EXPECT_EQ(range.covers(c.lower), c.lowerClosed);
    EXPECT_EQ(range.covers(c.upper), c.upperClosed);
    EXPECT_TRUE(range.covers(tau1[c.i - 1] - tau2[c.j - 1]));
  }
}

TEST(PairRange, APartRoundedToNothingClosesTheEndItSharesWithTheOther) {
  // Near 2^53 the differences round to whole numbers (to even ones above
  // it), so one of the two parts of a pair's range can round to nothing;
  // the range is then the other part, with the point D(1, 1) closed.
  const double big = 9007199254740992.0;  // 2^53
  struct Case {
    const char* name;
    double tau1[2], tau2[2];
    double lower, upper;
    bool lowerClosed, upperClosed;
  };
  const Case cases[] = {
      // D(1, 1) = D(2, 1) = 2^53: tau2(1) + delta in step 1 of group 1
      // holds nothing; tau1(1) - delta in step 1 of group 2 holds
      // (2^53 - 1, 2^53].
      {"first part empty", {0.25, 0.5}, {-big, -big + 1}, big - 1, big, false, true},
      // D(1, 2) = D(1, 1) = 2^53: the second part holds nothing, the first
      // [2^53, 2^53 + 2).
      {"second part empty", {big, big + 2}, {0.25, 0.5}, big, big + 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PairRange range = pairRange(c.tau1, 2, c.tau2, 2, 1, 1);
    EXPECT_FALSE(range.empty);
    EXPECT_EQ(range.lower, c.lower);
    EXPECT_EQ(range.upper, c.upper);
    EXPECT_EQ(range.lowerClosed, c.lowerClosed);
    EXPECT_EQ(range.upperClosed, c.upperClosed);
    EXPECT_TRUE(range.covers(c.tau1[0] - c.tau2[0]));
  }
}

// The pairing as first described: the step of group 1 that holds
// tau2(j) + delta, and the step of group 2 that holds tau1(i) - delta, with
// the differences D(i, j) rounded once. Every pair is visited.
struct BruteForce {
  const std::vector<double>& tau1;
  const std::vector<double>& tau2;
  int KE1() const { return static_cast<int>(tau1.size()); }
  int KE2() const { return static_cast<int>(tau2.size()); }
  double D(int i, int j) const {
    return tau1[static_cast<std::size_t>(i - 1)] - tau2[static_cast<std::size_t>(j - 1)];
  }

  // tau2(j) + delta in group 1's step i: [D(i, j), D(i+1, j)), the last step
  // the point D(KE1, j).
  bool firstHolds(int i, int j, double delta) const {
    if (i == KE1()) return delta == D(i, j);
    return D(i, j) <= delta && delta < D(i + 1, j);
  }
  // tau1(i) - delta in group 2's step j: (D(i, j+1), D(i, j)].
  bool secondHolds(int i, int j, double delta) const {
    if (j == KE2()) return delta == D(i, j);
    return D(i, j + 1) < delta && delta <= D(i, j);
  }
  bool covers(int i, int j, double delta) const {
    return firstHolds(i, j, delta) || secondHolds(i, j, delta);
  }
  // The infimum and supremum of what the pair covers.
  void ends(int i, int j, double& lower, double& upper) const {
    lower = kInfinity;
    upper = -kInfinity;
    const double firstLower = D(i, j);
    const double firstUpper = i == KE1() ? D(i, j) : D(i + 1, j);
    if (i == KE1() || firstLower < firstUpper) {
      lower = std::min(lower, firstLower);
      upper = std::max(upper, firstUpper);
    }
    const double secondLower = j == KE2() ? D(i, j) : D(i, j + 1);
    const double secondUpper = D(i, j);
    if (j == KE2() || secondLower < secondUpper) {
      lower = std::min(lower, secondLower);
      upper = std::max(upper, secondUpper);
    }
  }
};

// The statistic of one pair from its definition in long double: the
// quadratic form of (e1, e2) with the inverse of their 2 by 2 covariance,
// with the cross term from the whole of V.
long double referenceStatistic(const QueryCurves& curves,
                               int nef,
                               int i,
                               int j,
                               const std::vector<double>& cov,
                               double p,
                               long double& determinant) {
  const int KE1 = curves.one.group->KE, KE2 = curves.two.group->KE;
  ColMajor<const double> V(cov.data(), std::max(nef, 1));
  ColMajor<const double> G1(curves.one.G.data(), std::max(KE1, 1));
  ColMajor<const double> G2(curves.two.G.data(), std::max(KE2, 1));
  long double QQ = 0.0L;
  for (int k = 1; k <= nef; ++k) {
    for (int l = 1; l <= nef; ++l) {
      QQ += static_cast<long double>(G1(i, l)) * V(l, k) * G2(j, k);
    }
  }
  const long double level = 1.0L - p;
  const long double S1 = curves.one.S[static_cast<std::size_t>(i)];
  const long double S2 = curves.two.S[static_cast<std::size_t>(j)];
  const long double VS1 = curves.one.VS[static_cast<std::size_t>(i - 1)];
  const long double VS2 = curves.two.VS[static_cast<std::size_t>(j - 1)];
  const long double CV = std::exp(2.0L * curves.query.LPZ) * S1 * S2 * QQ;
  const long double e1 = S1 - level, e2 = S2 - level;
  determinant = VS1 * VS2 - CV * CV;
  const long double W = (VS2 * e1 * e1 - 2.0L * CV * e1 * e2 + VS1 * e2 * e2) / determinant;
  return std::max({W, e1 * e1 / VS1, e2 * e2 / VS2});
}

struct Tally {
  int answered = 0, noDifference = 0, refused = 0, onlyOneLevel = 0, outside = 0,
      statisticsChecked = 0, deltasChecked = 0, candidatesFewer = 0, singlePoint = 0;
};

// A step's own statistic at the bound is within it: with the bound at each
// step's own statistic in turn, the table holds exactly the steps whose own
// statistic is at most that, that step included.
TEST(ExactIntervals, StepTablesHoldTheStepsAtTheirBound) {
  std::mt19937 random(20270108);
  int checked = 0;
  for (int index = 0; index < 20; ++index) {
    const testing::GeneratedStudy generated = testing::generateStudy(random, index);
    const AdjustedStudy study = makeAdjustedStudy(generated.data.view(), generated.fit);
    const testing::GeneratedQuery query = testing::generateQuery(random, generated, 0);
    const QueryCurves curves = queryCurves(study, query.z.data(), CurveForm::kExponential);
    const PairStatistics statistic(study, curves, query.p);
    for (const int group : {1, 2}) {
      const StepTable all = statistic.steps(group, kInfinity);
      for (std::size_t k = 0; k < all.size(); ++k) {
        const StepTable within = statistic.steps(group, all.own[k]);
        std::vector<int> expected;
        for (std::size_t m = 0; m < all.size(); ++m) {
          if (all.own[m] <= all.own[k]) expected.push_back(all.step[m]);
        }
        EXPECT_EQ(within.step, expected) << generated.description << ", group " << group;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 100);
}

// The limits, the smallest statistic at every end of every pair's range and
// between them, and the step function, against a visit of every pair on
// generated studies.
TEST(ExactIntervals, MatchAVisitOfEveryPairOnGeneratedStudies) {
  std::mt19937 random(20261223);
  Tally tally;
  for (int index = 0; index < 200; ++index) {
    const testing::GeneratedStudy generated = testing::generateStudy(random, index);
    const AdjustedStudy study = makeAdjustedStudy(generated.data.view(), generated.fit);
    for (int q = 0; q < 6; ++q) {
      const testing::GeneratedQuery query = testing::generateQuery(random, generated, q);
      const std::string where = generated.description + ", " + query.description;
      const CurveForm form = q % 3 == 2 ? CurveForm::kProduct : CurveForm::kExponential;
      const double* z = query.z.data();
      const AdjustedAnswer answer =
          answerAdjusted(study, z, query.p, form, query.crit95, query.crit90);
      const QueryCurves curves = queryCurves(study, z, form);
      const AdjustedGroup& group1 = study.group(1);
      const AdjustedGroup& group2 = study.group(2);
      if (group1.KE == 0 || group2.KE == 0) {
        EXPECT_NE(answer.outcome, QueryOutcome::kAnswered) << where;
        EXPECT_EQ(smallestStatisticAt(study, z, query.p, form, 0.0), kInfinity) << where;
        ++tally.refused;
        continue;
      }
      const PairStatistics statistic(study, curves, query.p);
      const BruteForce brute{group1.tau, group2.tau};
      const auto KE2 = static_cast<std::size_t>(group2.KE);
      std::vector<double> T(static_cast<std::size_t>(group1.KE) * KE2);
      std::vector<double> deltas = {-1e9, 1e9};
      AdjustedInterval expected95, expected90;
      for (int i = 1; i <= group1.KE; ++i) {
        for (int j = 1; j <= group2.KE; ++j) {
          const double value = statistic(i, j);
          T[static_cast<std::size_t>(i - 1) * KE2 + static_cast<std::size_t>(j - 1)] = value;
          long double determinant = 0.0L;
          const long double reference =
              referenceStatistic(curves, study.nef(), i, j, study.cov(), query.p, determinant);
          const long double product = static_cast<long double>(curves.one.VS[i - 1]) *
                                      curves.two.VS[static_cast<std::size_t>(j - 1)];
          if (std::isfinite(value) && determinant > 1e-6L * product) {
            EXPECT_NEAR(value, static_cast<double>(reference), 1e-9 * std::abs(value))
                << where << ", pair " << i << ", " << j;
            ++tally.statisticsChecked;
          }
          double lower = 0.0, upper = 0.0;
          brute.ends(i, j, lower, upper);
          deltas.push_back(brute.D(i, j));
          if (!(lower <= upper)) continue;
          for (auto [crit, interval] :
               {std::pair{query.crit95, &expected95}, std::pair{query.crit90, &expected90}}) {
            if (!(std::isfinite(value) && value <= crit)) continue;
            interval->lower = interval->found ? std::min(interval->lower, lower) : lower;
            interval->upper = interval->found ? std::max(interval->upper, upper) : upper;
            interval->found = true;
          }
        }
      }
      // An accepted set that is a single difference is no interval.
      for (AdjustedInterval* expected : {&expected95, &expected90}) {
        if (expected->found && !(expected->lower < expected->upper)) {
          expected->found = false;
          expected->singlePoint = true;
        }
      }
      if (refusedOutcome(answer.outcome)) {
        ++tally.refused;
      } else {
        for (auto [actual, expected] :
             {std::pair{answer.ci95, expected95}, std::pair{answer.ci90, expected90}}) {
          ASSERT_EQ(actual.found, expected.found) << where;
          ASSERT_EQ(actual.singlePoint, expected.singlePoint) << where;
          if (actual.singlePoint) {
            ++tally.singlePoint;
            EXPECT_TRUE(sameBits(actual.lower, expected.lower)) << where;
            EXPECT_EQ(actual.lower, actual.upper) << where;
          }
          if (!actual.found) continue;
          EXPECT_LT(actual.lower, actual.upper) << where;
          EXPECT_TRUE(sameBits(actual.lower, expected.lower))
              << where << ": lower " << actual.lower << " expected " << expected.lower;
          EXPECT_TRUE(sameBits(actual.upper, expected.upper))
              << where << ": upper " << actual.upper << " expected " << expected.upper;
        }
        EXPECT_EQ(answer.outcome,
                  expected95.found || expected90.found ? QueryOutcome::kAnswered
                                                       : QueryOutcome::kNoDifference)
            << where;
        if (answer.outcome == QueryOutcome::kAnswered) ++tally.answered;
        if (answer.outcome == QueryOutcome::kNoDifference) ++tally.noDifference;
        if (answer.ci95.found != answer.ci90.found) ++tally.onlyOneLevel;
        // The difference lies in the range of the pair of the steps holding
        // the two times; it is inside whenever that pair is accepted.
        if (answer.ci95.found && !answer.inside95) {
          ++tally.outside;
          const auto holding = [&](const AdjustedGroup& group, double Q) {
            const auto at = std::upper_bound(group.tau.begin(), group.tau.end(), Q);
            return static_cast<std::size_t>(std::max<std::ptrdiff_t>(at - group.tau.begin(), 1) -
                                            1);
          };
          const double holdingT = T[holding(group1, answer.Q1) * KE2 + holding(group2, answer.Q2)];
          EXPECT_FALSE(holdingT <= query.crit95) << where;
        }
      }
      if (statistic.steps(1, std::max(query.crit95, query.crit90)).size() <
          static_cast<std::size_t>(group1.KE))
        ++tally.candidatesFewer;

      // The smallest statistic at every difference D(i, j), which holds every
      // end of every range, between neighbouring ones and outside.
      std::sort(deltas.begin(), deltas.end());
      deltas.erase(std::unique(deltas.begin(), deltas.end()), deltas.end());
      const std::size_t ends = deltas.size();
      for (std::size_t k = 0; k + 1 < ends; ++k)
        deltas.push_back(0.5 * (deltas[k] + deltas[k + 1]));
      const auto bruteSmallest = [&](double delta, double ceiling) {
        double smallest = kInfinity;
        for (int i = 1; i <= group1.KE; ++i) {
          for (int j = 1; j <= group2.KE; ++j) {
            const double value =
                T[static_cast<std::size_t>(i - 1) * KE2 + static_cast<std::size_t>(j - 1)];
            if (std::isfinite(value) && value <= ceiling && brute.covers(i, j, delta)) {
              smallest = std::min(smallest, value);
            }
          }
        }
        return smallest;
      };
      for (const double delta : deltas) {
        const double expected = bruteSmallest(delta, kInfinity);
        const double actual = smallestStatisticAt(study, z, query.p, form, delta);
        ASSERT_TRUE(sameBits(actual, expected))
            << where << ", delta " << delta << ": " << actual << " expected " << expected;
        ++tally.deltasChecked;
      }

      // The step function, unrestricted or with a ceiling, read at every
      // breakpoint and inside every piece.
      {
        const double ceiling = q % 2 == 0 ? kInfinity : testing::kCrit95;
        const StatisticSteps steps = smallestStatistics(study, z, query.p, form, ceiling);
        ASSERT_EQ(steps.value.size(), steps.start.size());
        ASSERT_EQ(steps.atStart.size(), steps.start.size());
        for (std::size_t k = 0; k < steps.start.size(); ++k) {
          const double next = k + 1 < steps.start.size() ? steps.start[k + 1] : steps.end;
          ASSERT_LT(steps.start[k], next);
          EXPECT_TRUE(sameBits(steps.atStart[k], bruteSmallest(steps.start[k], ceiling)))
              << where << ", breakpoint " << steps.start[k];
          // A piece between neighbouring numbers holds no number to read.
          const double inside = 0.5 * (steps.start[k] + next);
          if (!(steps.start[k] < inside && inside < next)) continue;
          EXPECT_TRUE(sameBits(steps.value[k], bruteSmallest(inside, ceiling)))
              << where << ", piece after " << steps.start[k];
        }
        EXPECT_TRUE(sameBits(steps.atEnd, bruteSmallest(steps.end, ceiling))) << where;
        const double first = steps.start.empty() ? steps.end : steps.start.front();
        EXPECT_EQ(bruteSmallest(std::nextafter(first, -kInfinity), ceiling), kInfinity) << where;
        EXPECT_EQ(bruteSmallest(std::nextafter(steps.end, kInfinity), ceiling), kInfinity) << where;
      }
    }
  }
  // The generated studies reach every kind of outcome.
  EXPECT_GT(tally.answered, 300);
  EXPECT_GT(tally.noDifference, 20);
  EXPECT_GT(tally.refused, 50);
  EXPECT_GT(tally.onlyOneLevel, 20);
  // (A single accepted difference, which is no interval, is not counted.)
  EXPECT_GT(tally.outside, 2);
  EXPECT_GT(tally.statisticsChecked, 5000);
  EXPECT_GT(tally.candidatesFewer, 100);
  EXPECT_GT(tally.singlePoint, 3) << tally.singlePoint;
  RecordProperty("answered", tally.answered);
  RecordProperty("noDifference", tally.noDifference);
  RecordProperty("refused", tally.refused);
  RecordProperty("onlyOneLevel", tally.onlyOneLevel);
  RecordProperty("outside", tally.outside);
  RecordProperty("statisticsChecked", tally.statisticsChecked);
  RecordProperty("deltasChecked", tally.deltasChecked);
  RecordProperty("candidatesFewer", tally.candidatesFewer);
}

// The one-sided statistics against a visit of every pair: at the ends of
// every pair's range and between them, `below` is the smallest finite T of
// the pairs whose range starts at or below delta, `above` of those whose
// range ends at or above it, with the steps' own ends and with shortened
// ones (each step ending halfway to the next event time).
TEST(SidedStatistics, MatchAVisitOfEveryPairOnGeneratedStudies) {
  std::mt19937 random(20270102);
  int checked = 0;
  int belowMoved = 0;
  for (int index = 0; index < 60; ++index) {
    const testing::GeneratedStudy generated = testing::generateStudy(random, index);
    const AdjustedStudy study = makeAdjustedStudy(generated.data.view(), generated.fit);
    const testing::GeneratedQuery query = testing::generateQuery(random, generated, 0);
    const AdjustedGroup& group1 = study.group(1);
    const AdjustedGroup& group2 = study.group(2);
    if (group1.KE == 0 || group2.KE == 0) continue;
    const double* z = query.z.data();
    const QueryCurves curves = queryCurves(study, z, CurveForm::kExponential);
    const PairStatistics statistic(study, curves, query.p);
    StepEnds halfway;
    for (int i = 1; i < group1.KE; ++i)
      halfway.end1.push_back(0.5 * (group1.tau[i - 1] + group1.tau[i]));
    for (int j = 1; j < group2.KE; ++j)
      halfway.end2.push_back(0.5 * (group2.tau[j - 1] + group2.tau[j]));
    const StepEnds* const choices[] = {nullptr, &halfway};
    for (const StepEnds* ends : choices) {
      const double* end1 = ends ? ends->end1.data() : group1.tau.data() + 1;
      const double* end2 = ends ? ends->end2.data() : group2.tau.data() + 1;
      std::vector<double> deltas;
      for (int i = 1; i <= group1.KE; ++i) {
        for (int j = 1; j <= group2.KE; ++j) {
          const PairRange range = pairRangeWithEnds(
              group1.tau.data(), group1.KE, end1, group2.tau.data(), group2.KE, end2, i, j);
          deltas.push_back(range.lower);
          deltas.push_back(range.upper);
        }
      }
      std::sort(deltas.begin(), deltas.end());
      const std::size_t count = deltas.size();
      for (std::size_t k = 0; k + 1 < count; k += std::max<std::size_t>(1, count / 40)) {
        deltas.push_back(0.5 * (deltas[k] + deltas[k + 1]));
      }
      for (const double delta : deltas) {
        SidedStatistics expected;
        for (int i = 1; i <= group1.KE; ++i) {
          for (int j = 1; j <= group2.KE; ++j) {
            const double T = statistic(i, j);
            if (!std::isfinite(T)) continue;
            const PairRange range = pairRangeWithEnds(
                group1.tau.data(), group1.KE, end1, group2.tau.data(), group2.KE, end2, i, j);
            if (range.empty) continue;
            if (range.lower <= delta) expected.below = std::min(expected.below, T);
            if (range.upper >= delta) expected.above = std::min(expected.above, T);
          }
        }
        const SidedStatistics made =
            sidedStatisticsAt(study, z, query.p, CurveForm::kExponential, delta, ends);
        const std::string where = generated.description + ", delta " + std::to_string(delta) +
                                  (ends ? ", halfway ends" : "");
        ASSERT_EQ(made.below, expected.below) << where;
        ASSERT_EQ(made.above, expected.above) << where;
        if (!ends) {
          EXPECT_EQ(made.covering,
                    smallestStatisticAt(study, z, query.p, CurveForm::kExponential, delta))
              << where;
          EXPECT_LE(made.below, made.covering) << where;
          EXPECT_LE(made.above, made.covering) << where;
          if (made.below < made.covering) ++belowMoved;
        }
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 2000);
  EXPECT_GT(belowMoved, 100);
}

// A lower limit sought with one critical value and the upper limit with
// another: each is the limit of an interval sought with its own value on
// both sides; with equal values, the answer of the two-value form, bit for
// bit.
TEST(LimitCriticalValues, EachLimitIsThatOfItsOwnCriticalValue) {
  std::mt19937 random(20270103);
  int checked = 0;
  for (int index = 0; index < 80; ++index) {
    const testing::GeneratedStudy generated = testing::generateStudy(random, index);
    const AdjustedStudy study = makeAdjustedStudy(generated.data.view(), generated.fit);
    const testing::GeneratedQuery query = testing::generateQuery(random, generated, 1);
    const double* z = query.z.data();
    const CurveForm form = index % 2 == 0 ? CurveForm::kExponential : CurveForm::kProduct;
    const double low = 0.5 * query.crit90;
    const double high = 2.0 * query.crit95;
    const AdjustedAnswer split =
        answerAdjusted(study, z, query.p, form, LimitCriticalValues{low, high, high, low});
    const AdjustedAnswer atLow = answerAdjusted(study, z, query.p, form, low, low);
    const AdjustedAnswer atHigh = answerAdjusted(study, z, query.p, form, high, high);
    const std::string where = generated.description + ", " + query.description;
    ASSERT_EQ(
        split.outcome == QueryOutcome::kAnswered || split.outcome == QueryOutcome::kNoDifference,
        atLow.outcome == QueryOutcome::kAnswered || atLow.outcome == QueryOutcome::kNoDifference)
        << where;
    if (atLow.ci95.found && atHigh.ci95.found) {
      ASSERT_TRUE(split.ci95.found) << where;
      EXPECT_EQ(split.ci95.lower, atLow.ci95.lower) << where;
      EXPECT_EQ(split.ci95.upper, atHigh.ci95.upper) << where;
      EXPECT_EQ(split.ci90.lower, atHigh.ci90.lower) << where;
      EXPECT_EQ(split.ci90.upper, atLow.ci90.upper) << where;
      ++checked;
    }
    const AdjustedAnswer two = answerAdjusted(study, z, query.p, form, query.crit95, query.crit90);
    const AdjustedAnswer same =
        answerAdjusted(study, z, query.p, form, bothLimits(query.crit95, query.crit90));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(two.ci95.lower),
              std::bit_cast<std::uint64_t>(same.ci95.lower));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(two.ci95.upper),
              std::bit_cast<std::uint64_t>(same.ci95.upper));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(two.ci90.lower),
              std::bit_cast<std::uint64_t>(same.ci90.lower));
    EXPECT_EQ(two.ci90.found, same.ci90.found);
  }
  EXPECT_GT(checked, 40);
}

// The ends of a resample's steps: the resample's next event time or the
// study's next one after the step's own, whichever is first.
TEST(ResampleStepEnds, TheStudysNextEventTimeCutsALongerStep) {
  std::mt19937 random(20270104);
  const testing::GeneratedStudy generated = testing::generateStudy(random, 3);
  const AdjustedStudy study = makeAdjustedStudy(generated.data.view(), generated.fit);
  // The study as its own resample: every step ends at the next event time.
  const StepEnds own = resampleStepEnds(study, study.group(1), study.group(2));
  const std::vector<double>& tau1 = study.group(1).tau;
  ASSERT_EQ(own.end1.size(), tau1.size() - 1);
  for (std::size_t i = 0; i + 1 < tau1.size(); ++i) EXPECT_EQ(own.end1[i], tau1[i + 1]);
  // With the study's group 1 in place of group 2, a step of group 2 ends
  // at the first event time of group 1 after it, if that comes first.
  const StepEnds crossed = resampleStepEnds(study, study.group(2), study.group(1));
  const std::vector<double>& tau2 = study.group(2).tau;
  for (std::size_t j = 0; j + 1 < tau2.size(); ++j) {
    const auto next = std::upper_bound(tau1.begin(), tau1.end(), tau2[j]);
    const double expected = next == tau1.end() ? tau2[j + 1] : std::min(tau2[j + 1], *next);
    EXPECT_EQ(crossed.end2[j], expected) << j;
  }
}

}  // namespace
}  // namespace pctdiff
