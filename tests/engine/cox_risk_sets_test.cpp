#include "engine/cox_risk_sets.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/cox_study.h"

namespace pctdiff {
namespace {

using testing::studyFromRows;

// Rows {time, event, stratum, x}: three strata with labels that are not
// 1..S and come in no order; ties of events, of censored rows and of both.
const testing::CoxStudy kStudy = studyFromRows(1,
                                               {
                                                   {5.0, 1, 7, 10.0},   // row 0
                                                   {2.0, 1, -3, 11.0},  // row 1
                                                   {5.0, 0, 7, 12.0},   // row 2
                                                   {5.0, 1, 7, 13.0},   // row 3
                                                   {9.0, 0, 7, 14.0},   // row 4
                                                   {2.0, 0, -3, 15.0},  // row 5
                                                   {1.0, 1, 7, 16.0},   // row 6
                                                   {2.0, 1, -3, 17.0},  // row 7
                                                   {4.0, 1, 100, 18.0}  // row 8
                                               });

TEST(CoxRiskSets, OrdersByStratumThenTimeDescendingCensoredFirst) {
  const CoxRiskSets sets = makeRiskSets(kStudy.data());
  // Stratum -3: row 5 (censored at 2) before the events 1 and 7 at 2, which
  // keep the caller's order; stratum 7: 4, then at time 5 the censored row 2
  // before the events 0 and 3, then 6; stratum 100: row 8.
  EXPECT_EQ(sets.row, (std::vector<int>{5, 1, 7, 4, 2, 0, 3, 6, 8}));
  EXPECT_EQ(sets.time, (std::vector<double>{2, 2, 2, 9, 5, 5, 5, 1, 4}));
  EXPECT_EQ(sets.event, (std::vector<unsigned char>{0, 1, 1, 0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(sets.stratumLabel, (std::vector<int>{-3, 7, 100}));
  EXPECT_EQ(sets.stratumStart, (std::vector<int>{0, 3, 8, 9}));
  // The tie groups end at positions 2 (two events), 6 (two) and 7, 8 (one).
  EXPECT_EQ(sets.tieSize, (std::vector<int>{0, 0, 2, 0, 0, 0, 2, 1, 1}));
}

TEST(CoxRiskSets, StoresCentredCovariatesByPosition) {
  const CoxRiskSets sets = makeRiskSets(kStudy.data());
  const double mean = (10 + 11 + 12 + 13 + 14 + 15 + 16 + 17 + 18) / 9.0;
  ASSERT_EQ(sets.P, 1);
  EXPECT_DOUBLE_EQ(sets.means[0], mean);
  for (int p = 0; p < sets.N; ++p) {
    EXPECT_DOUBLE_EQ(sets.z(p)[0], kStudy.x(sets.row[p], 0) - mean) << "position " << p;
  }
  // The events are rows 0, 1, 3, 6, 7, 8.
  EXPECT_NEAR(sets.eventSum[0], 10 + 11 + 13 + 16 + 17 + 18 - 6 * mean, 1e-12);
}

TEST(CoxRiskSets, MeanKeepsTheDigitsOfALargeOffset) {
  // 1e15 + k / 8 for k = 0..32: the plain mean is 1e15 + 2.375, the mean
  // corrected by the mean deviation the exact 1e15 + 2.
  std::vector<std::vector<double>> rows;
  for (int k = 0; k <= 32; ++k) rows.push_back({1.0 + k, 1, 1, 1.0e15 + 0.125 * k});
  const CoxRiskSets sets = makeRiskSets(studyFromRows(1, rows).data());
  EXPECT_EQ(sets.means[0] - 1.0e15, 2.0);
}

TEST(CoxRiskSets, VariationCountsOnlyRowsAtRiskAtAnEvent) {
  // Stratum 1: x2 differs only in the row censored before the stratum's
  // only event (never at risk); x1 differs among the rows at risk.
  // Stratum 2 has no event, where x2 differs too.
  const testing::CoxStudy study = studyFromRows(2,
                                                {
                                                    {3.0, 0, 1, 1.0, 5.0},
                                                    {2.0, 1, 1, 2.0, 5.0},
                                                    {1.0, 0, 1, 3.0, 6.0},
                                                    {2.0, 0, 2, 4.0, 7.0},
                                                    {1.0, 0, 2, 4.0, 8.0},
                                                });
  const CoxRiskSets sets = makeRiskSets(study.data());
  EXPECT_TRUE(variesWithinRiskSets(sets, 0));
  EXPECT_FALSE(variesWithinRiskSets(sets, 1));
}

TEST(CoxRiskSets, KeepColumnsDropsTheOthersEverywhere) {
  testing::CoxStudy study = studyFromRows(3,
                                          {
                                              {3.0, 1, 1, 1.0, 10.0, 100.0},
                                              {2.0, 1, 1, 2.0, 30.0, 300.0},
                                              {1.0, 0, 2, 4.0, 50.0, 700.0},
                                          });
  CoxRiskSets sets = makeRiskSets(study.data());
  const CoxRiskSets all = sets;
  keepColumns(sets, {0, 2});
  ASSERT_EQ(sets.P, 2);
  EXPECT_EQ(sets.covariate, (std::vector<int>{0, 2}));
  EXPECT_EQ(sets.spread, (std::vector<double>{all.spread[0], all.spread[2]}));
  EXPECT_EQ(sets.eventSum, (std::vector<double>{all.eventSum[0], all.eventSum[2]}));
  for (int p = 0; p < sets.N; ++p) {
    EXPECT_EQ(sets.z(p)[0], all.z(p)[0]);
    EXPECT_EQ(sets.z(p)[1], all.z(p)[2]);
  }
  EXPECT_EQ(sets.means.size(), 3u);
}

}  // namespace
}  // namespace pctdiff
