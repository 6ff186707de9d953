/*
 * Fits each named reference study with default options and compares the result with a stored peer
 * fit of the same name. The tolerances scale with the peer's own standard errors or magnitudes, so
 * one set of factors serves studies of different scale. After the comparison, the z statistics and
 * p-values are checked against the fit's own coefficients and standard errors.
 */
#include "phfit/cox_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "phfit/cox_study.h"

namespace pctdiff {
namespace {

using testing::CoxStudy;
using testing::DoublesNear;

[[maybe_unused]] bool hasWarning(const CoxFit& fit, CoxWarningKind kind, int covariate = -1) {
  return std::any_of(fit.warnings.begin(), fit.warnings.end(), [&](const CoxWarning& w) {
    return w.kind == kind && (covariate < 0 || w.covariate == covariate);
  });
}

// The absolute value keeps each tolerance nonnegative even where the reference value is negative.
std::vector<double> scaled(const std::vector<double>& values, double factor) {
  std::vector<double> result(values);
  for (double& value : result) value = std::fabs(value) * factor;
  return result;
}

// ---------------------------------------------------------------------------
// Agreement with R's coxph (Breslow ties, strata(group)) on the reference
// studies: coefficients within 1e-4 standard errors, log-likelihood within
// 1e-8 relative, standard errors and covariances within 1e-6 relative.

class ReferenceStudy : public ::testing::TestWithParam<const char*> {};

TEST_P(ReferenceStudy, AgreesWithR) {
  const CoxStudy study = testing::loadReferenceStudy(GetParam());
  auto peer = testing::readPeerFit(GetParam());
  const CoxFit fit = fitCox(study.data(), CoxOptions{});
  // A stopped fit ends the test here, with its reason printed, before the result vectors are
  // indexed below.
  ASSERT_FALSE(fit.stopped) << fit.stopReason;
  EXPECT_TRUE(fit.converged);
  EXPECT_TRUE(fit.warnings.empty());
  EXPECT_NEAR(fit.loglik, peer["loglik"][0], 1.0e-8 * std::fabs(peer["loglik"][0]));
  EXPECT_TRUE(DoublesNear(peer["coef"], fit.beta, scaled(peer["se"], 1.0e-4)));
  EXPECT_TRUE(DoublesNear(peer["se"], fit.se, scaled(peer["se"], 1.0e-6)));
  const int nef = study.NEF;
  std::vector<double> covTol(nef * nef);
  for (int j = 0; j < nef; ++j) {
    // Each covariance is judged on the scale of its two standard errors, so one near zero is not
    // held to a vanishing tolerance: errors of 0.5 and 0.2 allow 1e-7.
    for (int i = 0; i < nef; ++i) covTol[j * nef + i] = 1.0e-6 * peer["se"][i] * peer["se"][j];
  }
  EXPECT_TRUE(DoublesNear(peer["cov"], fit.cov, covTol));
  // R leaves covariates that take only the values 0 and 1 uncentred (mean 0).
  for (int k = 0; k < nef; ++k) {
    if (peer["means"][k] == 0.0) continue;
    EXPECT_NEAR(fit.means[k], peer["means"][k], 1.0e-14 * (1.0 + std::fabs(peer["means"][k])));
  }
  for (int k = 0; k < nef; ++k) {
    EXPECT_DOUBLE_EQ(fit.z[k], fit.beta[k] / fit.se[k]);
    // This is the two-sided normal tail probability; a z of 1.96 or -1.96 gives about 0.05.
    EXPECT_NEAR(fit.pValue[k], std::erfc(std::fabs(fit.z[k]) / std::sqrt(2.0)), 1.0e-15);
  }
}

INSTANTIATE_TEST_SUITE_P(CoxModel,
                         ReferenceStudy,
                         ::testing::Values("veteran", "ovarian", "kidney", "rats", "limit2000"));

}  // namespace
}  // namespace pctdiff
