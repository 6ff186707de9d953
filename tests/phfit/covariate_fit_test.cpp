#include "phfit/covariate_fit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fit_call.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

// The named call is the full argument list with the driver's choices: the
// same data fitted both ways give the same outputs, bit for bit, for the
// default options and for changed ones.
TEST(FitCovariates, IsTheFullCallWithTheDriversChoices) {
  FitOptions changed;
  changed.MAXIT = 1;
  changed.EPS = 1.0e-3f;
  for (const FitOptions& options : {FitOptions{}, changed}) {
    testing::ConsoleCapture console;
    testing::FitCall full;
    full.MAXIT = options.MAXIT;
    full.EPS = options.EPS;
    full.IPRINT = 0;
    full.fit();
    const std::string fullMessages = console.text();
    console.clear();
    FitOptions quiet = options;
    quiet.IPRINT = 0;
    std::vector<float> X = testing::FitCall{}.X;
    CovariateFit fit;
    fitCovariates(6, 4, X.data(), 6, 1, quiet, fit);
    ASSERT_EQ(fit.NCOEF, full.NCOEF);
    EXPECT_EQ(fit.LOGLIK, full.LOGLIK);
    for (int column = 0; column < 4; ++column) EXPECT_EQ(fit.COEF[column], full.COEF[column * 4]);
    EXPECT_EQ(fit.COV[0], full.COV[0]);
    EXPECT_EQ(fit.XBAR[0], full.XBAR[0]);
    EXPECT_EQ(fit.STEP[0], full.STEP[0]);
    // CASE holds NaN for rows without a statistic, so it is compared bitwise.
    ASSERT_EQ(fit.CASE.size(), full.CASE.size());
    EXPECT_EQ(std::memcmp(fit.CASE.data(), full.CASE.data(), fit.CASE.size() * sizeof(float)), 0);
    EXPECT_EQ(fit.ISTRNUM, full.ISTRNUM);
    EXPECT_EQ(fit.NMISSROW, full.NMISSROW);
    EXPECT_EQ(console.text(), fullMessages);
  }
}

}  // namespace
}  // namespace pctdiff
