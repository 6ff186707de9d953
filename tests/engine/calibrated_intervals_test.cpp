#include "engine/calibrated_intervals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/cox_study.h"
#include "engine/group_resample.h"
#include "numeric/uniform_stream.h"

namespace pctdiff {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(EmpiricalQuantile, TheSmallestValueWhoseShareAtOrBelowReachesTheLevel) {
  const std::vector<double> ten = {3, 1, 4, 1.5, 9, 2.6, 5, 3.5, 8, 7};
  const std::vector<double> ties = {2, 5, 2, 2};
  const std::vector<double> withInfinity = {kInf, 0.5, kInf, 1.5};
  const struct {
    const std::vector<double>* values;
    double level;
    double expected;
  } cases[] = {
      {&ten, 0.95, 9},  // 9.5 of 10 values: the 10th
      {&ten, 0.90, 8},  // 9 / 10 reaches 0.9 exactly: the 9th, not the 10th
      {&ten, 0.5, 3.5},
      {&ten, 0.11, 1.5},
      {&ten, 0.1, 1},
      {&ten, 0.01, 1},
      {&ten, 1.0, 9},
      {&ties, 0.75, 2},
      {&ties, 0.76, 5},
      {&withInfinity, 0.5, 1.5},
      {&withInfinity, 0.51, kInf},
  };
  for (const auto& c : cases) {
    std::vector<double> values = *c.values;
    EXPECT_EQ(empiricalQuantile(values, c.level), c.expected)
        << "level " << c.level << " of " << c.values->size() << " values";
  }
  // The level is compared with k / n itself: 950 / 1000 and 19 / 20 reach
  // 0.95, though 0.95 * 1000 and 0.95 * 20 are not exact in binary.
  for (const int n : {20, 40, 1000, 2000, 999}) {
    std::vector<double> values(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = (i * 7919) % n + 1;
    std::vector<double> copy = values;
    EXPECT_EQ(empiricalQuantile(copy, 0.95), std::ceil(0.95 * n - 1e-9)) << n;
    copy = values;
    EXPECT_EQ(empiricalQuantile(copy, 0.90), std::ceil(0.90 * n - 1e-9)) << n;
  }
  std::vector<double> one = {4.25};
  EXPECT_EQ(empiricalQuantile(one, 0.95), 4.25);
}

// A two-group study with one covariate: exponential times with rates
// 0.1 and 0.16 in groups 1 and 2 times exp(0.5 x), x uniform on (-2, 2),
// censoring uniform on (0, CENSOR); the groups' rows interleaved (every
// third row is in group 2), so that a group is found by its stratum.
using TestStudy = testing::CoxStudy;

TestStudy twoGroupStudy(int N, double censor, std::uint64_t seed) {
  TestStudy study;
  study.N = N;
  study.NEF = 1;
  UniformStream uniforms(seed);
  for (int i = 0; i < N; ++i) {
    const int group = i % 3 == 2 ? 2 : 1;
    const double x = -2.0 + 4.0 * uniforms.next();
    const double rate = (group == 1 ? 0.1 : 0.16) * std::exp(0.5 * x);
    const double eventTime = -std::log(uniforms.next()) / rate;
    const double censorTime = censor * uniforms.next();
    study.time.push_back(std::min(eventTime, censorTime));
    study.event.push_back(eventTime <= censorTime ? 1 : 0);
    study.stratum.push_back(group);
    study.X.push_back(x);
  }
  return study;
}

// The fit, the study and the calibrated answers of one study.
struct Calibration {
  CoxFit fit;
  AdjustedStudy study;
  std::vector<CalibratedAnswer> answers;
};

Calibration calibrate(const TestStudy& data,
                      const std::vector<CalibrationQuery>& queries,
                      const std::array<std::string, 2>& labels,
                      const BootstrapOptions& bootstrap) {
  Calibration made;
  made.fit = fitCox(data.data(), CoxOptions{});
  made.study = makeAdjustedStudy(data.data(), made.fit);
  made.answers = calibratedAnswers(
      data.data(), CoxOptions{}, made.study, queries, CurveForm::kExponential, labels, bootstrap);
  return made;
}

const std::vector<CalibrationQuery> kQueries = {{{0.0}, 0.5}, {{1.0}, 0.25}, {{-0.5}, 0.6}};

void expectSameAnswers(const std::vector<CalibratedAnswer>& a,
                       const std::vector<CalibratedAnswer>& b,
                       const std::string& where) {
  ASSERT_EQ(a.size(), b.size()) << where;
  for (std::size_t q = 0; q < a.size(); ++q) {
    SCOPED_TRACE(where + ", query " + std::to_string(q));
    EXPECT_EQ(a[q].kept, b[q].kept);
    EXPECT_EQ(a[q].leftOutFit, b[q].leftOutFit);
    EXPECT_EQ(a[q].leftOutLevel, b[q].leftOutLevel);
    EXPECT_EQ(a[q].crit95, b[q].crit95);
    EXPECT_EQ(a[q].crit90, b[q].crit90);
    EXPECT_EQ(a[q].limits.lower95, b[q].limits.lower95);
    EXPECT_EQ(a[q].limits.upper95, b[q].limits.upper95);
    EXPECT_EQ(a[q].limits.lower90, b[q].limits.lower90);
    EXPECT_EQ(a[q].limits.upper90, b[q].limits.upper90);
    EXPECT_EQ(a[q].failed, b[q].failed);
    EXPECT_EQ(a[q].answer.outcome, b[q].answer.outcome);
    EXPECT_EQ(a[q].answer.difference, b[q].answer.difference);
    EXPECT_EQ(a[q].answer.ci95.found, b[q].answer.ci95.found);
    EXPECT_EQ(a[q].answer.ci95.lower, b[q].answer.ci95.lower);
    EXPECT_EQ(a[q].answer.ci95.upper, b[q].answer.ci95.upper);
    EXPECT_EQ(a[q].answer.ci90.lower, b[q].answer.ci90.lower);
    EXPECT_EQ(a[q].answer.ci90.upper, b[q].answer.ci90.upper);
  }
}

TEST(CalibratedAnswers, TheSameForAnyNumberOfThreadsWithProgressOnTheCallingThread) {
  const TestStudy data = twoGroupStudy(90, 25.0, 11);
  BootstrapOptions bootstrap;
  bootstrap.replicates = 60;
  bootstrap.threads = 1;
  const Calibration alone = calibrate(data, kQueries, {"a", "b"}, bootstrap);
  for (std::size_t q = 0; q < kQueries.size(); ++q) {
    const CalibratedAnswer& answer = alone.answers[q];
    ASSERT_EQ(answer.answer.outcome, QueryOutcome::kAnswered);
    EXPECT_EQ(answer.kept + answer.leftOutFit + answer.leftOutLevel, 60);
    EXPECT_GE(answer.kept, kMinimumReplicatesKept);
    EXPECT_GE(answer.crit95, answer.crit90);
    EXPECT_GT(answer.crit90, 0.0);
    // The study's own test, inverted with each limit's calibrated
    // critical value.
    const AdjustedAnswer inverted = answerAdjusted(
        alone.study, kQueries[q].z.data(), kQueries[q].p, CurveForm::kExponential, answer.limits);
    EXPECT_EQ(answer.answer.ci95.lower, inverted.ci95.lower);
    EXPECT_EQ(answer.answer.ci95.upper, inverted.ci95.upper);
    EXPECT_EQ(answer.answer.ci90.lower, inverted.ci90.lower);
    EXPECT_EQ(answer.answer.ci90.upper, inverted.ci90.upper);
  }
  for (const int threads : {3, 8}) {
    bootstrap.threads = threads;
    const auto caller = std::this_thread::get_id();
    std::vector<int> told;
    bool elsewhere = false;
    bootstrap.progress = [&](int done, int total) {
      EXPECT_EQ(total, 60);
      elsewhere = elsewhere || std::this_thread::get_id() != caller;
      told.push_back(done);
    };
    const Calibration shared = calibrate(data, kQueries, {"a", "b"}, bootstrap);
    expectSameAnswers(alone.answers, shared.answers, std::to_string(threads) + " threads");
    EXPECT_FALSE(elsewhere);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), 60);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  }
  // Another seed draws other resamples.
  bootstrap.progress = {};
  bootstrap.seed = kDefaultBootstrapSeed + 1;
  const Calibration reseeded = calibrate(data, kQueries, {"a", "b"}, bootstrap);
  EXPECT_NE(reseeded.answers[0].crit95, alone.answers[0].crit95);
}

