/*
 * Builds replicates by hand, with each interval placed relative to the scenario's true difference,
 * so that which bands cover is known beforehand. summarizeJointCoverage reduces them to one
 * summary per profile, whose counts and shares are checked exactly. The same summaries then go
 * through the text and Markdown writers.
 */
#include "simulation/joint_coverage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace pctdiff {
namespace {

// An answer whose pointwise and band intervals both run from the truth
// plus LOW to the truth plus HIGH.
SimulatedAnswer answerAround(double truth, double low, double high) {
  SimulatedAnswer answer;
  answer.refused = false;
  answer.difference = truth;
  // A positive low leaves the truth below the interval, a miss: offsets 0.5 and 1 give truth + 0.5
  // to truth + 1. The other intervals copy this one, so it must be set first.
  answer.ci95 = {true, truth + low, truth + high};
  answer.ci90 = answer.ci95;
  answer.banded = true;
  answer.simultaneous95 = answer.ci95;
  answer.simultaneous90 = answer.ci95;
  answer.commonCrit95 = 5.0;
  answer.commonCrit90 = 4.0;
  return answer;
}

TEST(JointCoverage, ABandCoversOnlyWhenItCoversEveryLevelOfItsProfileAtOnce) {
  const Scenario& scenario = *findScenario("n50");  // z=0 at 0.25 and 0.5, then z=away
  // The offsets below follow this query order: the first two belong to z=0, the last two to
  // z=away.
  ASSERT_EQ(queryProfiles(scenario), (std::vector<int>{0, 0, 1, 1}));
  const std::vector<AnalysisMethod> methods = {
      {SimulationEngine::kDouble, SimulationInterval::kDefault, 0},
      {SimulationEngine::kDouble, SimulationInterval::kCalibrated, 50}};
  const auto replicate = [&](const std::vector<std::pair<double, double>>& offsets) {
    ReplicateResult made;
    // Entry 0, the default method, stays unfilled; only entry 1 gets answers.
    made.methods.resize(2);
    MethodResult& calibrated = made.methods[1];
    calibrated.fitted = true;
    for (std::size_t q = 0; q < offsets.size(); ++q) {
      const double truth = trueDifference(scenario, scenario.queries[q]);
      calibrated.answers.push_back(answerAround(truth, offsets[q].first, offsets[q].second));
    }
    return made;
  };
  std::vector<ReplicateResult> results;
  results.push_back(replicate({{-1, 1}, {-1, 1}, {-1, 1}, {-1, 1}}));   // all covered
  results.push_back(replicate({{-1, 1}, {0.5, 1}, {-1, 1}, {-1, 1}}));  // z=0 misses at 0.5
  results.push_back(replicate({{-1, 1}, {-1, 1}, {-1, 1}, {-1, 1}}));
  results.back().methods[1].answers[1].refused = true;  // no band at z=0
  results.push_back(ReplicateResult{});                 // not fitted
  // An empty result has no method entries, so it needs one per method to match the others.
  results.back().methods.resize(2);

  const std::vector<JointSummary> joint = summarizeJointCoverage(scenario, methods, results);
  ASSERT_EQ(joint.size(), 2u);  // the calibrated method's only
  EXPECT_EQ(joint[0].profile, "z=0");
  EXPECT_EQ(joint[0].method, "calibrated");
  EXPECT_EQ(joint[0].levels, (std::vector<float>{0.25f, 0.5f}));
  EXPECT_EQ(joint[0].replicates, 4);
  // Refused and unfitted replicates count in replicates but give no band, leaving the first two.
  EXPECT_EQ(joint[0].bands95, 2);
  EXPECT_EQ(joint[0].joint95, 0.5);
  // Both levels must cover here too: counting single intervals would give 3 of 4, or 0.75.
  EXPECT_EQ(joint[0].pointwise95, 0.5);
  EXPECT_EQ(joint[0].medianCommon95, 5.0);
  EXPECT_EQ(joint[1].profile, "z=away");
  // The refusal at z=0 leaves this profile's band in place, so only the unfitted replicate drops
  // out.
  EXPECT_EQ(joint[1].bands95, 3);
  EXPECT_EQ(joint[1].joint95, 1.0);
  EXPECT_EQ(joint[1].joint90, 1.0);

  std::ostringstream text;
  writeJointCoverageText(text, joint);
  EXPECT_EQ(text.str().rfind("scenario  profile", 0), 0u) << text.str();
  EXPECT_NE(text.str().find("n50       z=0      p=0.25,0.50  calibrated  2"), std::string::npos)
      << text.str();
  std::ostringstream markdown;
  writeJointCoverageMarkdown(markdown, joint);
  EXPECT_NE(markdown.str().find("| n50 | z=away | p=0.25,0.50 | calibrated | 3 | 100.0 ± 0.0 |"),
            std::string::npos)
      << markdown.str();

  // A marginal scenario has no bands.
  EXPECT_TRUE(summarizeJointCoverage(*findScenario("marginal-n50"), methods, {}).empty());
}

}  // namespace
}  // namespace pctdiff
