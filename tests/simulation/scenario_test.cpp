#include "simulation/scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/cox_model.h"
#include "numeric/column_major.h"
#include "simulation/marginal_truth.h"

namespace pctdiff {
namespace {

using Kind = SimulatedCovariate::Kind;

TEST(TruePercentile, TheModelsSurvivalFallsToOneMinusPThere) {
  const std::vector<SimulatedCovariate> covariates = {{Kind::kNormal, 1.0, 0.5},
                                                      {Kind::kBernoulli, 0.5, -0.6}};
  struct Case {
    GroupBaseline baseline;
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
  int farScenarios = 0;
  for (const Scenario& scenario : scenarios) {
    names.insert(scenario.name);
    EXPECT_EQ(findScenario(scenario.name), &scenario);
    EXPECT_EQ(scenario.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"),
              std::string::npos);
    if (scenario.estimand == Estimand::kMarginal || scenario.modelFamily) continue;
    sizes.insert(scenario.nobs1);
    bool continuous = false, binary = false;
    for (const SimulatedCovariate& covariate : scenario.covariates) {
      (covariate.kind == Kind::kBernoulli ? binary : continuous) = true;
    }
    EXPECT_TRUE(continuous && binary) << scenario.name;
    bool atCentre = false, away = false;
    for (const SimulatedQuery& query : scenario.queries) {
      ASSERT_EQ(query.z.size(), scenario.covariates.size()) << scenario.name << " " << query.label;
      EXPECT_EQ(query.quantity, QueryQuantity::kPercentile);
      EXPECT_EQ(query.label.find_first_of(",\"\n"), std::string::npos);
      levels.insert(query.p);
      bool centre = true;
      for (std::size_t k = 0; k < query.z.size(); ++k) {
        centre = centre && query.z[k] == scenario.covariates[k].mean;
      }
      (centre ? atCentre : away) = true;
      if (trueDifference(scenario, query) == 0.0) sameBaseline = true;
    }
    EXPECT_TRUE(atCentre && away) << scenario.name;
    const bool far = std::any_of(scenario.covariates.begin(),
                                 scenario.covariates.end(),
                                 [](const SimulatedCovariate& c) { return c.mean >= 50.0; });
    if (far) ++farScenarios;
  }
  EXPECT_EQ(names.size(), scenarios.size());
  EXPECT_EQ(sizes, (std::set<int>{25, 50, 100, 200, 400}));
  EXPECT_EQ(levels, (std::set<float>{0.25f, 0.5f, 0.75f}));
  EXPECT_EQ(farScenarios, 3);
  EXPECT_TRUE(sameBaseline);
  EXPECT_EQ(findScenario("no-such-scenario"), nullptr);
}

// The marginal scenarios, after the conditional ones: no profile, each
// quantity asked, the times within the censoring limit, sizes from 50 to
// 200 per group, and a far-from-0 twin.
TEST(CoverageScenarios, TheMarginalScenariosAskEveryQuantityOfTheStandardizedCurves) {
  std::set<int> sizes;
  bool marginalSeen = false;
  int far = 0;
  for (const Scenario& scenario : coverageScenarios()) {
    if (scenario.modelFamily || scenario.weighted) continue;
    const bool marginal = scenario.estimand == Estimand::kMarginal;
    EXPECT_TRUE(marginal || !marginalSeen) << scenario.name << " after a marginal scenario";
    if (!marginal) continue;
    marginalSeen = true;
    SCOPED_TRACE(scenario.name);
    EXPECT_EQ(scenario.name.rfind("marginal-", 0), 0u);
    sizes.insert(scenario.nobs1);
    std::set<QueryQuantity> quantities;
    for (const SimulatedQuery& query : scenario.queries) {
      EXPECT_TRUE(query.z.empty()) << query.label;
      EXPECT_EQ(query.label.find_first_of(",\"\n"), std::string::npos);
      quantities.insert(query.quantity);
      if (query.quantity != QueryQuantity::kPercentile) {
        EXPECT_GT(query.time, 0.0);
        EXPECT_LT(query.time, scenario.censoringLimit);
      }
      EXPECT_GT(std::fabs(trueDifference(scenario, query)), 0.0) << query.label;
    }
    EXPECT_EQ(quantities.size(), 3u);
    if (scenario.covariates[0].mean >= 50.0) ++far;
  }
  EXPECT_EQ(sizes, (std::set<int>{50, 100, 200}));
  EXPECT_EQ(far, 1);
}

// The truths of a marginal scenario describe the data it draws: without
// censoring, over 50 studies of 200 per group (10,000 observations a
// group), the share of each group's times at or below the true marginal
// percentile is p, the share beyond a time its true marginal survival,
// and the mean of min(T, tau) its true restricted mean, within four
// standard errors (0.005 for a share, 0.15 for the mean). A truth at the
// covariates' mean instead of their average over the population misses
// the survival at t = 40 by 0.04, the median by 1.5 time units.
TEST(MarginalScenarios, TheTruthsAreThoseOfTheSimulatedPopulation) {
  Scenario scenario = *findScenario("marginal-n200");
  scenario.censoringLimit = 1e30;
  constexpr int kStudies = 50;
  const int n = scenario.nobs1;
  std::vector<std::vector<double>> times(2);
  std::vector<float> data;
  for (int r = 0; r < kStudies; ++r) {
    EXPECT_EQ(simulateStudyData(scenario, r, data), 0);
    ColMajor<const float> matrix(data.data(), 2 * n);
    for (int i = 1; i <= 2 * n; ++i) times[i <= n ? 0 : 1].push_back(matrix(i, 1));
  }
  const LinearPredictorLaw law = populationLaw(scenario.covariates);
  for (int g = 0; g < 2; ++g) {
    SCOPED_TRACE(g + 1);
    const GroupBaseline& baseline = g == 0 ? scenario.group1 : scenario.group2;
    const std::vector<double>& t = times[static_cast<std::size_t>(g)];
    const double count = static_cast<double>(t.size());
    auto shareAbove = [&](double limit) {
      return static_cast<double>(
                 std::count_if(t.begin(), t.end(), [&](double v) { return v > limit; })) /
             count;
    };
    for (const double p : {0.25, 0.5}) {
      EXPECT_NEAR(1.0 - shareAbove(lawPercentile(baseline, law, p)), p, 0.02) << "p = " << p;
    }
    for (const double at : {20.0, 40.0}) {
      EXPECT_NEAR(shareAbove(at), lawSurvival(baseline, law, at), 0.02) << "t = " << at;
    }
    for (const double tau : {30.0, 50.0}) {
      double sum = 0.0;
      for (const double v : t) sum += std::min(v, tau);
      EXPECT_NEAR(sum / count, lawRestrictedMean(baseline, law, tau), 0.6) << "tau = " << tau;
    }
  }
  // Each query's truth is the difference of the groups' curves.
  for (const SimulatedQuery& query : scenario.queries) {
    if (query.quantity != QueryQuantity::kSurvival) continue;
    EXPECT_DOUBLE_EQ(trueDifference(scenario, query),
                     lawSurvival(scenario.group1, law, query.time) -
                         lawSurvival(scenario.group2, law, query.time));
  }
}

// The studies of the README's coverage table, pinned: replicate 0 of every
// scenario, its censored count, the first and last rows' times and the first
// covariate of row 1. A change of a scenario's seed, of the draws or of the
// order in which they are taken changes the table, which the README gives
// as the same at every run and on every platform.
TEST(CoverageScenarios, TheFirstReplicateOfEveryScenarioIsAsTheTableWasMadeFrom) {
  const struct {
    const char* name;
    int censored;
    float firstTime;
    float lastTime;
    float firstCovariate;
  } pinned[] = {
      {"n25", 12, 11.7560177f, 20.8484993f, -0.840037823f},
      {"n50", 22, 4.28124762f, 10.7009792f, 1.51231515f},
      {"n100", 61, 44.6338463f, 25.4591408f, 0.530437887f},
      {"n200", 89, 28.6062336f, 37.0612183f, 2.15016866f},
      {"n400", 175, 22.4607792f, 15.8776274f, -0.150627375f},
      {"same-baseline", 50, 20.6159229f, 22.9121132f, -0.726413786f},
      {"heavy-censoring", 105, 34.9814758f, 12.3306484f, 0.0676144138f},
      {"n50-heavy-censoring", 50, 24.3932896f, 2.62302136f, -1.39611542f},
      {"far-age", 61, 44.6338425f, 25.4591408f, 65.3043823f},
      {"far-age-year", 61, 44.6338348f, 25.4591408f, 65.3043823f},
      {"far-age-n50", 22, 4.28124714f, 10.7009792f, 75.1231537f},
      {"marginal-n50", 24, 56.854969f, 3.67144036f, -0.709055364f},
      {"marginal-n100", 51, 7.50593185f, 136.447067f, 0.657885551f},
      {"marginal-n200", 95, 8.06225681f, 30.1173306f, -0.121032074f},
      {"marginal-heavy-censoring", 103, 3.64687562f, 31.2797737f, -0.0253208689f},
      {"marginal-far-age-year", 51, 7.50592422f, 136.447067f, 66.5788574f},
      {"log-normal", 54, 36.7520905f, 13.1057806f, 0.726787031f},
      {"log-logistic", 64, 22.4390202f, 25.7545662f, -0.0299057774f},
      {"ties", 52, 25.0f, 35.0f, -0.239667788f},
      {"ties-small-censored", 48, 25.0f, 15.0f, -0.0423804298f},
      {"unequal", 40, 24.853426f, 29.9191608f, 1.15825164f},
      {"very-heavy-censoring", 148, 0.25358215f, 19.4911385f, 1.68023777f},
      {"five-far", 43, 58.2445908f, 9.01278019f, 54.5466537f},
      {"weighted-ipw", 91, 9.81034565f, 6.34710884f, 2.45212698f},
  };
  ASSERT_EQ(std::size(pinned), coverageScenarios().size());
  for (const auto& p : pinned) {
    SCOPED_TRACE(p.name);
    const Scenario* scenario = findScenario(p.name);
    ASSERT_NE(scenario, nullptr);
    std::vector<float> data;
    EXPECT_EQ(simulateStudyData(*scenario, 0, data), p.censored);
    const std::size_t n = static_cast<std::size_t>(scenario->nobs1 + scenario->nobs2);
    EXPECT_NEAR(data[0], p.firstTime, 1e-6f * p.firstTime);
    EXPECT_NEAR(data[n - 1], p.lastTime, 1e-6f * p.lastTime);
    EXPECT_NEAR(data[3 * n], p.firstCovariate, 1e-6f * std::fabs(p.firstCovariate));
  }
}

// Simulates REPLICATES replicates of SCENARIO and returns the share of
// censored observations.
double censoredShare(const Scenario& scenario, int replicates) {
  std::vector<float> data;
  long long censored = 0;
  // simulateStudyData returns the number of censored rows, so the data itself is not inspected and
  // one buffer serves all replicates.
  for (int r = 0; r < replicates; ++r) censored += simulateStudyData(scenario, r, data);
  // Without the cast the integer division would truncate a share below 1 to 0. REPLICATES must be
  // positive.
  return static_cast<double>(censored) / (replicates * (scenario.nobs1 + scenario.nobs2));
}

TEST(SimulateStudyData, DataFileLayoutAndTheAdvertisedCensoring) {
  const Scenario& scenario = *findScenario("n100");
  std::vector<float> data;
  const int censored = simulateStudyData(scenario, 3, data);
  const int nrow = scenario.nobs1 + scenario.nobs2;
  // The matrix view below reads six columns of nrow values, so the size must be right before it is
  // used.
  ASSERT_EQ(data.size(), static_cast<std::size_t>(nrow) * 6u);
  ColMajor<const float> matrix(data.data(), nrow);
  int counted = 0;
  for (int i = 1; i <= nrow; ++i) {
    EXPECT_GT(matrix(i, 1), 0.0f);
    EXPECT_LE(matrix(i, 1), scenario.censoringLimit);
    EXPECT_TRUE(matrix(i, 2) == 0.0f || matrix(i, 2) == 1.0f);
    if (matrix(i, 2) == 0.0f) ++counted;
    // Group membership follows from the row position: the first nobs1 rows are group 1, the rest
    // group 2.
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
  // With 1e4 observations the share has a standard deviation of at most 0.005, so 0.02 allows
  // about four of them.
  EXPECT_NEAR(censoredShare(*findScenario("heavy-censoring"), 50), 0.50, 0.02);
}

// The far-from-0 scenarios draw the studies of their twins with the
// normal covariates moved and scaled: x1 = 60 + 10 u, in far-age-year
// also x3 = 2005 + 5 v, and the same times and statuses up to the
// rounding of the stored covariates.
TEST(SimulateStudyData, FarFromZeroScenariosAreTheirTwinsInOtherUnits) {
  const struct {
    const char* far;
    const char* twin;
    double yearMean;
    double yearSd;
  } cases[] = {{"far-age", "n100", 0.0, 1.0},
               {"far-age-year", "n100", 2005.0, 5.0},
               {"far-age-n50", "n50", 0.0, 1.0},
               {"marginal-far-age-year", "marginal-n100", 2005.0, 5.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.far);
    const Scenario& moved = *findScenario(c.far);
    const Scenario& plain = *findScenario(c.twin);
    ASSERT_EQ(moved.nobs1, plain.nobs1);
    std::vector<float> movedData, plainData;
    for (int r = 0; r < 3; ++r) {
      simulateStudyData(moved, r, movedData);
      simulateStudyData(plain, r, plainData);
      const int N = moved.nobs1 + moved.nobs2;
      ColMajor<const float> a(movedData.data(), N);
      ColMajor<const float> b(plainData.data(), N);
      for (int i = 1; i <= N; ++i) {
        ASSERT_NEAR(a(i, 1), b(i, 1), 1e-4 * b(i, 1)) << "replicate " << r << ", row " << i;
        ASSERT_EQ(a(i, 2), b(i, 2)) << "replicate " << r << ", row " << i;
        ASSERT_NEAR(a(i, 4), 60.0 + 10.0 * b(i, 4), 1e-4) << "row " << i;
        ASSERT_EQ(a(i, 5), b(i, 5)) << "row " << i;
        ASSERT_NEAR(a(i, 6), c.yearMean + c.yearSd * b(i, 6), 2e-3) << "row " << i;
      }
    }
    for (std::size_t q = 0; q < moved.queries.size(); ++q) {
      EXPECT_NEAR(
          trueDifference(moved, moved.queries[q]), trueDifference(plain, plain.queries[q]), 1e-9)
          << moved.queries[q].label;
    }
  }
}

TEST(SimulatedStudy, TheDataMatrixInDoublePrecision) {
  const Scenario& scenario = *findScenario("n50");
  std::vector<float> matrix;
  simulateStudyData(scenario, 2, matrix);
  const SimulatedStudy study = simulatedStudy(scenario, matrix);
  const CoxData data = study.data();
  ASSERT_EQ(data.N, 100);
  ASSERT_EQ(data.NEF, 3);
  ColMajor<const float> rows(matrix.data(), 100);
  ColMajor<const double> X(data.X, data.LDX);
  for (int i = 1; i <= 100; ++i) {
    // Widening a float to double is exact, so equality is required rather than closeness.
    EXPECT_EQ(data.time[i - 1], rows(i, 1)) << i;
    EXPECT_EQ(data.event[i - 1], rows(i, 2) == 1.0f ? 1 : 0) << i;
    EXPECT_EQ(data.stratum[i - 1], i <= 50 ? 1 : 2) << i;
    // Covariate k sits in column k + 3, after time, status and group.
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(X(i, k), rows(i, k + 3)) << i << ", " << k;
  }
}

TEST(SimulateStudyData, EventTimesFollowTheGroupBaselines) {
  // Without covariate effects and without censoring, the share of each
  // group's times below its true percentile is p.
  Scenario scenario = *findScenario("n400");
  // Zero coefficients give each subject a risk of 1, so the times follow the group's baseline
  // alone and the covariate values passed below do not matter.
  for (SimulatedCovariate& covariate : scenario.covariates) covariate.coefficient = 0.0;
  // The limit must lie beyond the drawn times; a censored time would distort the share, and the
  // loop below requires a censored count of 0.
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
    // Each comparison adds 0 or 1; with p = 0.3 about 1200 of the 4000 times should count.
    for (int i = 1; i <= 400; ++i) below1 += matrix(i, 1) < t1;
    for (int i = 401; i <= 800; ++i) below2 += matrix(i, 1) < t2;
  }
  // 4000 observations per group: the share has a standard deviation of 0.007.
  EXPECT_NEAR(below1 / 4000.0, p, 0.025);
  EXPECT_NEAR(below2 / 4000.0, p, 0.025);
}

TEST(SimulateStudyData, TheFitRecoversTheCommonCoefficients) {
  // 1000 observations per group: the estimates lie within a few standard
  // errors (0.05 for the model's covariates, a tenth or a fifth of that
  // per year of the far-from-0 ones) of the coefficients of the model that
  // made the data; a sign slip or a covariate left out of the event times
  // would miss by far more.
  for (const char* name : {"n400", "far-age-year"}) {
    SCOPED_TRACE(name);
    Scenario scenario = *findScenario(name);
    // This is a local copy, so enlarging it leaves the shared scenario table unchanged.
    scenario.nobs1 = 1000;
    scenario.nobs2 = 1000;
    std::vector<float> matrix;
    simulateStudyData(scenario, 0, matrix);
    const SimulatedStudy study = simulatedStudy(scenario, matrix);
    ASSERT_EQ(study.N, 2000);
    const CoxFit fit = fitCox(study.data(), CoxOptions{});
    ASSERT_FALSE(fit.stopped);
    ASSERT_TRUE(fit.warnings.empty());
    for (std::size_t k = 0; k < 3; ++k) {
      // The allowed error grows with the fit's own standard error, so a very large one would let
      // any estimate pass; the bound below rules that out.
      EXPECT_NEAR(fit.beta[k], scenario.covariates[k].coefficient, 3.5 * fit.se[k])
          << "coefficient " << k + 1;
      // The standard error of a normal covariate shrinks in proportion to its spread: the bound is
      // 0.006 for a spread of 10, 0.012 for 5, and 0.06 for the binary covariate.
      EXPECT_LT(
          fit.se[k],
          0.06 / (scenario.covariates[k].kind == Kind::kNormal ? scenario.covariates[k].parameter
                                                               : 1.0));
    }
  }
}

}  // namespace

// The seven families of the third table: conditional, after the marginal
// scenarios (and before the weighted ones of the fourth table), each with a
// plain name, at least one of them for each of the features they are there
// for.
TEST(ModelFamilies, SevenConditionalScenariosAfterTheOthers) {
  std::vector<std::string> names;
  bool lastWasFamily = false;
  bool weightedSeen = false;
  for (const Scenario& scenario : coverageScenarios()) {
    if (scenario.weighted) {
      weightedSeen = true;
      continue;
    }
    EXPECT_FALSE(weightedSeen) << scenario.name << " after a weighted scenario";
    EXPECT_TRUE(scenario.modelFamily || !lastWasFamily) << scenario.name;
    lastWasFamily = scenario.modelFamily;
    if (!scenario.modelFamily) continue;
    EXPECT_EQ(scenario.estimand, Estimand::kConditional);
    names.push_back(scenario.name);
    for (const SimulatedQuery& query : scenario.queries) {
      EXPECT_GT(trueDifference(scenario, query), 0.0) << scenario.name << " " << query.label;
    }
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"log-normal",
                                      "log-logistic",
                                      "ties",
                                      "ties-small-censored",
                                      "unequal",
                                      "very-heavy-censoring",
                                      "five-far"}));
  EXPECT_EQ(findScenario("log-normal")->group1.family, GroupBaseline::Family::kLogNormal);
  EXPECT_EQ(findScenario("log-logistic")->group2.family, GroupBaseline::Family::kLogLogistic);
  EXPECT_EQ(findScenario("unequal")->nobs1, 30);
  EXPECT_EQ(findScenario("unequal")->nobs2, 120);
  EXPECT_GT(findScenario("ties-small-censored")->censoringLimit1, 0.0);
  EXPECT_EQ(findScenario("five-far")->covariates.size(), 5u);
}

