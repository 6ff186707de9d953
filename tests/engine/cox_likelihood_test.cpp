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

CoxEvaluation evaluateAt(const testing::CoxStudy& study, const std::vector<double>& beta) {
  const CoxRiskSets sets = makeRiskSets(study.data());
  CoxEvaluation evaluation;
  CoxLikelihoodWork work;
  prepareEvaluation(sets, evaluation, work);
  std::vector<double> eta(sets.N);
  computeLinearPredictors(sets, beta.data(), eta.data());
  evaluateCoxLikelihood(sets, eta.data(), evaluation, work);
  return evaluation;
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
