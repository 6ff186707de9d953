#include "engine/cox_dominant_groups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/cox_likelihood.h"
#include "engine/cox_study.h"

namespace pctdiff {
namespace {

// Risk sets of rows {time, event, stratum, x} and their linear predictors
// at beta = 1 (x centred, which shifts every eta alike).
struct Split {
  CoxRiskSets sets;
  std::vector<double> eta;
  std::vector<double> work;
  int formed = 0;
};

Split split(const std::vector<std::vector<double>>& rows, double ratio) {
  Split result;
  result.sets = makeRiskSets(testing::studyFromRows(1, rows).data());
  result.eta.resize(result.sets.N);
  const double beta = 1.0;
  computeLinearPredictors(result.sets, &beta, result.eta.data());
  result.formed = splitDominantGroups(result.sets, result.eta, ratio, result.work);
  return result;
}

TEST(CoxDominantGroups, SplitsAfterTheTieGroupThatTheLaterEventsDominate) {
  // With log(ratio) = 2: after the event at time 8 the largest eta so far
  // is 1 and the later events have 3.5, 3.6 and 5 > 2 + 1. The censored
  // rows after it with eta below 3 stay; the one with 4 moves along.
  const std::vector<std::vector<double>> rows = {
      {10, 0, 1, 0.0},  // row 0
      {9, 1, 1, 0.5},   // row 1
      {8, 1, 1, 1.0},   // row 2
      {7, 0, 1, 0.2},   // row 3
      {7, 0, 1, 4.0},   // row 4
      {7, 1, 1, 3.5},   // row 5
      {7, 1, 1, 3.6},   // row 6
      {6, 0, 1, 1.0},   // row 7
      {5, 1, 1, 5.0},   // row 8
  };
  const Split s = split(rows, std::exp(2.0));
  EXPECT_EQ(s.formed, 1);
  EXPECT_EQ(s.sets.row, (std::vector<int>{0, 1, 2, 3, 7, 4, 5, 6, 8}));
  EXPECT_EQ(s.sets.stratumStart, (std::vector<int>{0, 5, 9}));
  EXPECT_EQ(s.sets.stratumLabel, (std::vector<int>{1, 2}));
  EXPECT_EQ(s.sets.tieSize, (std::vector<int>{0, 1, 1, 0, 0, 0, 0, 2, 1}));
  for (int p = 0; p < s.sets.N; ++p) {
    EXPECT_EQ(s.sets.time[p], rows[s.sets.row[p]][0]);
    EXPECT_EQ(s.sets.event[p], rows[s.sets.row[p]][1]);
    EXPECT_DOUBLE_EQ(s.eta[p] - s.sets.z(p)[0], 0.0) << "eta moved with its row";
    EXPECT_DOUBLE_EQ(s.sets.z(p)[0] + s.sets.means[0], rows[s.sets.row[p]][3]);
  }
}

TEST(CoxDominantGroups, LeavesStrataThatNoTieGroupDominates) {
  struct Case {
    const char* what;
    std::vector<std::vector<double>> rows;
  };
  const Case cases[] = {
      // 0 + 2 is not exceeded by the later event's 2.
      {"bound reached, not exceeded", {{3, 1, 1, 0.0}, {2, 1, 1, 2.0}}},
      // The events tied at time 3 (0.1 and 10) are one group.
      {"tie group not divided", {{5, 1, 1, 0.0}, {3, 1, 1, 0.1}, {3, 1, 1, 10.0}}},
      // Only a censored row dominates.
      {"no later event", {{3, 1, 1, 0.0}, {2, 0, 1, 9.0}}},
      // The domination is across strata, not within one.
      {"other stratum", {{3, 1, 1, 0.0}, {2, 1, 2, 9.0}}},
  };
  for (const Case& c : cases) {
    const Split s = split(c.rows, std::exp(2.0));
    EXPECT_EQ(s.formed, 0) << c.what;
  }
}

TEST(CoxDominantGroups, RatioZeroSplitsAtEveryTieGroupWithALaterEvent) {
  const Split s = split({{4, 1, 1, 0.0}, {3, 1, 1, -1.0}, {3, 1, 1, 1.0}, {1, 1, 1, 0.0}}, 0.0);
  EXPECT_EQ(s.formed, 2);
  EXPECT_EQ(s.sets.stratumStart, (std::vector<int>{0, 1, 3, 4}));
  EXPECT_EQ(s.sets.stratumLabel, (std::vector<int>{1, 2, 3}));
}

TEST(CoxDominantGroups, CorrectionLeavesOutWhatNoLongerVariesWithinStrata) {
  // Column 1 is constant within each of the strata 1 and 2, column 3 is
  // nearly so (a within-stratum wiggle far below 1e-4 of its spread), and
  // column 2 varies; x3's small within-stratum part is taken over by x2.
  const testing::CoxStudy study = testing::studyFromRows(3,
                                                         {
                                                             {4, 1, 1, 1.0, 0.3, 5.0},
                                                             {3, 1, 1, 1.0, -0.7, 5.0},
                                                             {2, 0, 1, 1.0, 1.1, 5.0},
                                                             {4, 1, 2, 3.0, 0.2, 9.0},
                                                             {3, 0, 2, 3.0, -0.4, 9.0},
                                                             {2, 1, 2, 3.0, 0.9, 9.0 + 1e-9},
                                                         });
  const CoxRiskSets sets = makeRiskSets(study.data());
  const std::vector<double> beta = {2.0, 0.5, -1.0};
  std::vector<double> corrected(3);
  bool dropped[3] = {};
  correctForAdditionalStrata(sets, beta.data(), corrected.data(), dropped);
  EXPECT_TRUE(dropped[0]);
  EXPECT_FALSE(dropped[1]);
  EXPECT_TRUE(dropped[2]);
  EXPECT_EQ(corrected[0], 0.0);
  EXPECT_EQ(corrected[2], 0.0);
  EXPECT_NEAR(corrected[1], 0.5, 1e-8);
}

}  // namespace
}  // namespace pctdiff