// Checks that B is A with the groups exchanged: counts and critical values
// the same, Q1 and Q2 exchanged, the difference and the limits negated;
// the percentile times and the difference to RELATIVE (0: exactly).
void expectMirrored(const std::vector<CalibratedAnswer>& one,
                    const std::vector<CalibratedAnswer>& other,
                    double relative) {
  ASSERT_EQ(one.size(), other.size());
  for (std::size_t q = 0; q < one.size(); ++q) {
    SCOPED_TRACE("query " + std::to_string(q));
    const CalibratedAnswer& a = one[q];
    const CalibratedAnswer& b = other[q];
    EXPECT_EQ(a.kept, b.kept);
    EXPECT_EQ(a.leftOutFit, b.leftOutFit);
    EXPECT_EQ(a.leftOutLevel, b.leftOutLevel);
    EXPECT_EQ(a.crit95, b.crit95);
    EXPECT_EQ(a.crit90, b.crit90);
    // The lower limit of one is the upper limit of the other.
    EXPECT_EQ(a.limits.lower95, b.limits.upper95);
    EXPECT_EQ(a.limits.upper95, b.limits.lower95);
    EXPECT_EQ(a.limits.lower90, b.limits.upper90);
    EXPECT_EQ(a.limits.upper90, b.limits.lower90);
    EXPECT_NEAR(a.answer.Q1, b.answer.Q2, relative * a.answer.Q1);
    EXPECT_NEAR(a.answer.Q2, b.answer.Q1, relative * a.answer.Q2);
    EXPECT_NEAR(a.answer.difference, -b.answer.difference, relative * a.answer.Q1);
    ASSERT_TRUE(a.answer.ci95.found && b.answer.ci95.found);
    EXPECT_EQ(a.answer.ci95.lower, -b.answer.ci95.upper);
    EXPECT_EQ(a.answer.ci95.upper, -b.answer.ci95.lower);
    EXPECT_EQ(a.answer.ci90.found, b.answer.ci90.found);
    EXPECT_EQ(a.answer.ci90.lower, -b.answer.ci90.upper);
    EXPECT_EQ(a.answer.ci90.upper, -b.answer.ci90.lower);
  }
}

