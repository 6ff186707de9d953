// The p-values of the percentile queries against their intervals: the
// rule that ties them (a null difference is rejected at 5% (10%) exactly
// when it lies outside the 95% (90%) interval or in a gap of its accepted
// set), ties at the critical values, the bootstrap shares at the rejection
// levels, the bounds beyond a search's ceiling, and the open limits.

#include "engine/null_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/analysis.h"
#include "numeric/column_major.h"

namespace pctdiff {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The test's p-value on either side of a critical value: a statistic at
// the critical value is accepted and its p-value at least the level,
// whatever erfc gives there; one just above it is rejected.
TEST(NullTests, TheTestAcceptsAtTheCriticalValueAndRejectsJustAbove) {
  const CriticalValues test = testCriticalValues();
  struct Case {
    const char* name;
    CriticalValues critical;
  };
  // The chi-squared points, and critical values a little off them, where
  // erfc at the critical value is on the wrong side of the level.
  const Case cases[] = {{"chi-squared points", test},
                        {"a little below", {test.crit95 * (1 - 1e-15), test.crit90 * (1 - 1e-15)}},
                        {"a little above", {test.crit95 * (1 + 1e-15), test.crit90 * (1 + 1e-15)}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [crit, level] : {std::pair{c.critical.crit95, kRejectionLevel95},
                                      std::pair{c.critical.crit90, kRejectionLevel90}}) {
      const NullTest at = testNullDifference({crit, kInfinity}, c.critical);
      EXPECT_GE(at.pValue, level);
      const NullTest above =
          testNullDifference({std::nextafter(crit, kInfinity), kInfinity}, c.critical);
      EXPECT_LT(above.pValue, level);
      EXPECT_NEAR(at.pValue, level, 1e-14);
    }
  }
  // Far from the levels the p-value is erfc's, and 0 where nothing covers.
  EXPECT_NEAR(testNullDifference({1.0, kInfinity}, test).pValue, 0.31731050786291410, 1e-16);
  EXPECT_EQ(testNullDifference({0.0, kInfinity}, test).pValue, 1.0);
  const NullTest uncovered = testNullDifference({kInfinity, kInfinity}, test);
  EXPECT_EQ(uncovered.pValue, 0.0);
  EXPECT_FALSE(uncovered.upperBound);
  EXPECT_FALSE(uncovered.accepted95);
  // Beyond a finite ceiling the p-value is a bound: below P(chi2_1 > 25).
  const NullTest beyond = testNullDifference({kInfinity, 25.0}, test);
  EXPECT_TRUE(beyond.upperBound);
  EXPECT_EQ(beyond.pValue, std::erfc(std::sqrt(12.5)));
}

// The calibrated p-value is the share of replicates at or above W; the
// quantile being the k-th smallest for the smallest k with k / n >= level,
// a share exactly at a rejection level is rejected.
TEST(NullTests, TheBootstrapShareAtARejectionLevelIsRejected) {
  // Forty replicates 1, 2, ..., 40: the 95% quantile is the 38th, 38; the
  // 90% quantile the 36th, 36.
  std::vector<double> replicates;
  for (int b = 1; b <= 40; ++b) replicates.push_back(b);
  const CriticalValues critical{38.0, 36.0};
  struct Case {
    double W;
    double p;
    bool accepted95;
    bool accepted90;
  };
  const Case cases[] = {
      {38.0, 3.0 / 40, true, false},   // at the 95% quantile: 3 at or above
      {38.5, 2.0 / 40, false, false},  // 2 of 40 = 0.05: rejected at 5%
      {36.0, 5.0 / 40, true, true},
      {36.5, 4.0 / 40, true, false},  // 4 of 40 = 0.10: rejected at 10%
      {0.5, 1.0, true, true},
      {40.5, 0.0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.W);
    const NullTest test = calibratedNullDifference({c.W, kInfinity}, critical, replicates);
    EXPECT_EQ(test.pValue, c.p);
    EXPECT_EQ(test.accepted95, c.accepted95);
    EXPECT_EQ(test.accepted90, c.accepted90);
    EXPECT_EQ(test.pValue <= kRejectionLevel95, !test.accepted95);
    EXPECT_EQ(test.pValue <= kRejectionLevel90, !test.accepted90);
  }
  // Replicates beyond a ceiling are +infinity; a null difference beyond it
  // is counted against them, as a bound.
  const std::vector<double> capped = {1.0, 2.0, 3.0, kInfinity};
  const NullTest beyond = calibratedNullDifference({kInfinity, 25.0}, {3.0, 3.0}, capped);
  EXPECT_EQ(beyond.pValue, 0.25);
  EXPECT_TRUE(beyond.upperBound);
  // With an infinite critical value every covered difference is accepted,
  // but an uncovered one at no level.
  const NullTest uncovered =
      calibratedNullDifference({kInfinity, kInfinity}, {kInfinity, kInfinity}, capped);
  EXPECT_EQ(uncovered.pValue, 0.0);
  EXPECT_FALSE(uncovered.accepted95);
}

// A small generated study as the front door reads it: 3 to 12 rows per
// group, 0 to 2 covariates, times on a lattice of 1 to 20 (ties within
// and across the groups), a third censored.
StudyTable generatedTable(std::mt19937& random) {
  std::uniform_int_distribution<int> rows(3, 12);
  std::uniform_int_distribution<int> covariates(0, 2);
  std::uniform_int_distribution<int> lattice(1, 20);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int n1 = rows(random);
  const int n2 = rows(random);
  const int nef = covariates(random);
  const int n = n1 + n2;
  StudyTable table;
  table.file = "generated.csv";
  for (int k = 0; k < nef; ++k) {
    table.covariateNames.push_back("x" + std::to_string(k + 1));
    table.covariates.push_back({table.covariateNames.back(), {}, k});
  }
  table.groups = {GroupCount{"a", n1, 0}, GroupCount{"b", n2, 0}};
  table.rowsRead = table.rowsUsed = n;
  table.data.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(nef + 3), 0.0);
  table.means.assign(static_cast<std::size_t>(nef), 0.0);
  ColMajor<double> data(table.data.data(), n);
  for (int i = 1; i <= n; ++i) {
    const int group = i <= n1 ? 1 : 2;
    const int event = unit(random) < 0.67 ? 1 : 0;
    data(i, 1) = lattice(random) * (group == 1 ? 1.0 : 1.5);
    data(i, 2) = event;
    data(i, 3) = group;
    table.groups[static_cast<std::size_t>(group - 1)].events += event;
    for (int k = 1; k <= nef; ++k) {
      data(i, k + 3) = std::round(unit(random) * 40.0) / 10.0;
      table.means[static_cast<std::size_t>(k - 1)] += data(i, k + 3) / n;
    }
  }
  return table;
}

