/*
 * Fits reference data sets through the driver's route and holds the results against independently
 * computed values. Each parameterized run reads the reference numbers, loads the rows, fits them,
 * then reduces each kind of difference to its worst case, which is recorded and checked against a
 * tolerance. A separate test stops a fit after one iteration to check its warning.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "dialogue/reference_data.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using testing::fitLikeTheDriver;
using testing::loadReference;
using testing::readReference;
using testing::ReferenceFit;

// A worst-case difference as text, for the test report.
std::string scientific(double value) {
  std::ostringstream text;
  text.precision(2);
  text << std::scientific << value;
  return text.str();
}

class ReferenceFitTest : public ::testing::TestWithParam<std::string> {
 protected:
  // GoogleTest builds a new fixture for each data set, so the captured text holds one fit's output
  // only.
  testing::ConsoleCapture console;
};

// Agreement with an independent double-precision fit: log-likelihood within
// 1e-5 relative, estimates within 0.01 standard errors, standard errors and
// |z| within 0.1 %, p-values within 1e-3, the covariance within 0.2 % of
// its diagonal scale.
TEST_P(ReferenceFitTest, AgreesWithTheIndependentFit) {
  const std::string name = GetParam();
  auto ref = readReference(name);
  const int nobs = static_cast<int>(ref["nobs1"][0] + ref["nobs2"][0]);
  const int nef = static_cast<int>(ref["nef"][0]);
  ReferenceFit fit = loadReference(name, nobs, nef);
  fitLikeTheDriver(fit, 0);

  EXPECT_EQ(console.text(), "");
  // Fatal on a mismatch, because the loops below index the coefficient table and covariance by
  // nef.
  ASSERT_EQ(fit.ncoef, nef);
  const double loglik = ref["loglik"][0];
  EXPECT_NEAR(fit.loglik, loglik, 1e-5 * std::fabs(loglik));

  double worstEstimate = 0.0;
  double worstSe = 0.0;
  double worstZ = 0.0;
  double worstP = 0.0;
  for (int j = 1; j <= nef; ++j) {
    const double se = ref["se"][j - 1];
    worstEstimate = std::max(worstEstimate, std::fabs(fit.coefAt(j, 1) - ref["coef"][j - 1]) / se);
    worstSe = std::max(worstSe, std::fabs(fit.coefAt(j, 2) - se) / se);
    const double z = std::fabs(ref["z"][j - 1]);
    // Only magnitudes are compared here; a wrong sign shows up in the estimate check instead.
    worstZ = std::max(worstZ, std::fabs(std::fabs(fit.coefAt(j, 3)) - z) / z);
    worstP = std::max(worstP, std::fabs(fit.coefAt(j, 4) - ref["p"][j - 1]));
  }
  double worstCov = 0.0;
  for (int i = 1; i <= nef; ++i) {
    for (int j = 1; j <= nef; ++j) {
      // Column-major index, while the diagonal lies nef + 1 apart: with nef = 4, i = 2 and j = 3
      // the element is 9 and its diagonals are 5 and 10.
      const std::size_t at = static_cast<std::size_t>(j - 1) * nef + i - 1;
      const double scale =
          std::sqrt(ref["cov"][(i - 1) * (nef + 1)] * ref["cov"][(j - 1) * (nef + 1)]);
      worstCov = std::max(worstCov, std::fabs(fit.cov[at] - ref["cov"][at]) / scale);
    }
  }
  RecordProperty("loglik_rel", scientific(std::fabs(fit.loglik - loglik) / std::fabs(loglik)));
  RecordProperty("coef_in_se", scientific(worstEstimate));
  RecordProperty("se_rel", scientific(worstSe));
  RecordProperty("z_rel", scientific(worstZ));
  RecordProperty("p_abs", scientific(worstP));
  RecordProperty("cov_rel", scientific(worstCov));
  EXPECT_LE(worstEstimate, 0.01);
  EXPECT_LE(worstSe, 1e-3);
  EXPECT_LE(worstZ, 1e-3);
  EXPECT_LE(worstP, 1e-3);
  EXPECT_LE(worstCov, 2e-3);
  for (int j = 0; j < nef; ++j) {
    // The tolerance is relative above 1 and absolute below: a mean of 50 may differ by 5e-4, one
    // of 0.02 by 1e-5.
    EXPECT_NEAR(fit.xbar[j], ref["means"][j], 1e-5 * std::max(1.0, std::fabs(ref["means"][j])));
  }
}

INSTANTIATE_TEST_SUITE_P(DataSets,
                         ReferenceFitTest,
                         ::testing::Values("veteran", "ovarian", "kidney", "rats", "limit2000"));

TEST(ReferenceFitWarnings, OneIterationWithoutConvergenceWarnsUnderPhglm) {
  testing::ConsoleCapture console;
  auto ref = readReference("veteran");
  ReferenceFit fit = loadReference("veteran", 137, 4);
  // Report level 0 does not silence the warning.
  fitLikeTheDriver(fit, 0, 1);
  EXPECT_EQ(console.text(),
            "\n *** WARNING  ERROR 2 from PHGLM.  Too many iterations.  Convergence assumed.\n");
  EXPECT_TRUE(std::isfinite(fit.coefAt(1, 2)));
}

}  // namespace
}  // namespace pctdiff