TEST(CalibratedAnswers, SwappedGroupsGiveTheMirrorImage) {
  BootstrapOptions bootstrap;
  bootstrap.replicates = 50;
  bootstrap.threads = 3;
  // Without covariates the fits of the study and of its mirror image have
  // the same bits, and so has everything else: the answers mirror exactly.
  TestStudy data = twoGroupStudy(90, 25.0, 12);
  TestStudy plain = data;
  plain.X.clear();
  plain.NEF = 0;
  TestStudy swapped = plain;
  for (int& stratum : swapped.stratum) stratum = 3 - stratum;
  const std::vector<CalibrationQuery> levels = {{{}, 0.5}, {{}, 0.25}, {{}, 0.6}};
  std::vector<std::vector<CalibratedAnswer>> answers;
  for (const auto& [study, labels] :
       {std::pair{&plain, std::array<std::string, 2>{"control", "treated"}},
        std::pair{&swapped, std::array<std::string, 2>{"treated", "control"}}}) {
    const CoxData cox = study->data();
    const CoxFit fit = fitCox(cox, CoxOptions{});
    const AdjustedStudy adjusted = makeAdjustedStudy(cox, fit);
    answers.push_back(calibratedAnswers(
        cox, CoxOptions{}, adjusted, levels, CurveForm::kExponential, labels, bootstrap));
  }
  {
    SCOPED_TRACE("no covariates");
    expectMirrored(answers[0], answers[1], 0.0);
  }

  // With a covariate the study's two fits differ in their last bits (the
  // fit adds its sums up over the strata in the strata's order), and so do
  // the percentile times. The bootstrap's fits do not: the counts and the
  // critical values are the same, and the limits, which are differences of
  // event times, are mirrored exactly.
  swapped = data;
  for (int& stratum : swapped.stratum) stratum = 3 - stratum;
  const Calibration one = calibrate(data, kQueries, {"control", "treated"}, bootstrap);
  const Calibration other = calibrate(swapped, kQueries, {"treated", "control"}, bootstrap);
  SCOPED_TRACE("one covariate");
  expectMirrored(one.answers, other.answers, 1e-12);
}