// Whether the rule rejects delta0 at one level, read from the interval as
// the writers print it: outside [lower, upper] or in a gap; with no
// interval, anything but the level's single point.
bool rejectedByInterval(const std::optional<Limits>& limits,
                        const std::optional<bool>& inGap,
                        const std::optional<double>& singlePoint,
                        double delta0) {
  if (!limits) return !(singlePoint && *singlePoint == delta0);
  return delta0 < limits->lower || delta0 > limits->upper || inGap.value_or(false);
}

struct Tally {
  int queries = 0;
  int rejected95 = 0;
  int accepted95 = 0;
  int atLimits = 0;
  int gaps = 0;
  int open = 0;
  int bounds = 0;
};

// Every answered query of `result` against the rule; the test's p-value
// rejects below the level, the calibrated one at or below it.
void checkRule(const AnalysisResult& result,
               double delta0,
               const std::string& where,
               Tally& tally) {
  const bool calibrated = result.interval == IntervalMethod::kCalibrated;
  for (const QueryResult& query : result.queries) {
    if (!query.pValue) {
      EXPECT_TRUE(!intervalsSearched(query.outcome) || query.bootstrapFailed) << where;
      continue;
    }
    const std::string at = where + ", p " + std::to_string(query.p) + ", " +
                           (query.estimand == Estimand::kMarginal ? "marginal" : "conditional");
    ++tally.queries;
    const double p = *query.pValue;
    EXPECT_GE(p, 0.0) << at;
    EXPECT_LE(p, 1.0) << at;
    const bool reject95 =
        rejectedByInterval(query.ci95, query.nullInGap95, query.singlePoint95, delta0);
    const bool reject90 =
        rejectedByInterval(query.ci90, query.nullInGap90, query.singlePoint90, delta0);
    EXPECT_EQ(calibrated ? p <= kRejectionLevel95 : p < kRejectionLevel95, reject95)
        << at << ", p-value " << p;
    EXPECT_EQ(calibrated ? p <= kRejectionLevel90 : p < kRejectionLevel90, reject90)
        << at << ", p-value " << p;
    tally.rejected95 += reject95;
    tally.accepted95 += !reject95;
    tally.gaps += query.nullInGap95.value_or(false) || query.nullInGap90.value_or(false);
    tally.open +=
        query.open95.lower || query.open95.upper || query.open90.lower || query.open90.upper;
    tally.bounds += query.pValueBound;
    for (const std::optional<Limits>& limits : {query.ci95, query.ci90}) {
      if (limits && (limits->lower == delta0 || limits->upper == delta0)) ++tally.atLimits;
    }
    // A limit is open exactly where it is the end of the candidate
    // differences on its side.
    const AdjustedStudy& study = result.adjusted;
    const double lowest = study.group(1).tau.front() - study.group(2).tau.back();
    const double highest = study.group(1).tau.back() - study.group(2).tau.front();
    for (const auto& [limits, open] :
         {std::pair{query.ci95, query.open95}, std::pair{query.ci90, query.open90}}) {
      if (!limits) continue;
      EXPECT_EQ(open.lower, limits->lower == lowest) << at;
      EXPECT_EQ(open.upper, limits->upper == highest) << at;
    }
  }
}

