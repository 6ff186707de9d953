#include "engine/cox_likelihood.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/cox_study.h"

namespace pctdiff {
namespace {

// The hand-worked study of cox_study.h.
const testing::CoxStudy kHandStudy = testing::handStudy();

// The evaluation of SETS at BETA.
CoxEvaluation evaluateSets(const CoxRiskSets& sets, const std::vector<double>& beta) {
  CoxEvaluation evaluation;
  CoxLikelihoodWork work;
  prepareEvaluation(sets, evaluation, work);
  std::vector<double> eta(sets.N);
  computeLinearPredictors(sets, beta.data(), eta.data());
  evaluateCoxLikelihood(sets, eta.data(), evaluation, work);
  return evaluation;
}

CoxEvaluation evaluateAt(const testing::CoxStudy& study, const std::vector<double>& beta) {
  return evaluateSets(makeRiskSets(study.data()), beta);
}

TEST(CoxLikelihood, HandFixture) {
  for (const double beta : {0.0, 0.7, -1.3}) {
    const double r = std::exp(beta);
    const CoxEvaluation e = evaluateAt(kHandStudy, {beta});
    EXPECT_NEAR(
        e.loglik, 2 * beta - 2 * std::log(r + 2) - std::log(2 * r + 2) - std::log(r + 1), 1e-14)
        << beta;
    EXPECT_NEAR(e.score[0], 2 * (2 - r * r) / ((r + 2) * (r + 1)), 1e-14) << beta;
    EXPECT_NEAR(e.information[0], 4 * r / ((r + 2) * (r + 2)) + 2 * r / ((r + 1) * (r + 1)), 1e-14)
        << beta;
  }
  const CoxEvaluation atZero = evaluateAt(kHandStudy, {0.0});
  EXPECT_NEAR(atZero.loglik, -std::log(72.0), 1e-15);
  EXPECT_NEAR(atZero.score[0], 1.0 / 3.0, 1e-15);
  EXPECT_NEAR(atZero.information[0], 17.0 / 18.0, 1e-15);
}

// The general form (weights, Efron's ties) at BETA on STUDY, with WEIGHT
// per row (empty: every row 1, but the general form still).
CoxEvaluation evaluateGeneralAt(const testing::CoxStudy& study,
                                const std::vector<double>& beta,
                                std::vector<double> weight,
                                bool efron) {
  if (weight.empty()) weight.assign(static_cast<std::size_t>(study.N), 1.0);
  CoxData data = study.data();
  data.weight = weight.data();
  CoxRiskSets sets = makeRiskSets(data);
  sets.efron = efron;
  return evaluateSets(sets, beta);
}

// Efron's ties on the hand study: group 1's tie at time 2 (one event at
// x = 1, one at x = 0, one censored row at x = 0 at risk) has the terms
// log(r + 2) and log(r + 2 - (r + 1) / 2); the other risk sets are untied.
TEST(CoxLikelihood, EfronsTiesOnTheHandFixture) {
  for (const double beta : {0.0, 0.7, -1.3}) {
    const double r = std::exp(beta);
    const CoxEvaluation e = evaluateGeneralAt(kHandStudy, {beta}, {}, true);
    const double half = (r + 3) / 2;
    EXPECT_NEAR(e.loglik,
                2 * beta - std::log(r + 2) - std::log(half) - std::log(2 * r + 2) - std::log(r + 1),
                1e-14)
        << beta;
    // score = sum of the events' x minus the risk sets' means.
    const double score = 3 - r / (r + 2) - (r / 2) / half - 2 * r / (2 * r + 2) - r / (r + 1) - 1;
    EXPECT_NEAR(e.score[0], score, 1e-14) << beta;
    const auto variance = [](double mean) { return mean * (1 - mean); };
    const double information = variance(r / (r + 2)) + variance((r / 2) / half) +
                               variance(2 * r / (2 * r + 2)) + variance(r / (r + 1));
    EXPECT_NEAR(e.information[0], information, 1e-14) << beta;
  }
}

// The general form with unit weights and Breslow's ties is the fast form;
// whole weights are rows repeated (Breslow's likelihood counts a tied
// event of weight 2 as two events).
TEST(CoxLikelihood, TheWeightedFormAgreesWithTheUnweightedAndWithRepeatedRows) {
  for (const char* name : {"veteran", "kidney"}) {
    const testing::CoxStudy study = testing::loadReferenceStudy(name);
    const std::vector<double> beta(static_cast<std::size_t>(study.NEF), 0.01);
    const CoxEvaluation fast = evaluateAt(study, beta);
    const CoxEvaluation general = evaluateGeneralAt(study, beta, {}, false);
    EXPECT_NEAR(general.loglik, fast.loglik, 1e-12 * std::fabs(fast.loglik)) << name;
    for (int k = 0; k < study.NEF; ++k) {
      EXPECT_NEAR(general.score[k], fast.score[k], 1e-9) << name << ' ' << k;
      for (int j = 0; j < study.NEF; ++j) {
        const std::size_t at = static_cast<std::size_t>(k) * study.NEF + j;
        EXPECT_NEAR(general.information[at],
                    fast.information[at],
                    1e-11 * std::fabs(fast.information[k * study.NEF + k]))
            << name << ' ' << k << ' ' << j;
      }
    }
    // Every third row weighs 2, and is repeated in the other study.
    std::vector<double> weight;
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < study.N; ++i) {
      const int copies = i % 3 == 0 ? 2 : 1;
      weight.push_back(copies);
      for (int c = 0; c < copies; ++c) {
        std::vector<double> row = {study.time[i],
                                   static_cast<double>(study.event[i]),
                                   static_cast<double>(study.stratum[i])};
        for (int k = 0; k < study.NEF; ++k) row.push_back(study.x(i, k));
        rows.push_back(row);
      }
    }
    const testing::CoxStudy repeated = testing::studyFromRows(study.NEF, rows);
    // The repeated study's centre is the weighted mean, so the scores are
    // compared at the same linear predictors: beta 0.
    const std::vector<double> zero(static_cast<std::size_t>(study.NEF), 0.0);
    const CoxEvaluation weighted = evaluateGeneralAt(study, zero, weight, false);
    const CoxEvaluation copies = evaluateAt(repeated, zero);
    EXPECT_NEAR(weighted.loglik, copies.loglik, 1e-12 * std::fabs(copies.loglik)) << name;
    for (int k = 0; k < study.NEF; ++k) {
      EXPECT_NEAR(weighted.score[k], copies.score[k], 1e-9 * (1 + std::fabs(copies.score[k])))
          << name << ' ' << k;
      const std::size_t at = static_cast<std::size_t>(k) * study.NEF + k;
      EXPECT_NEAR(weighted.information[at], copies.information[at], 1e-11 * copies.information[at])
          << name << ' ' << k;
    }
  }
}

TEST(CoxLikelihood, NullLogLikelihoodAgreesWithR) {
  for (const char* name : {"veteran", "ovarian", "kidney", "rats", "limit2000"}) {
    const testing::CoxStudy study = testing::loadReferenceStudy(name);
    const double expected = testing::readPeerFit(name)["loglik0"][0];
    const CoxEvaluation e = evaluateAt(study, std::vector<double>(study.NEF, 0.0));
    EXPECT_NEAR(e.loglik, expected, 1e-13 * std::fabs(expected)) << name;
  }
}

TEST(CoxLikelihood, LargeStudyLogLikelihoodIsAccurateToRounding) {
  // 100000 rows: the log-likelihood against a running sum in extended
  // precision, to 1e-15 relative; the convergence test compares changes of
  // 1e-12 relative, so roundings that add up with one sign would show.
  const testing::CoxStudy study = testing::simulateStudy(100000, 1, {0.8}, 0.3, 5);
  const CoxRiskSets sets = makeRiskSets(study.data());
  const double beta = 0.8;
  CoxEvaluation e;
  CoxLikelihoodWork work;
  prepareEvaluation(sets, e, work);
  std::vector<double> eta(sets.N);
  computeLinearPredictors(sets, &beta, eta.data());
  evaluateCoxLikelihood(sets, eta.data(), e, work);
  long double expected = 0.0L;
  for (int s = 0; s < sets.strata(); ++s) {
    long double riskSum = 0.0L;
    for (int p = sets.stratumStart[s]; p < sets.stratumStart[s + 1]; ++p) {
      riskSum += std::exp(static_cast<long double>(eta[p]));
      if (sets.event[p] != 0) expected += eta[p];
      expected -= sets.tieSize[p] * std::log(riskSum);
    }
  }
  EXPECT_NEAR(e.loglik, static_cast<double>(expected), 1e-15 * std::fabs(e.loglik));
}

TEST(CoxLikelihood, InformationIsSymmetricAndBelowTheSecondMoment) {
  const testing::CoxStudy study = testing::loadReferenceStudy("veteran");
  const CoxEvaluation e = evaluateAt(study, {-0.03, 0.0, -0.003, -0.003});
  const int P = study.NEF;
  for (int j = 0; j < P; ++j) {
    EXPECT_GT(e.information[j * P + j], 0.0);
    EXPECT_LE(e.information[j * P + j], e.secondMoment[j]);
    for (int k = 0; k < P; ++k) EXPECT_EQ(e.information[j * P + k], e.information[k * P + j]);
  }
}

TEST(CoxLikelihood, ARiskSetWhoseScoresUnderflowMakesThePointUnusable) {
  // The event at time 2 has only itself at risk with eta = 0, while the
  // row censored at time 1 (never at risk) has eta = 800: relative to the
  // stratum's largest eta the risk sum underflows.
  const testing::CoxStudy study = testing::studyFromRows(1,
                                                         {
                                                             {2.0, 1, 1, 0.0},
                                                             {1.0, 0, 1, 1.0},
                                                         });
  const CoxEvaluation e = evaluateAt(study, {800.0});
  EXPECT_EQ(e.loglik, -std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace pctdiff