TEST(CalibratedAnswers, ResamplesWithAGroupWithoutEventsAreLeftOutOfEveryQuery) {
  // Group 2 has 10 rows and one event: a resample misses it with
  // probability 0.9^10 = 0.35.
  // The event is the group's longest time, so that the group's curve still
  // falls to 1 - p wherever it is drawn.
  TestStudy data = twoGroupStudy(30, 1e9, 13);
  int longest = -1;
  for (int i = 0; i < data.N; ++i) {
    const auto row = static_cast<std::size_t>(i);
    if (data.stratum[row] != 2) continue;
    data.event[row] = 0;
    if (longest < 0 || data.time[row] > data.time[static_cast<std::size_t>(longest)]) longest = i;
  }
  data.event[static_cast<std::size_t>(longest)] = 1;
  const std::array<std::string, 2> labels = {"1", "2"};
  BootstrapOptions bootstrap;
  bootstrap.replicates = 100;
  bootstrap.seed = 5;
  const std::vector<CalibrationQuery> queries = {{{0.0}, 0.3}, {{0.5}, 0.4}};
  const Calibration made = calibrate(data, queries, labels, bootstrap);

  // The replicates without an event in a group, counted on the resamples.
  const GroupResampler resampler(data.data(), labels, bootstrap.seed);
  ResampleSpace space;
  int withoutEvent = 0;
  for (int b = 0; b < bootstrap.replicates; ++b) withoutEvent += resampler.draw(b, space) ? 0 : 1;
  EXPECT_NEAR(withoutEvent, 35, 15);
  for (const CalibratedAnswer& answer : made.answers) {
    ASSERT_EQ(answer.answer.outcome, QueryOutcome::kAnswered);
    EXPECT_EQ(answer.leftOutFit, withoutEvent);
    EXPECT_EQ(answer.kept + answer.leftOutFit + answer.leftOutLevel, bootstrap.replicates);
  }
}

TEST(CalibratedAnswers, ResamplesWhoseCurveStopsShortOfTheLevelAreLeftOutOfThatQuery) {
  // Censored at 12, the curves at x = -1 end not far below 0.5: a level
  // just above the higher of their last values is reached by the study but
  // missed by many resamples. The 10th percentile at x = 1 is reached by
  // every one.
  const TestStudy data = twoGroupStudy(150, 12.0, 14);
  const CoxFit fit = fitCox(data.data(), CoxOptions{});
  const AdjustedStudy study = makeAdjustedStudy(data.data(), fit);
  const double z[] = {-1.0};
  const double highest =
      std::max(adjustedCurve(study, 1, z, CurveForm::kExponential).survival.back(),
               adjustedCurve(study, 2, z, CurveForm::kExponential).survival.back());
  ASSERT_LT(highest, 0.8);
  const std::vector<CalibrationQuery> queries = {{{-1.0}, 1.0 - 1.01 * highest}, {{1.0}, 0.1}};
  BootstrapOptions bootstrap;
  bootstrap.replicates = 80;
  const Calibration made = calibrate(data, queries, {"x", "y"}, bootstrap);
  ASSERT_EQ(made.answers[0].answer.outcome, QueryOutcome::kAnswered);
  ASSERT_EQ(made.answers[1].answer.outcome, QueryOutcome::kAnswered);
  EXPECT_GT(made.answers[0].leftOutLevel, 15);
  EXPECT_EQ(made.answers[1].leftOutLevel, 0);
  EXPECT_EQ(made.answers[0].leftOutFit, made.answers[1].leftOutFit);
  for (const CalibratedAnswer& answer : made.answers) {
    EXPECT_EQ(answer.kept + answer.leftOutFit + answer.leftOutLevel, bootstrap.replicates);
  }
}

TEST(CalibratedAnswers, ARefusedQueryIsNotBootstrapped) {
  // At p = 0.99 neither curve falls to 0.01 within a censored follow-up.
  const TestStudy data = twoGroupStudy(60, 10.0, 15);
  BootstrapOptions bootstrap;
  bootstrap.replicates = 30;
  const std::vector<CalibrationQuery> queries = {{{0.0}, 0.99}, {{0.0}, 0.3}};
  const Calibration made = calibrate(data, queries, {"x", "y"}, bootstrap);
  const CalibratedAnswer& refused = made.answers[0];
  EXPECT_TRUE(refusedOutcome(refused.answer.outcome));
  EXPECT_EQ(refused.kept + refused.leftOutFit + refused.leftOutLevel, 0);
  EXPECT_FALSE(refused.failed);
  EXPECT_EQ(made.answers[1].kept + made.answers[1].leftOutFit + made.answers[1].leftOutLevel, 30);
}

