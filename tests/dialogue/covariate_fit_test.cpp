#include "dialogue/covariate_fit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fit_call.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

// The named call is the full argument list with the driver's choices: the
// same data fitted both ways give the same outputs, bit for bit, for the
// default options and for changed ones.
TEST(FitCovariates, IsTheFullCallWithTheDriversChoices) {
  FitOptions changed;
  changed.maxIterations = 1;
  changed.eps = 1.0e-3f;
  for (const FitOptions& options : {FitOptions{}, changed}) {
    testing::ConsoleCapture console;
    testing::FitCall full;
    full.MAXIT = options.maxIterations;
    full.EPS = options.eps;
    full.IPRINT = 0;
    full.fit();
    const std::string fullMessages = console.text();
    console.clear();
    FitOptions quiet = options;
    quiet.printLevel = 0;
    std::vector<float> X = testing::FitCall{}.X;
    CovariateFit fit;
    fitCovariates(6, 4, X.data(), 6, 1, quiet, fit);
    ASSERT_EQ(fit.coefficientCount, full.NCOEF);
    EXPECT_EQ(fit.loglik, full.LOGLIK);
    for (int column = 0; column < 4; ++column) EXPECT_EQ(fit.coef[column], full.COEF[column * 4]);
    EXPECT_EQ(fit.cov[0], full.COV[0]);
    EXPECT_EQ(fit.means[0], full.XBAR[0]);
    EXPECT_EQ(fit.step[0], full.STEP[0]);
    // The case table holds NaN for rows without a statistic, so it is
    // compared bitwise.
    ASSERT_EQ(fit.caseTable.size(), full.CASE.size());
    EXPECT_EQ(
        std::memcmp(fit.caseTable.data(), full.CASE.data(), fit.caseTable.size() * sizeof(float)),
        0);
    EXPECT_EQ(fit.strata, full.ISTRNUM);
    EXPECT_EQ(fit.missingRows, full.NMISSROW);
    EXPECT_EQ(console.text(), fullMessages);
  }
}

TEST(FitCovariates, WithoutCaseStatisticsTheCaseTableIsEmptyAndTheRestTheSame) {
  for (int printLevel : {0, 2}) {
    SCOPED_TRACE(printLevel);
    testing::ConsoleCapture console;
    FitOptions options;
    options.printLevel = printLevel;
    std::vector<float> X = testing::FitCall{}.X;
    CovariateFit with;
    fitCovariates(6, 4, X.data(), 6, 1, options, with);
    const std::string printed = console.text();
    console.clear();
    options.caseStatistics = false;
    CovariateFit without;
    fitCovariates(6, 4, X.data(), 6, 1, options, without);
    EXPECT_EQ(console.text(), printed);
    EXPECT_EQ(with.caseTable.size(), 30u);
    EXPECT_TRUE(without.caseTable.empty());
    EXPECT_EQ(without.coef, with.coef);
    EXPECT_EQ(without.loglik, with.loglik);
    EXPECT_EQ(without.cov, with.cov);
  }
}

}  // namespace
}  // namespace pctdiff