// Each family's time at which H0 reaches a value inverts its cumulative
// hazard, and the log-normal and log-logistic medians (H0 = log 2) are
// their scales.
TEST(GroupBaselines, TheTimeAtAHazardInvertsTheCumulativeHazard) {
  using Family = GroupBaseline::Family;
  const GroupBaseline baselines[] = {{40.0, 1.5, Family::kWeibull},
                                     {31.0, 1.25, Family::kLogNormal},
                                     {21.0, 1.6, Family::kLogLogistic}};
  for (const GroupBaseline& baseline : baselines) {
    SCOPED_TRACE(static_cast<int>(baseline.family));
    for (const double hazard : {1e-4, 0.05, 0.5, 2.0, 8.0}) {
      const double t = baselineTimeAt(baseline, hazard);
      EXPECT_NEAR(baselineCumulativeHazard(baseline, t), hazard, 1e-11 * (1.0 + hazard));
    }
    EXPECT_EQ(baselineCumulativeHazard(baseline, 0.0), 0.0);
  }
  EXPECT_NEAR(baselineTimeAt(baselines[1], std::log(2.0)), 31.0, 1e-12 * 31.0);
  EXPECT_NEAR(baselineTimeAt(baselines[2], std::log(2.0)), 21.0, 1e-12 * 21.0);
  // S0 = 1 - Phi(1.25 log(t / 31)) at t = 31 e^0.8: 1 - Phi(1).
  EXPECT_NEAR(baselineCumulativeHazard(baselines[1], 31.0 * std::exp(0.8)),
              -std::log(0.15865525393145705),
              1e-12);
}

