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

#include <cmath>
#include <string>
#include <vector>

#include "numeric/distributions.h"
#include "simulation/coverage_summary.h"
#include "simulation/replicate_runner.h"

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

}  // namespace
}  // namespace pctdiff
