// A quick run of the coverage study on the double engine: a few hundred
// replicates of two of its scenarios with the default intervals, and a
// smaller calibrated cell, with their fixed seeds, so the figures are the
// same at every run. Each query's coverage must lie in a band around what
// the full run measures, and the 95 % interval's width must agree with
// the spread of the point difference. A wrong variance, a wrong critical
// value or a sign slip in the cross-group covariance moves these far out
// of their bands; so does a calibration that takes its quantile at the
// wrong level or resamples without regard to the groups.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "engine/null_tests.h"
#include "numeric/distributions.h"
#include "simulation/coverage_summary.h"
#include "simulation/joint_coverage.h"
#include "simulation/replicate_runner.h"
#include "simulation/scenario.h"

#ifndef PCTDIFF_QUICK_COVERAGE_REPLICATES
#define PCTDIFF_QUICK_COVERAGE_REPLICATES 400
#endif

namespace pctdiff {
namespace {

constexpr std::int64_t kReplicates = PCTDIFF_QUICK_COVERAGE_REPLICATES;
constexpr int kThreads = 4;

struct Band {
  double low;
  double high;
};

::testing::AssertionResult inBand(double value, const Band& band) {
  if (value >= band.low && value <= band.high) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << value << " is outside [" << band.low << ", " << band.high << "]";
}

// Every value accepted at 90 % is accepted at 95 %: the 90 % interval
// lies within the 95 % one.
void expectNested(const std::vector<ReplicateResult>& results) {
  for (std::size_t r = 0; r < results.size(); ++r) {
    for (const MethodResult& method : results[r].methods) {
      for (const SimulatedAnswer& answer : method.answers) {
        if (!answer.ci90.found) continue;
        ASSERT_TRUE(answer.ci95.found) << "replicate " << r;
        ASSERT_LE(answer.ci95.lower, answer.ci90.lower) << "replicate " << r;
        ASSERT_GE(answer.ci95.upper, answer.ci90.upper) << "replicate " << r;
      }
    }
  }
}

// Every answer with an interval has a p-value of no difference, and it
// rejects at 5 % (10 %) wherever 0 lies beyond a closed limit of the 95 %
// (90 %) interval; the calibrated test, which has no gaps, rejects nowhere
// else (the default one may also reject within a gap of its accepted set).
void expectPValuesMatchIntervals(const std::vector<ReplicateResult>& results, bool calibrated) {
  std::int64_t rejected = 0;
  std::int64_t accepted = 0;
  for (std::size_t r = 0; r < results.size(); ++r) {
    for (const SimulatedAnswer& answer : results[r].methods[0].answers) {
      if (!answer.ci95.found) continue;
      ASSERT_TRUE(answer.pValue.has_value()) << "replicate " << r;
      for (const auto& [ci, open, level] :
           {std::tuple{answer.ci95, answer.open95, kRejectionLevel95},
            std::tuple{answer.ci90, answer.open90, kRejectionLevel90}}) {
        if (!ci.found || open.lower || open.upper) continue;
        const bool outside = 0.0 < ci.lower || 0.0 > ci.upper;
        const bool rejects = rejectsAt(*answer.pValue, level, calibrated);
        if (outside || calibrated) {
          ASSERT_EQ(rejects, outside) << "replicate " << r << " p " << *answer.pValue;
        }
        ++(rejects ? rejected : accepted);
      }
    }
  }
  // Both kinds occur, so both directions were checked.
  EXPECT_GT(rejected, 0);
  EXPECT_GT(accepted, 0);
}

// The default intervals: coverage bands of the two levels, and the mean
// 95 % width over 2 sqrt(crit95) times the root mean squared error of the
// point difference (the width of a normal interval with the estimator's
// actual spread).
constexpr Band kBand95{0.93, 0.995};
constexpr Band kBand90{0.87, 0.98};
constexpr Band kWidthRatio{0.95, 1.6};

class QuickCoverage : public ::testing::TestWithParam<const char*> {};

TEST_P(QuickCoverage, CoverageAndWidthsInTheirBands) {
  const Scenario& scenario = *findScenario(GetParam());
  const std::vector<AnalysisMethod> methods = {{}};
  const std::vector<ReplicateResult> results =
      runReplicates(scenario, kReplicates, methods, kThreads);
  expectNested(results);
  expectPValuesMatchIntervals(results, false);
  const double normal95 = std::sqrt(chiSquaredQuantile(0.95, 1.0));
  for (const QuerySummary& s : summarizeReplicates(scenario, methods, results)) {
    SCOPED_TRACE(s.scenario + " " + s.query);
    EXPECT_EQ(s.fitted, kReplicates);
    EXPECT_LE(s.refusedShare, 0.01);
    EXPECT_EQ(s.no95Share, 0.0);
    EXPECT_TRUE(inBand(s.level95.coverage, kBand95)) << "95 % coverage";
    EXPECT_TRUE(inBand(s.level90.coverage, kBand90)) << "90 % coverage";
    EXPECT_TRUE(inBand(s.level95.meanWidth / (2.0 * normal95 * s.rmse), kWidthRatio))
        << "95 % width " << s.level95.meanWidth << ", root mean squared error " << s.rmse;
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios,
                         QuickCoverage,
                         ::testing::Values("n50", "heavy-censoring"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// The calibrated intervals on 50 per group with a small bootstrap, in
// half as many replicates as the default intervals: the coverage of each
// level over the four queries together (800 intervals, a standard error
// of 0.8 points at 95 %; 400 in the sanitizer build) must lie near the
// level, and each query's 95 % width near that of a normal interval with
// the estimator's actual spread (the run measures 1.00 to 1.09 of it, the
// default interval 1.25 to 1.49). The run covers 94.8 % and 90.1 % (95.0
// and 89.0 % at half the count); the default interval 98 % and 96 %. A
// quantile taken at 0.90 for the 95 % interval covers 90.1 % (89.0 %),
// one at 0.95 for the 90 % interval 94.8 % (95.0 %); drawing each group's
// rows from all the study's rows calibrates against resamples without the
// groups' difference: 98.0 % and 96.1 % (97.5 and 96.0 %), with widths
// 1.8 times the normal one.
constexpr std::int64_t kCalibratedReplicates = kReplicates / 2;

// The same replicates' simultaneous bands over the two levels of each
// profile: every band interval holds its pointwise one, and the share of
// the replicates whose band covers both truths at once, over the two
// profiles together (400 replicates; 200 in the sanitizer build), lies near
// 95 % (this run 96.3 %; the pointwise intervals cover both at once in
// 90.8 %).
constexpr Band kJointBand95{0.925, 0.985};

void expectJointCoverage(const Scenario& scenario,
                         const std::vector<AnalysisMethod>& methods,
                         const std::vector<ReplicateResult>& results) {
  for (const ReplicateResult& replicate : results) {
    for (const SimulatedAnswer& answer : replicate.methods[0].answers) {
      if (!answer.banded) continue;
      ASSERT_TRUE(answer.simultaneous95.found);
      ASSERT_LE(answer.simultaneous95.lower, answer.ci95.lower);
      ASSERT_GE(answer.simultaneous95.upper, answer.ci95.upper);
      ASSERT_GE(answer.commonCrit95, answer.crit95);
      ASSERT_GE(answer.commonCrit90, answer.crit90);
    }
  }
  // The largest statistic over two levels has a higher quantile than
  // either level's own, unless the two are the same in nearly every
  // replicate: the common critical value is above both levels' own in most
  // replicates (this run 318 of 400; with a bootstrap of 60 the quantiles
  // are often the same replicate's). A band whose common value is only the
  // larger of the levels' own is above them in none.
  const std::vector<int> profiles = queryProfiles(scenario);
  std::int64_t bandsMade = 0;
  std::int64_t above = 0;
  for (const ReplicateResult& replicate : results) {
    const std::vector<SimulatedAnswer>& answers = replicate.methods[0].answers;
    for (int profile = 0; profile < 2; ++profile) {
      double own = 0.0;
      double common = 0.0;
      bool banded = true;
      for (std::size_t q = 0; q < answers.size(); ++q) {
        if (profiles[q] != profile) continue;
        banded = banded && answers[q].banded;
        own = std::max(own, answers[q].crit95);
        common = answers[q].commonCrit95;
      }
      if (!banded) continue;
      ++bandsMade;
      above += common > own ? 1 : 0;
    }
  }
  EXPECT_GT(static_cast<double>(above), 0.6 * static_cast<double>(bandsMade))
      << above << " of " << bandsMade;
  const std::vector<JointSummary> joint = summarizeJointCoverage(scenario, methods, results);
  ASSERT_EQ(joint.size(), 2u);
  std::int64_t bands = 0;
  double covered = 0.0;
  for (const JointSummary& s : joint) {
    SCOPED_TRACE(s.profile);
    EXPECT_EQ(s.levels.size(), 2u);
    EXPECT_EQ(s.bands95, kCalibratedReplicates);
    bands += s.bands95;
    covered += s.joint95 * static_cast<double>(s.bands95);
  }
  EXPECT_TRUE(inBand(covered / static_cast<double>(bands), kJointBand95)) << "joint 95 %";
}

constexpr int kBootstrap = 60;
constexpr Band kCalibratedBand95{0.925, 0.975};
constexpr Band kCalibratedBand90{0.855, 0.935};
constexpr Band kCalibratedWidthRatio{0.85, 1.3};

TEST(QuickCoverage, CalibratedIntervalsCoverAtTheirLevels) {
  const Scenario& scenario = *findScenario("n50");
  const std::vector<AnalysisMethod> methods = {
      {SimulationEngine::kDouble, SimulationInterval::kCalibrated, kBootstrap}};
  const std::vector<ReplicateResult> results =
      runReplicates(scenario, kCalibratedReplicates, methods, kThreads);
  expectNested(results);
  expectPValuesMatchIntervals(results, true);
  const double normal95 = std::sqrt(chiSquaredQuantile(0.95, 1.0));
  std::int64_t intervals95 = 0, intervals90 = 0;
  double covered95 = 0.0, covered90 = 0.0;
  for (const QuerySummary& s : summarizeReplicates(scenario, methods, results)) {
    SCOPED_TRACE(s.query);
    EXPECT_EQ(s.bootstrapFailedShare, 0.0);
    EXPECT_LT(s.leftOutShare, 0.01);
    EXPECT_TRUE(inBand(s.level95.meanWidth / (2.0 * normal95 * s.rmse), kCalibratedWidthRatio))
        << "95 % width " << s.level95.meanWidth << ", root mean squared error " << s.rmse;
    intervals95 += s.level95.intervals;
    intervals90 += s.level90.intervals;
    covered95 += s.level95.coverage * static_cast<double>(s.level95.intervals);
    covered90 += s.level90.coverage * static_cast<double>(s.level90.intervals);
  }
  EXPECT_EQ(intervals95, 4 * kCalibratedReplicates);
  EXPECT_TRUE(inBand(covered95 / static_cast<double>(intervals95), kCalibratedBand95)) << "95 %";
  EXPECT_TRUE(inBand(covered90 / static_cast<double>(intervals90), kCalibratedBand90)) << "90 %";
  expectJointCoverage(scenario, methods, results);
}

// The marginal scenario of 100 per group through runAnalysis: each
// survival and restricted-mean difference's Wald interval covers near 95 %
// (the full run of 2000 replicates: 94.4 % to 94.9 %; this run 93.5 % to
// 95.0 %, 93.0 % to 95.0 % at half the count), and its width is that of a
// normal interval with the estimator's actual spread, so the standard
// error is right (the full run: 0.97 to 0.98 of it; this run 0.92 to 1.00,
// 0.93 to 0.97 at half the count); a standard error that left out a fifth
// of the variance gives 0.82 to 0.89 here. The default percentile
// intervals cover at least their level, as the conditional ones do.
constexpr Band kWaldBand95{0.925, 0.975};
constexpr Band kWaldWidthRatio{0.9, 1.15};

TEST(QuickCoverage, MarginalWaldIntervalsCoverAndTheirStandardErrorsFit) {
  const Scenario& scenario = *findScenario("marginal-n100");
  const std::vector<AnalysisMethod> methods = {{}};
  const std::vector<ReplicateResult> results =
      runReplicates(scenario, kReplicates, methods, kThreads);
  expectNested(results);
  expectPValuesMatchIntervals(results, false);
  const double normal95 = std::sqrt(chiSquaredQuantile(0.95, 1.0));
  int wald = 0;
  for (const QuerySummary& s : summarizeReplicates(scenario, methods, results)) {
    SCOPED_TRACE(s.query);
    EXPECT_EQ(s.fitted, kReplicates);
    EXPECT_EQ(s.refusedShare, 0.0);
    EXPECT_EQ(s.no95Share, 0.0);
    if (s.quantity == QueryQuantity::kPercentile) {
      EXPECT_TRUE(inBand(s.level95.coverage, kBand95)) << "95 % coverage";
      EXPECT_TRUE(inBand(s.level90.coverage, kBand90)) << "90 % coverage";
      continue;
    }
    ++wald;
    EXPECT_TRUE(inBand(s.level95.coverage, kWaldBand95)) << "95 % coverage";
    EXPECT_TRUE(inBand(s.level95.meanWidth / (2.0 * normal95 * s.rmse), kWaldWidthRatio))
        << "95 % width " << s.level95.meanWidth << ", root mean squared error " << s.rmse;
    // The restricted means have 90 % intervals too, the survival none.
    EXPECT_EQ(s.level90.intervals,
              s.quantity == QueryQuantity::kRestrictedMean ? s.level95.intervals : 0);
  }
  EXPECT_EQ(wald, 4);
}

// The calibrated intervals of the marginal percentiles on 50 per group
// with a small bootstrap, in a quarter of the replicates: the coverage of
// the two queries together (200 intervals; 100 in the sanitizer build)
// lies near 95 % (this run 93.5 %, 95.0 % at half the count; the default
// interval 99.5 % and 100 %), and each query's width near the normal one
// (1.01 and 1.11 of it; the default interval 1.25 and 1.32).
constexpr std::int64_t kMarginalCalibratedReplicates = kReplicates / 4;
constexpr Band kMarginalCalibratedBand95{0.9, 0.99};

TEST(QuickCoverage, CalibratedMarginalIntervalsCoverNearTheirLevel) {
  const Scenario& scenario = *findScenario("marginal-n50");
  const std::vector<AnalysisMethod> methods = {
      {SimulationEngine::kDouble, SimulationInterval::kCalibrated, kBootstrap}};
  const std::vector<ReplicateResult> results =
      runReplicates(scenario, kMarginalCalibratedReplicates, methods, kThreads);
  expectNested(results);
  const double normal95 = std::sqrt(chiSquaredQuantile(0.95, 1.0));
  std::int64_t intervals95 = 0;
  double covered95 = 0.0;
  for (const QuerySummary& s : summarizeReplicates(scenario, methods, results)) {
    SCOPED_TRACE(s.query);
    EXPECT_EQ(s.quantity, QueryQuantity::kPercentile);
    EXPECT_EQ(s.bootstrapFailedShare, 0.0);
    EXPECT_TRUE(inBand(s.level95.meanWidth / (2.0 * normal95 * s.rmse), kCalibratedWidthRatio))
        << "95 % width " << s.level95.meanWidth << ", root mean squared error " << s.rmse;
    intervals95 += s.level95.intervals;
    covered95 += s.level95.coverage * static_cast<double>(s.level95.intervals);
  }
  EXPECT_EQ(intervals95, 2 * kMarginalCalibratedReplicates);
  EXPECT_TRUE(inBand(covered95 / static_cast<double>(intervals95), kMarginalCalibratedBand95));
}

}  // namespace
}  // namespace pctdiff