// The null differences tried on a study: 0, the limits of its default
// intervals and the doubles just outside them, the point differences and
// the midpoints of the intervals.
std::vector<double> nullDifferences(const AnalysisResult& first) {
  std::vector<double> deltas = {0.0};
  for (const QueryResult& query : first.queries) {
    if (query.difference) deltas.push_back(*query.difference);
    for (const std::optional<Limits>& limits : {query.ci95, query.ci90}) {
      if (!limits) continue;
      deltas.push_back(limits->lower);
      deltas.push_back(limits->upper);
      deltas.push_back(std::nextafter(limits->lower, -kInfinity));
      deltas.push_back(std::nextafter(limits->upper, kInfinity));
      deltas.push_back(0.5 * (limits->lower + limits->upper));
    }
  }
  return deltas;
}

AnalysisRequest generatedRequest(const StudyTable& table) {
  AnalysisRequest request;
  request.profiles = {{"mean", table.means}};
  Profile marginal;
  marginal.name = "marginal";
  marginal.estimand = Estimand::kMarginal;
  request.profiles.push_back(marginal);
  request.levels = {0.25, 0.5, 0.75};
  request.threads = 1;
  request.bootstrap.threads = 1;
  request.bootstrap.replicates = 40;
  return request;
}

// The rule on at least 500 queries per method of generated studies, with
// null differences at and just beyond the limits (the ties of the test)
// and between them (the gaps), conditional and marginal.
TEST(NullTests, EveryPValueAgreesWithItsIntervalsOnGeneratedStudies) {
  std::mt19937 random(20270102);
  Tally test;
  Tally calibrated;
  for (int index = 0; index < 60; ++index) {
    const StudyTable table = generatedTable(random);
    const std::string where = "study " + std::to_string(index);
    AnalysisRequest request = generatedRequest(table);
    AnalysisResult first;
    try {
      first = runAnalysis(table, request);
    } catch (const AnalysisRefusal&) {
      continue;
    }
    const std::vector<double> deltas = nullDifferences(first);
    for (std::size_t d = 0; d < deltas.size(); ++d) {
      request.nullDifference = deltas[d];
      const std::string tried = where + ", null " + std::to_string(deltas[d]);
      checkRule(runAnalysis(table, request), deltas[d], tried, test);
      // The bootstrap for a few of them: 0, a limit and a point beyond it.
      if (d < 4) {
        AnalysisRequest bootstrap = request;
        bootstrap.interval = IntervalMethod::kCalibrated;
        bootstrap.bootstrap.seed = static_cast<std::uint64_t>(index * 7 + d);
        checkRule(runAnalysis(table, bootstrap), deltas[d], tried + ", calibrated", calibrated);
      }
    }
  }
  for (const Tally* tally : {&test, &calibrated}) {
    EXPECT_GE(tally->queries, 500);
    EXPECT_GT(tally->rejected95, 50);
    EXPECT_GT(tally->accepted95, 50);
    EXPECT_GT(tally->open, 0);
  }
  EXPECT_GT(test.atLimits, 100);
  EXPECT_GT(test.gaps, 0);
  std::cout << "test: " << test.queries << " queries, " << test.rejected95 << " rejected at 5%, "
            << test.atLimits << " nulls at a limit, " << test.gaps << " in a gap, " << test.open
            << " with an open limit, " << test.bounds
            << " bounds; calibrated: " << calibrated.queries << " queries, "
            << calibrated.rejected95 << " rejected, " << calibrated.gaps << " in a gap, "
            << calibrated.open << " open\n";
}

}  // namespace
}  // namespace pctdiff
