// The p-values of the percentile queries against their intervals: the
// rule that ties them (a null difference is rejected at 5% (10%) exactly
// when it lies outside the 95% (90%) interval or in a gap of its accepted
// set; the calibrated method's, with each limit's own critical value, has
// no gaps), ties at the critical values, the bootstrap shares at the
// rejection levels, the bounds beyond a search's ceiling, and the open limits.

#include "engine/null_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/analysis.h"
#include "engine/calibrated_intervals.h"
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

// The calibrated p-value with balanced tails: each side's share of its
// replicates at or above the study's one-sided statistic, the smaller
// doubled; each limit's critical value the 1 - alpha / 2 quantile of its
// side, so that a share exactly at alpha / 2 is rejected, and the p-value
// is at most alpha exactly when a limit excludes the null.
TEST(NullTests, EachSideIsReadAgainstItsOwnReplicates) {
  // Forty replicates per side: 1, ..., 40 below, 11, ..., 50 above. The
  // 97.5% quantile is the 39th, the 95% one the 38th.
  std::vector<double> lower;
  std::vector<double> upper;
  for (int b = 1; b <= 40; ++b) {
    lower.push_back(b);
    upper.push_back(b + 10);
  }
  std::vector<double> lowerCopy = lower;
  std::vector<double> upperCopy = upper;
  const LimitCriticalValues limits = balancedCriticalValues(lowerCopy, upperCopy);
  ASSERT_EQ(limits.lower95, 39.0);
  ASSERT_EQ(limits.lower90, 38.0);
  ASSERT_EQ(limits.upper95, 49.0);
  ASSERT_EQ(limits.upper90, 48.0);
  struct Case {
    const char* what;
    SidedNullStatistic statistic;
    double p;
    bool accepted95;
    bool accepted90;
    bool bound;
  };
  const Case cases[] = {
      {"below at the lower 95% value: 2 of 40, doubled",
       {39.0, 0.5, kInfinity},
       0.1,
       true,
       false,
       false},
      {"below just above it: 1 of 40 = 0.025, rejected at 5%",
       {39.5, 0.5, kInfinity},
       0.05,
       false,
       false,
       false},
      {"below at the lower 90% value", {38.0, 0.5, kInfinity}, 0.15, true, true, false},
      {"below beyond every replicate", {40.5, 0.5, kInfinity}, 0.0, false, false, false},
      {"above at the upper 95% value", {0.5, 49.0, kInfinity}, 0.1, true, false, false},
      {"above just above it", {0.5, 49.5, kInfinity}, 0.05, false, false, false},
      {"the smaller share decides", {38.0, 49.5, kInfinity}, 0.05, false, false, false},
      {"both within every replicate", {0.5, 0.5, kInfinity}, 1.0, true, true, false},
      {"no pair starts at or below the null",
       {kInfinity, 0.5, kInfinity},
       0.0,
       false,
       false,
       false},
      {"beyond a ceiling above every replicate", {kInfinity, 0.5, 45.0}, 0.0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NullTest test = balancedNullDifference(c.statistic, limits, lower, upper);
    EXPECT_EQ(test.pValue, c.p);
    EXPECT_EQ(test.accepted95, c.accepted95);
    EXPECT_EQ(test.accepted90, c.accepted90);
    EXPECT_EQ(test.upperBound, c.bound);
    EXPECT_EQ(test.pValue <= kRejectionLevel95, !test.accepted95);
    EXPECT_EQ(test.pValue <= kRejectionLevel90, !test.accepted90);
  }
  // Replicates beyond a ceiling are +infinity; a null beyond it is counted
  // against them, as a bound. Two of forty: the lower 95% critical value is
  // infinite (that level has no interval), the 90% one finite.
  std::vector<double> capped(lower.begin(), lower.end() - 2);
  capped.push_back(kInfinity);
  capped.push_back(kInfinity);
  lowerCopy = capped;
  upperCopy = upper;
  const LimitCriticalValues infinite = balancedCriticalValues(lowerCopy, upperCopy);
  ASSERT_TRUE(std::isinf(infinite.lower95));
  ASSERT_EQ(infinite.lower90, 38.0);
  const NullTest beyond = balancedNullDifference({kInfinity, 0.5, 38.5}, infinite, capped, upper);
  EXPECT_EQ(beyond.pValue, 0.1);
  EXPECT_TRUE(beyond.upperBound);
  EXPECT_TRUE(beyond.accepted95);
  EXPECT_FALSE(beyond.accepted90);
  // A null that no pair reaches is rejected even against an infinite
  // critical value.
  const NullTest unreached =
      balancedNullDifference({kInfinity, 0.5, kInfinity}, infinite, capped, upper);
  EXPECT_EQ(unreached.pValue, 0.0);
  EXPECT_FALSE(unreached.accepted95);
}

// The share at the boundary in double precision: for every number of kept
// replicates n up to the largest bootstrap (1000000), with the replicates
// 1, ..., n on the lower side, the p-value of a null with m of them at or
// above its statistic is at most alpha exactly when the lower limit's
// critical value (the 1 - alpha / 2 quantile's rule, k / n >= level in
// double precision) excludes it, for the m next to the boundary.
TEST(NullTests, TheDoubledShareMeetsTheQuantileAtEveryBootstrapSize) {
  constexpr std::int64_t kLargestBootstrap = 1000000;
  int failures = 0;
  for (const auto& [level, alpha] : {std::pair{kIntervalLevel95, kRejectionLevel95},
                                     std::pair{kIntervalLevel90, kRejectionLevel90}}) {
    const double quantileLevel = oneSidedLevel(level);
    for (std::int64_t n = 1; n <= kLargestBootstrap && failures < 5; ++n) {
      const auto count = static_cast<double>(n);
      const auto near = static_cast<std::int64_t>(alpha / 2.0 * count);
      for (std::int64_t m = std::max<std::int64_t>(0, near - 3); m <= std::min(n, near + 3); ++m) {
        // The lower limit excludes the null when at least k replicates lie
        // below its statistic: n - m >= k, the smallest k with k / n >= level.
        const bool excluded = static_cast<double>(n - m) / count >= quantileLevel;
        const double p = std::min(1.0, 2.0 * (static_cast<double>(m) / count));
        if (excluded != (p <= alpha)) {
          ++failures;
          ADD_FAILURE() << "n " << n << ", m " << m << ", level " << level;
        }
      }
    }
  }
  // The rule above is empiricalQuantile's, on a few sizes by the function.
  for (const int n : {20, 39, 40, 41, 199, 200, 999, 1000, 1001}) {
    std::vector<double> lower;
    for (int b = 1; b <= n; ++b) lower.push_back(b);
    std::vector<double> copy = lower;
    std::vector<double> upperCopy = lower;
    const LimitCriticalValues limits = balancedCriticalValues(copy, upperCopy);
    for (int m = 0; m <= n; ++m) {
      const NullTest test =
          balancedNullDifference({n - m + 0.5, 0.0, kInfinity}, limits, lower, lower);
      EXPECT_EQ(test.pValue <= kRejectionLevel95, n - m + 0.5 > limits.lower95) << n << ' ' << m;
      EXPECT_EQ(test.pValue <= kRejectionLevel90, n - m + 0.5 > limits.lower90) << n << ' ' << m;
      EXPECT_EQ(test.accepted95, !(n - m + 0.5 > limits.lower95)) << n << ' ' << m;
    }
  }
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
  int infinite = 0;
  int checked95 = 0;
  int rejectedChecked95 = 0;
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
    // A calibrated level whose limit has an infinite critical value has no
    // interval to read the rule from.
    if (!(calibrated && query.infiniteCritical95)) {
      ++tally.checked95;
      tally.rejectedChecked95 += reject95;
      EXPECT_EQ(calibrated ? p <= kRejectionLevel95 : p < kRejectionLevel95, reject95)
          << at << ", p-value " << p;
    }
    if (!(calibrated && query.infiniteCritical90)) {
      EXPECT_EQ(calibrated ? p <= kRejectionLevel90 : p < kRejectionLevel90, reject90)
          << at << ", p-value " << p;
    }
    // The calibrated test, each limit on its own side, has no gaps.
    if (calibrated) {
      EXPECT_FALSE(query.nullInGap95.value_or(false)) << at;
      EXPECT_FALSE(query.nullInGap90.value_or(false)) << at;
    }
    tally.infinite += query.infiniteCritical95 || query.infiniteCritical90;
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
        // Enough replicates that most limits have finite critical values.
        bootstrap.bootstrap.replicates = 100;
        checkRule(runAnalysis(table, bootstrap), deltas[d], tried + ", calibrated", calibrated);
      }
    }
  }
  for (const Tally* tally : {&test, &calibrated}) {
    EXPECT_GE(tally->queries, 500);
    EXPECT_GT(tally->rejected95, 50);
    EXPECT_GT(tally->accepted95, 50);
    EXPECT_GT(tally->open, 0);
    EXPECT_GT(tally->rejectedChecked95, 50);
    EXPECT_GT(tally->checked95 - tally->rejectedChecked95, 50);
  }
  EXPECT_GT(test.atLimits, 100);
  EXPECT_GT(test.gaps, 0);
  std::cout << "test: " << test.queries << " queries, " << test.rejected95 << " rejected at 5%, "
            << test.atLimits << " nulls at a limit, " << test.gaps << " in a gap, " << test.open
            << " with an open limit, " << test.bounds
            << " bounds; calibrated: " << calibrated.queries << " queries, "
            << calibrated.rejected95 << " rejected, " << calibrated.gaps << " in a gap, "
            << calibrated.open << " open, " << calibrated.infinite
            << " with an infinite critical value, " << calibrated.checked95 << " read at 95% ("
            << calibrated.rejectedChecked95 << " rejected)\n";
}

}  // namespace
}  // namespace pctdiff
