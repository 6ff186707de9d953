#include "simulation/propensity_weights.h"

#include <gtest/gtest.h>

#include <vector>

#include "simulation/replicate_runner.h"
#include "simulation/scenario.h"

namespace pctdiff {
namespace {

// A binary covariate: the logistic model with an intercept fits each
// level's share of group 1 exactly, 3 of 4 rows at x = 0 and 1 of 4 at
// x = 1, so the weights are 1 / 0.75 and 1 / 0.25.
TEST(PropensityWeights, ABinaryCovariatesWeightsAreTheInverseSharesOfEachLevel) {
  const std::vector<double> x = {0, 0, 0, 0, 1, 1, 1, 1};
  const std::vector<int> group = {1, 1, 1, 2, 1, 2, 2, 2};
  const std::vector<double> weight = inversePropensityWeights(8, 1, x.data(), 8, group.data());
  const std::vector<double> expected = {4.0 / 3, 4.0 / 3, 4.0 / 3, 4, 4, 4.0 / 3, 4.0 / 3, 4.0 / 3};
  ASSERT_EQ(weight.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(weight[i], expected[i], 1e-10 * expected[i]) << i;
  // Without covariates every row's weight is the inverse of its group's share.
  const std::vector<double> plain = inversePropensityWeights(8, 0, nullptr, 8, group.data());
  for (const double w : plain) EXPECT_NEAR(w, 2.0, 1e-12);
}

// The weighted scenario's studies carry the weights, each group's weights
// sum to about the study's size (each group stands for the whole
// population), and the dialogue's engine, which has none, answers none of
// its queries.
TEST(PropensityWeights, TheWeightedScenarioIsFittedWithItsWeightsByTheDoubleEngineOnly) {
  const Scenario* scenario = findScenario("weighted-ipw");
  ASSERT_NE(scenario, nullptr);
  ASSERT_TRUE(scenario->weighted);
  std::vector<float> data;
  simulateStudyData(*scenario, 3, data);
  const SimulatedStudy study = simulatedStudy(*scenario, data);
  ASSERT_EQ(study.weight.size(), static_cast<std::size_t>(study.N));
  ASSERT_NE(study.data().weight, nullptr);
  double sum1 = 0.0;
  double sum2 = 0.0;
  for (int i = 0; i < study.N; ++i) (study.stratum[i] == 1 ? sum1 : sum2) += study.weight[i];
  EXPECT_NEAR(sum1 / study.N, 1.0, 0.15);
  EXPECT_NEAR(sum2 / study.N, 1.0, 0.15);
  AnalysisMethod dialogue;
  dialogue.engine = SimulationEngine::kDialogue;
  EXPECT_FALSE(answersQuery(dialogue, *scenario, scenario->queries.front()));
  EXPECT_TRUE(answersQuery(AnalysisMethod{}, *scenario, scenario->queries.front()));
  // Without weights the same study's fit is another.
  const Scenario* unweighted = findScenario("n200");
  ASSERT_NE(unweighted, nullptr);
  EXPECT_TRUE(simulatedStudy(*unweighted, data).weight.empty());
}

}  // namespace
}  // namespace pctdiff