// Without covariates or censoring, the share of simulated times at or
// below a group's true percentile is p (20,000 times, within four standard
// errors), for each family.
TEST(GroupBaselines, SimulatedTimesHaveTheTruePercentiles) {
  using Family = GroupBaseline::Family;
  for (const Family family : {Family::kLogNormal, Family::kLogLogistic}) {
    Scenario scenario;
    scenario.name = "plain";
    scenario.nobs1 = 10000;
    scenario.nobs2 = 10000;
    scenario.group1 = {31.0, 1.25, family};
    scenario.group2 = {21.0, 1.6, family};
    scenario.censoringLimit = 1e30;
    scenario.seed = 5;
    std::vector<float> data;
    EXPECT_EQ(simulateStudyData(scenario, 0, data), 0);
    for (const float p : {0.1f, 0.5f, 0.8f}) {
      for (const int group : {1, 2}) {
        const double Q = truePercentile(group == 1 ? scenario.group1 : scenario.group2, {}, {}, p);
        int below = 0;
        for (int i = (group - 1) * 10000; i < group * 10000; ++i) below += data[i] <= Q ? 1 : 0;
        const double share = below / 10000.0;
        const double se = std::sqrt(p * (1.0 - p) / 10000.0);
        EXPECT_NEAR(share, p, 4.0 * se) << "family " << static_cast<int>(family) << " p " << p;
      }
    }
  }
}