TEST(CalibratedAnswers, FailedBelowTwentyReplicatesKept) {
  // A study whose resamples are all kept: 20 replicates calibrate, 19 fail.
  const TestStudy data = twoGroupStudy(120, 1e9, 16);
  BootstrapOptions bootstrap;
  for (const int replicates : {kMinimumReplicatesKept, kMinimumReplicatesKept - 1, 0}) {
    SCOPED_TRACE(::testing::Message() << replicates << " replicates");
    bootstrap.replicates = replicates;
    const Calibration made = calibrate(data, {kQueries[0]}, {"x", "y"}, bootstrap);
    const CalibratedAnswer& answer = made.answers[0];
    EXPECT_EQ(answer.kept, replicates);
    const bool failed = replicates < kMinimumReplicatesKept;
    EXPECT_EQ(answer.failed, failed);
    EXPECT_EQ(answer.answer.ci95.found, !failed);
    EXPECT_EQ(answer.answer.ci90.found, !failed);
    EXPECT_EQ(answer.crit95 > 0.0, !failed);
    // The percentiles and the point difference are given either way.
    EXPECT_GT(answer.answer.Q1, 0.0);
    EXPECT_EQ(answer.answer.difference, answer.answer.Q1 - answer.answer.Q2);
  }
}

TEST(CalibratedAnswers, TheGroupsNeedDifferentLabels) {
  const TestStudy data = twoGroupStudy(30, 20.0, 17);
  BootstrapOptions bootstrap;
  bootstrap.replicates = 5;
  EXPECT_THROW(calibrate(data, kQueries, {"same", "same"}, bootstrap), std::invalid_argument);
}

// Each limit's critical value is the (1 + level) / 2 quantile of its own
// one-sided statistic: 0.975 and 0.95 of 40 values are the 39th and the
// 38th; +infinity once more than that share is infinite.
TEST(BalancedCriticalValues, EachLimitTheQuantileOfItsOwnStatistic) {
  EXPECT_EQ(oneSidedLevel(kIntervalLevel95), 0.975);
  EXPECT_EQ(oneSidedLevel(kIntervalLevel90), 0.95);
  std::vector<double> below(40);
  std::vector<double> above(40);
  for (int b = 0; b < 40; ++b) {
    below[static_cast<std::size_t>(b)] = (b * 17) % 40 + 1;          // 1 .. 40
    above[static_cast<std::size_t>(b)] = 0.1 * ((b * 23) % 40 + 1);  // 0.1 .. 4
  }
  const LimitCriticalValues made = balancedCriticalValues(below, above);
  EXPECT_EQ(made.lower95, 39.0);
  EXPECT_EQ(made.lower90, 38.0);
  EXPECT_DOUBLE_EQ(made.upper95, 3.9);
  EXPECT_DOUBLE_EQ(made.upper90, 3.8);
  // Two of 40 infinite (5 %): the 0.975 quantile is infinite, the 0.95 one
  // the largest finite value.
  below[3] = kInf;
  below[7] = kInf;
  const LimitCriticalValues withInfinity = balancedCriticalValues(below, above);
  EXPECT_EQ(withInfinity.lower95, kInf);
  EXPECT_EQ(withInfinity.lower90, 40.0);
}

// A level with an infinite critical value is not sought: no interval at
// that level instead of the whole range of differences; the other level
// keeps its own.
TEST(SoughtCriticalValues, AnInfiniteCriticalValueWithholdsItsLevel) {
  const LimitCriticalValues finite{3.0, 2.0, 2.5, 1.5};
  const LimitCriticalValues same = soughtCriticalValues(finite);
  EXPECT_EQ(same.lower95, 3.0);
  EXPECT_EQ(same.upper90, 1.5);
  const LimitCriticalValues sought = soughtCriticalValues({3.0, kInf, 2.5, 1.5});
  EXPECT_TRUE(std::isnan(sought.lower95) && std::isnan(sought.upper95));
  EXPECT_EQ(sought.lower90, 2.5);
  EXPECT_EQ(sought.upper90, 1.5);
  const TestStudy data = twoGroupStudy(90, 25.0, 11);
  const CoxFit fit = fitCox(data.data(), CoxOptions{});
  const AdjustedStudy study = makeAdjustedStudy(data.data(), fit);
  const double z[] = {0.0};
  const AdjustedAnswer everything = answerAdjusted(
      study, z, 0.5, CurveForm::kExponential, LimitCriticalValues{3.0, kInf, 2.5, 1.5});
  const AdjustedAnswer withheld = answerAdjusted(study, z, 0.5, CurveForm::kExponential, sought);
  ASSERT_TRUE(everything.ci95.found);  // the whole range above on that side
  EXPECT_FALSE(withheld.ci95.found);
  ASSERT_TRUE(withheld.ci90.found);
  EXPECT_EQ(withheld.ci90.lower, everything.ci90.lower);
  EXPECT_EQ(withheld.ci90.upper, everything.ci90.upper);
  EXPECT_EQ(withheld.outcome, QueryOutcome::kAnswered);
}

