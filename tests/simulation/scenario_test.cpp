#include "simulation/scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <vector>

#include "analysis/data_file.h"
#include "diagnostics/console.h"
#include "numeric/column_major.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using Kind = SimulatedCovariate::Kind;

TEST(TruePercentile, TheModelsSurvivalFallsToOneMinusPThere) {
  const std::vector<SimulatedCovariate> covariates = {{Kind::kNormal, 1.0, 0.5},
                                                      {Kind::kBernoulli, 0.5, -0.6}};
  struct Case {
    WeibullBaseline baseline;
    std::vector<float> z;
    float p;
  };
  const Case cases[] = {{{40.0, 1.5}, {0.0f, 0.0f}, 0.5f},
                        {{28.0, 1.2}, {1.5f, 1.0f}, 0.25f},
                        {{3.7, 0.8}, {-2.0f, 0.0f}, 0.9f}};
  for (const Case& c : cases) {
    const double t = truePercentile(c.baseline, covariates, c.z, c.p);
    const double risk = std::exp(0.5 * c.z[0] - 0.6 * c.z[1]);
    const double survival = std::exp(-risk * std::pow(t / c.baseline.scale, c.baseline.shape));
    EXPECT_NEAR(survival, 1.0 - c.p, 1e-12) << "p = " << c.p;
  }
  // The median of a plain exponential with scale 10 is 10 log 2.
  EXPECT_NEAR(truePercentile({10.0, 1.0}, {}, {}, 0.5f), 10.0 * std::log(2.0), 1e-12);
}

TEST(CoverageScenarios, TheStudysDesignWithPlainNames) {
  const std::vector<Scenario>& scenarios = coverageScenarios();
  std::set<std::string> names;
  std::set<int> sizes;
  std::set<float> levels;
  bool sameBaseline = false;
  for (const Scenario& scenario : scenarios) {
    names.insert(scenario.name);
    sizes.insert(scenario.nobs1);
    EXPECT_EQ(findScenario(scenario.name), &scenario);
    EXPECT_EQ(scenario.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"),
              std::string::npos);
    bool continuous = false, binary = false;
    for (const SimulatedCovariate& covariate : scenario.covariates) {
      (covariate.kind == Kind::kBernoulli ? binary : continuous) = true;
    }
    EXPECT_TRUE(continuous && binary) << scenario.name;
    bool atZero = false, away = false;
    for (const SimulatedQuery& query : scenario.queries) {
      ASSERT_EQ(query.z.size(), scenario.covariates.size()) << scenario.name << " " << query.label;
      EXPECT_EQ(query.label.find_first_of(",\"\n"), std::string::npos);
      levels.insert(query.p);
      const bool zero = std::all_of(query.z.begin(), query.z.end(), [](float v) { return v == 0; });
      (zero ? atZero : away) = true;
      if (trueDifference(scenario, query) == 0.0) sameBaseline = true;
    }
    EXPECT_TRUE(atZero && away) << scenario.name;
  }
  EXPECT_EQ(names.size(), scenarios.size());
  EXPECT_EQ(sizes, (std::set<int>{50, 100, 200, 400}));
  EXPECT_EQ(levels, (std::set<float>{0.25f, 0.5f}));
  EXPECT_TRUE(sameBaseline);
  EXPECT_EQ(findScenario("no-such-scenario"), nullptr);
}

// Simulates REPLICATES replicates of SCENARIO and returns the share of
// censored observations.
double censoredShare(const Scenario& scenario, int replicates) {
  std::vector<float> data;
  long long censored = 0;
  for (int r = 0; r < replicates; ++r) censored += simulateStudyData(scenario, r, data);
  return static_cast<double>(censored) / (replicates * (scenario.nobs1 + scenario.nobs2));
}