// Times on a grid: every recorded time is a multiple of the unit, events
// rounded up and censoring down; the percentile of the grid's curve joins
// the survival at the grid times linearly (S(5) = e^-0.5, S(10) = e^-1 for
// an exponential of mean 10: the median 5 + 5 (e^-0.5 - 0.5) / (e^-0.5 -
// e^-1)), and is the first grid time when the curve falls below the level
// before it.
TEST(TiedTimes, RecordedOnTheGridWithTheTruthOfTheGridsCurve) {
  const GroupBaseline exponential{10.0, 1.0};
  const double e1 = std::exp(-0.5);
  const double e2 = std::exp(-1.0);
  EXPECT_NEAR(
      tiedPercentile(exponential, {}, {}, 0.5f, 5.0), 5.0 + 5.0 * (e1 - 0.5) / (e1 - e2), 1e-12);
  EXPECT_EQ(tiedPercentile(exponential, {}, {}, 0.1f, 5.0), 5.0);
  const Scenario& ties = *findScenario("ties");
  std::vector<float> data;
  simulateStudyData(ties, 3, data);
  const int n = ties.nobs1 + ties.nobs2;
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(std::fmod(data[i], 5.0f), 0.0f) << "row " << i + 1 << ": " << data[i];
  }
  const SimulatedQuery& query = ties.queries[0];
  EXPECT_EQ(trueDifference(ties, query),
            tiedPercentile(ties.group1, ties.covariates, query.z, query.p, 5.0) -
                tiedPercentile(ties.group2, ties.covariates, query.z, query.p, 5.0));
}

}  // namespace pctdiff