// Coarse times and a small group: critical values above the chi-squared
// points, and the answers say which levels reach beyond the test's
// interval, exactly when they do.
TEST(CalibratedAnswers, SayWhenTheirIntervalReachesBeyondTheTests) {
  TestStudy data = twoGroupStudy(45, 30.0, 21);
  for (double& t : data.time) t = 4.0 * std::ceil(t / 4.0);
  BootstrapOptions bootstrap;
  bootstrap.replicates = 200;
  bootstrap.threads = 2;
  const std::vector<CalibrationQuery> queries = {
      {{0.0}, 0.2}, {{0.0}, 0.3}, {{0.0}, 0.5}, {{1.0}, 0.4}, {{-1.0}, 0.25}};
  const Calibration made = calibrate(data, queries, {"a", "b"}, bootstrap);
  const CriticalValues test = testCriticalValues();
  int wider = 0;
  for (std::size_t q = 0; q < queries.size(); ++q) {
    SCOPED_TRACE("query " + std::to_string(q));
    const CalibratedAnswer& answer = made.answers[q];
    if (answer.failed || answer.kept == 0) continue;
    const AdjustedAnswer chi = answerAdjusted(made.study,
                                              queries[q].z.data(),
                                              queries[q].p,
                                              CurveForm::kExponential,
                                              test.crit95,
                                              test.crit90);
    const auto beyond = [](const AdjustedInterval& a, const AdjustedInterval& b) {
      return a.found && (!b.found || a.lower < b.lower || a.upper > b.upper);
    };
    EXPECT_EQ(answer.widerThanTest95, beyond(answer.answer.ci95, chi.ci95));
    EXPECT_EQ(answer.widerThanTest90, beyond(answer.answer.ci90, chi.ci90));
    if (answer.widerThanTest95 || answer.widerThanTest90) ++wider;
    EXPECT_EQ(answer.infinite95,
              std::isinf(answer.limits.lower95) || std::isinf(answer.limits.upper95));
  }
  EXPECT_GT(wider, 0);
}

}  // namespace
}  // namespace pctdiff

