#include "engine/group_summaries.h"

#include <gtest/gtest.h>

#include <cmath>

#include "reference_routines.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using testing::COMB;
using testing::GroupSummary;
using testing::summarizeGroup;
using testing::YDCOM;

TEST(RANK, ListsTheValueAtEveryChangeAlongTheColumn) {
  const float A[] = {1, 1, 2, 1, 3, 3};
  float B[6] = {};
  int nb = 0;
  RANK(6, 1, 1, A, B, nb);
  ASSERT_EQ(nb, 4);
  const float expected[] = {1, 2, 1, 3};
  EXPECT_ARRAYS_NEAR(4, expected, B, 0.0);
}

// Five observations, one covariate: times 3, 1, 3, 3, 5 with converted status
// 0, 0, 0, 1, 1 (two events and a censoring at time 3, a censoring at 5).
struct TiedGroup : ::testing::Test {
  float A[20] = {3, 1, 3, 3, 5, /**/ 0, 0, 0, 1, 1, /**/ 1, 1, 1, 1, 1, /**/ 0, 0, 0, 0, 0};
};

TEST_F(TiedGroup, TiesCensoringAtAnEventTimeAndCensoredOnlyTimes) {
  const float beta[] = {0.7f};
  GroupSummary summary;
  summarizeGroup(5, 4, 1, A, beta, summary);
  // With all covariates zero every weight is 1: s0 counts the observations at
  // risk, including those whose time equals the event time and the one
  // censored there; time 5 has only a censoring and is left out of v.
  ASSERT_EQ(summary.KE, 2);
  const float v[] = {1, 3};
  const float d[] = {1, 2};
  const float s0[] = {5, 4};
  EXPECT_ARRAYS_NEAR(2, v, summary.v.data(), 0.0);
  EXPECT_ARRAYS_NEAR(2, d, summary.dPrime.data(), 0.0);
  EXPECT_ARRAYS_NEAR(2, s0, summary.s0Prime.data(), 0.0);
  // The matrix is left sorted by time.
  EXPECT_EQ(A[0], 1.0f);
  EXPECT_EQ(A[4], 5.0f);
}

TEST_F(TiedGroup, RiskWeightsAreExpOfTheLinearPredictor) {
  const float covariate[] = {0.5f, -1.0f, 0.25f, 2.0f, 1.5f};  // rows in file order
  for (int j = 0; j < 5; ++j) A[15 + j] = covariate[j];
  const float beta[] = {0.8f};
  GroupSummary summary;
  summarizeGroup(5, 4, 1, A, beta, summary);
  // Sorted order of the rows: 2, 1, 3, 4, 5.
  const double w1 = std::exp(0.8 * 0.5), w2 = std::exp(-0.8), w3 = std::exp(0.8 * 0.25),
               w4 = std::exp(1.6), w5 = std::exp(0.8 * 1.5);
  const float eta[] = {-0.8f, 0.4f, 0.2f, 1.6f, 1.2f};
  EXPECT_ARRAYS_NEAR(5, eta, summary.eta.data(), 1e-6);
  const float s0[] = {static_cast<float>(w1 + w2 + w3 + w4 + w5),
                      static_cast<float>(w1 + w3 + w4 + w5)};
  EXPECT_ARRAYS_NEAR(2, s0, summary.s0Prime.data(), 1e-5);
}

TEST(YDCOM, ClearsAllEntriesAndCountsOnlyExactEvents) {
  // Time 2 has a censored row (status 1) and a row with status 0.5 (not an
  // event); time 4 has one event.
  const float A[] = {2, 2, 4, /**/ 1, 0.5f, 0};
  const float u[] = {2, 4};
  const float eta[] = {0, 0, 0};
  float d[3] = {9, 9, 9};
  float s0[3] = {9, 9, 9};
  YDCOM(3, 2, 2, u, A, d, s0, eta);
  const float dExpected[] = {0, 1, 0};
  const float s0Expected[] = {3, 1, 0};
  EXPECT_ARRAYS_NEAR(3, dExpected, d, 0.0);
  EXPECT_ARRAYS_NEAR(3, s0Expected, s0, 0.0);
  float v[3], dPrime[3], s0Prime[3];
  int KE = -1;
  COMB(3, 2, u, v, KE, s0, d, dPrime, s0Prime);
  ASSERT_EQ(KE, 1);
  EXPECT_EQ(v[0], 4.0f);
  EXPECT_EQ(s0Prime[0], 1.0f);
}

TEST(SummarizeGroup, GroupWithoutObservationsGivesNoEventTimes) {
  GroupSummary summary;
  summarizeGroup(0, 4, 1, nullptr, nullptr, summary);
  EXPECT_EQ(summary.KE, 0);
}

}  // namespace
}  // namespace pctdiff