TEST(SimulateStudyData, DataFileLayoutAndTheAdvertisedCensoring) {
  const Scenario& scenario = *findScenario("n100");
  std::vector<float> data;
  const int censored = simulateStudyData(scenario, 3, data);
  const int nrow = scenario.nobs1 + scenario.nobs2;
  ASSERT_EQ(data.size(), static_cast<std::size_t>(nrow) * 6u);
  ColMajor<const float> matrix(data.data(), nrow);
  int counted = 0;
  for (int i = 1; i <= nrow; ++i) {
    EXPECT_GT(matrix(i, 1), 0.0f);
    EXPECT_LE(matrix(i, 1), scenario.censoringLimit);
    EXPECT_TRUE(matrix(i, 2) == 0.0f || matrix(i, 2) == 1.0f);
    if (matrix(i, 2) == 0.0f) ++counted;
    EXPECT_EQ(matrix(i, 3), i <= scenario.nobs1 ? 1.0f : 2.0f);
    EXPECT_TRUE(matrix(i, 5) == 0.0f || matrix(i, 5) == 1.0f);  // the binary covariate
  }
  EXPECT_EQ(censored, counted);

  // The same replicate gives the same data; another replicate other data.
  std::vector<float> again;
  simulateStudyData(scenario, 3, again);
  EXPECT_EQ(again, data);
  simulateStudyData(scenario, 4, again);
  EXPECT_NE(again, data);

  // About 25 % and about 50 % censored (1e4 observations each).
  EXPECT_NEAR(censoredShare(*findScenario("n100"), 50), 0.25, 0.02);
  EXPECT_NEAR(censoredShare(*findScenario("heavy-censoring"), 50), 0.50, 0.02);
}

TEST(SimulateStudyData, EventTimesFollowTheGroupBaselines) {
  // Without covariate effects and without censoring, the share of each
  // group's times below its true percentile is p.
  Scenario scenario = *findScenario("n400");
  for (SimulatedCovariate& covariate : scenario.covariates) covariate.coefficient = 0.0;
  scenario.censoringLimit = 1e30;
  std::vector<float> data;
  const float p = 0.3f;
  const double t1 = truePercentile(scenario.group1, scenario.covariates, {0, 0, 0}, p);
  const double t2 = truePercentile(scenario.group2, scenario.covariates, {0, 0, 0}, p);
  int below1 = 0, below2 = 0;
  const int replicates = 10;
  for (int r = 0; r < replicates; ++r) {
    EXPECT_EQ(simulateStudyData(scenario, r, data), 0);
    ColMajor<const float> matrix(data.data(), 800);
    for (int i = 1; i <= 400; ++i) below1 += matrix(i, 1) < t1;
    for (int i = 401; i <= 800; ++i) below2 += matrix(i, 1) < t2;
  }
  // 4000 observations per group: the share has a standard deviation of 0.007.
  EXPECT_NEAR(below1 / 4000.0, p, 0.025);
  EXPECT_NEAR(below2 / 4000.0, p, 0.025);
}

TEST(SimulateStudyData, TheFitRecoversTheCommonCoefficients) {
  // 1000 observations per group: the estimates lie within about 0.05 of
  // the coefficients of the model that made the data; a sign slip or a
  // covariate left out of the event times would miss by ten times that.
  Scenario scenario = *findScenario("n400");
  scenario.nobs1 = 1000;
  scenario.nobs2 = 1000;
  std::vector<float> data;
  simulateStudyData(scenario, 0, data);
  testing::ConsoleCapture console;
  Study study;
  buildStudy(1000, 1000, 3, data.data(), study);
  FitOptions options;
  options.printLevel = 0;
  fitStudy(study, options);
  ASSERT_EQ(study.beta.size(), 3u);
  ColMajor<const float> covariance(study.cov.data(), 3);
  Vec1<const float> beta(study.beta.data());
  for (int k = 1; k <= 3; ++k) {
    const double standardError = std::sqrt(covariance(k, k));
    EXPECT_LT(standardError, 0.06);
    EXPECT_NEAR(beta(k),
                scenario.covariates[static_cast<std::size_t>(k - 1)].coefficient,
                3.5 * standardError)
        << "coefficient " << k;
  }
}

}  // namespace
}  // namespace pctdiff