namespace pctdiff {
namespace {

TEST(CommonCriticalValue, TheQuantileOfTheLargestStatisticsOrTheLargestOwnValue) {
  const std::vector<double> largest = {3, 1, 4, 1.5, 9, 2.6, 5, 3.5, 8, 7};
  const struct {
    std::vector<double> own;
    double level;
    double expected;
  } cases[] = {
      {{2.0, 8.5}, 0.95, 9},    // the quantile, above every own value
      {{2.0, 8.5}, 0.90, 8.5},  // an own value above the quantile 8
      {{kInf}, 0.5, kInf},
      {{}, 0.5, 3.5},
  };
  for (const auto& c : cases) {
    std::vector<double> values = largest;
    EXPECT_EQ(commonCriticalValue(values, c.own, c.level), c.expected) << c.level;
  }
}

// A band over the levels of two covariate profiles (bands 0 and 1) and a
// query outside any band.
TEST(SimultaneousBand, EachBandHoldsItsMembersPointwiseIntervalsAndLeavesThemUnchanged) {
  const TestStudy data = twoGroupStudy(120, 30.0, 17);
  std::vector<CalibrationQuery> queries;
  for (const double p : {0.2, 0.35, 0.5, 0.65}) {
    queries.emplace_back(std::vector<double>{0.0}, p);
    queries.back().band = 0;
  }
  for (const double p : {0.3, 0.5}) {
    queries.emplace_back(std::vector<double>{1.0}, p);
    queries.back().band = 1;
  }
  queries.emplace_back(std::vector<double>{0.5}, 0.4);
  BootstrapOptions bootstrap;
  bootstrap.replicates = 100;
  bootstrap.threads = 2;
  const CoxFit fit = fitCox(data.data(), CoxOptions{});
  const AdjustedStudy study = makeAdjustedStudy(data.data(), fit);
  const CalibratedRun run = calibratedRun(
      data.data(), CoxOptions{}, study, queries, CurveForm::kExponential, {"a", "b"}, bootstrap);
  const std::vector<CalibratedAnswer> pointwise = calibratedAnswers(
      data.data(), CoxOptions{}, study, queries, CurveForm::kExponential, {"a", "b"}, bootstrap);
  expectSameAnswers(pointwise, run.answers, "with bands");
  ASSERT_EQ(run.bands.size(), 2u);
  EXPECT_EQ(run.bands[0].members, 4);
  EXPECT_EQ(run.bands[1].members, 2);
  for (std::size_t q = 0; q < queries.size(); ++q) {
    SCOPED_TRACE("query " + std::to_string(q));
    const CalibratedAnswer& answer = run.answers[q];
    if (queries[q].band == CalibrationQuery::kNoBand) {
      EXPECT_FALSE(answer.simultaneous);
      continue;
    }
    const BandCalibration& band = run.bands[static_cast<std::size_t>(queries[q].band)];
    ASSERT_FALSE(band.failed);
    EXPECT_GE(band.kept, kMinimumReplicatesKept);
    EXPECT_LE(band.kept, answer.kept);
    EXPECT_GE(band.crit95, answer.crit95);
    EXPECT_GE(band.crit90, answer.crit90);
    ASSERT_TRUE(answer.simultaneous);
    const AdjustedAnswer& joint = *answer.simultaneous;
    EXPECT_EQ(joint.difference, answer.answer.difference);
    // The test inverted with the common critical values, widened where
    // needed to hold the pointwise interval (whose limits have their own
    // critical values).
    const AdjustedAnswer inverted = answerAdjusted(study,
                                                   queries[q].z.data(),
                                                   queries[q].p,
                                                   CurveForm::kExponential,
                                                   band.crit95,
                                                   band.crit90);
    EXPECT_EQ(joint.ci95.lower, std::min(inverted.ci95.lower, answer.answer.ci95.lower));
    EXPECT_EQ(joint.ci95.upper, std::max(inverted.ci95.upper, answer.answer.ci95.upper));
    EXPECT_EQ(joint.ci90.lower, std::min(inverted.ci90.lower, answer.answer.ci90.lower));
    EXPECT_EQ(joint.ci90.upper, std::max(inverted.ci90.upper, answer.answer.ci90.upper));
    for (const auto& [own, wide] :
         {std::pair{answer.answer.ci95, joint.ci95}, std::pair{answer.answer.ci90, joint.ci90}}) {
      ASSERT_TRUE(own.found);
      ASSERT_TRUE(wide.found);
      EXPECT_LE(wide.lower, own.lower);
      EXPECT_GE(wide.upper, own.upper);
    }
  }
  // Over four levels the common critical value exceeds the largest own one.
  double largestOwn = 0.0;
  for (std::size_t q = 0; q < 4; ++q) largestOwn = std::max(largestOwn, run.answers[q].crit95);
  EXPECT_GT(run.bands[0].crit95, largestOwn);
}

TEST(SimultaneousBand, ABandWithTooFewReplicatesFails) {
  const TestStudy data = twoGroupStudy(90, 25.0, 11);
  std::vector<CalibrationQuery> queries = {{{0.0}, 0.3}, {{0.0}, 0.5}};
  for (CalibrationQuery& query : queries) query.band = 0;
  BootstrapOptions bootstrap;
  bootstrap.replicates = 10;
  const CoxFit fit = fitCox(data.data(), CoxOptions{});
  const AdjustedStudy study = makeAdjustedStudy(data.data(), fit);
  const CalibratedRun run = calibratedRun(
      data.data(), CoxOptions{}, study, queries, CurveForm::kExponential, {"a", "b"}, bootstrap);
  ASSERT_EQ(run.bands.size(), 1u);
  EXPECT_TRUE(run.bands[0].failed);
  EXPECT_EQ(run.bands[0].members, 2);
  for (const CalibratedAnswer& answer : run.answers) EXPECT_FALSE(answer.simultaneous);
}

}  // namespace
}  // namespace pctdiff
