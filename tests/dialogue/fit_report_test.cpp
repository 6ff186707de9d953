#include "dialogue/fit_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "dialogue/fit_fixture.h"
#include "dialogue/reference_data.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

class FitReportTest : public testing::ErrorStateTest {
 protected:
  bool printed(const std::string& text) const {
    const auto records = console.records();
    return std::any_of(records.begin(), records.end(), [&](const std::string& record) {
      return record.find(text) != std::string::npos;
    });
  }
};

// The driver's report for veteran.txt, checked by hand against the printer
// rules: an empty title line ("%/" gives one empty line, printed as two
// blanks); "Log-likelihood", the gap of two and G18.7 (seven significant
// digits in 14 positions and four trailing blanks). The coefficient table:
// "(w12.4)" chooses F12.3 for the whole matrix (largest magnitude 6.146,
// four significant digits; the first value -33.86... after scaling has a
// nonzero units digit, so no decimal is dropped); row labels 1 wide, four
// columns of 12 with gaps of 2 give a table 57 wide, centre 28, so the
// 22-character title starts in column 18.
TEST_F(FitReportTest, DriverReportForVeteranIsTheTwoSummaryTables) {
  testing::ReferenceFit fit = testing::loadReference("veteran", 137, 4);
  testing::fitLikeTheDriver(fit, 1);
  const std::vector<std::string> expected = {
      "  ",
      " Log-likelihood       -399.9549    ",
      "  ",
      "                  Coefficient Statistics",
      "                      Standard    Asymptotic    Asymptotic",
      "     Coefficient         error   z-statistic       p-value",
      " 1        -0.034         0.006        -6.146         0.000",
      " 2         0.000         0.009         0.004         0.997",
      " 3        -0.003         0.009        -0.361         0.718",
      " 4        -0.003         0.022        -0.145         0.885",
  };
  EXPECT_EQ(console.records(), expected);
}

TEST_F(FitReportTest, NonEstimableCoefficientShowsNaNForZAndP) {
  std::vector<testing::SurvivalRow> rows = {{1.0f, 0, 1, {0.5f, 2.0f}},
                                            {2.0f, 0, 1, {1.5f, 2.0f}},
                                            {2.5f, 1, 1, {-0.3f, 2.0f}},
                                            {3.0f, 0, 1, {0.7f, 2.0f}},
                                            {4.0f, 0, 1, {-1.2f, 2.0f}}};
  testing::FitFixture data(rows);
  data.fit();
  console.clear();
  printFitReport(1,
                 30,
                 data.nrow,
                 0,
                 nullptr,
                 nullptr,
                 data.ncoef,
                 data.coef.data(),
                 data.ncoef,
                 data.loglik,
                 data.cov.data(),
                 data.ncoef,
                 data.xbar.data(),
                 data.kase.data(),
                 data.nrow,
                 data.step.data(),
                 data.istrnum.data(),
                 0);
  const auto records = console.records();
  ASSERT_FALSE(records.empty());
  const std::string& last = records.back();
  ASSERT_EQ(last.substr(0, 2), " 2");
  // Estimate and standard error 0; z and p NaN, right-aligned in 12.
  EXPECT_EQ(last.substr(last.size() - 28), "           NaN           NaN");
}

// A small fit's outputs for calling the report directly.
struct ReportInputs {
  std::vector<int> nclval = {3};
  std::vector<float> clval = {1.0f, 2.0f, 5.0f};
  std::vector<float> coef = {0.5f, 0.25f, 2.0f, 0.045f};
  std::vector<float> cov = {0.0625f};
  std::vector<float> xbar = {1.5f};
  std::vector<float> kase = {0.9f, 0.8f, 0.1f, 0.2f, 0.11f, 0.22f, 0.1f, 0.2f, 1.0f, 1.1f};
  std::vector<float> step = {1.0e-4f};
  std::vector<int> istrnum = {1, -1};

  void print(int iprint, int maxit, int nclvar) const {
    printFitReport(iprint,
                   maxit,
                   2,
                   nclvar,
                   nclval.data(),
                   clval.data(),
                   1,
                   coef.data(),
                   1,
                   -3.25f,
                   cov.data(),
                   1,
                   xbar.data(),
                   kase.data(),
                   2,
                   step.data(),
                   istrnum.data(),
                   1);
  }
};

TEST_F(FitReportTest, TablesChosenByPrintLevelIterationLimitAndClassVariables) {
  const ReportInputs inputs;
  inputs.print(0, 30, 1);
  EXPECT_EQ(console.text(), "");

  struct Case {
    int maxit;
    int nclvar;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {0,
       0,
       {"Log-likelihood",
        "Coefficient Statistics",
        "Asymptotic Coefficient Covariance",
        "Newton-Raphson Step",
        "Covariate Means",
        "Stratum Numbers For Each Observation",
        "Number of Missing Values"},
       {"Case Analysis", "Last Coefficient Update", "Distinct Values", "Variable"}},
      {30,
       1,
       {"Case Analysis",
        "Proportionality",
        "Last Coefficient Update",
        "Distinct Values For Each Class Variable",
        " Variable  1:"},
       {"Newton-Raphson Step"}},
  };
  for (const Case& c : cases) {
    console.clear();
    inputs.print(2, c.maxit, c.nclvar);
    for (const std::string& text : c.present) EXPECT_TRUE(printed(text)) << text;
    for (const std::string& text : c.absent) EXPECT_FALSE(printed(text)) << text;
  }
  // The stratum numbers show -1 for the row left out; the count of missing
  // rows closes the report.
  EXPECT_TRUE(printed("-1"));
  EXPECT_EQ(console.records().back(), " Number of Missing Values           1");
}

// Two classification variables: each line shows its own block of CLVAL,
// the second starting after the first's values.
TEST_F(FitReportTest, EachClassVariableShowsItsOwnBlockOfValues) {
  ReportInputs inputs;
  inputs.nclval = {2, 3};
  inputs.clval = {1.0f, 2.5f, 10.0f, 20.0f, 35.0f};
  inputs.print(2, 30, 2);
  const std::vector<std::string> records = console.records();
  const auto heading =
      std::find(records.begin(), records.end(), " Distinct Values For Each Class Variable");
  ASSERT_NE(heading, records.end());
  const std::vector<std::string> expected = {
      " Distinct Values For Each Class Variable",
      "  ",
      " Variable  1:     1.0         2.5    ",
      "  ",
      " Variable  2:     10.         20.         35.    ",
  };
  ASSERT_GE(records.end() - heading, static_cast<std::ptrdiff_t>(expected.size()));
  EXPECT_EQ(std::vector<std::string>(heading, heading + 5), expected);
}

// The class values are shown for 1 to 99 classification variables: at 99
// the table is there, at 100 it is left out.
TEST_F(FitReportTest, ClassValuesAreShownForFewerThanAHundredVariables) {
  for (int nclvar : {99, 100}) {
    SCOPED_TRACE(nclvar);
    console.clear();
    ReportInputs inputs;
    inputs.nclval.assign(static_cast<std::size_t>(nclvar), 1);
    inputs.clval.assign(static_cast<std::size_t>(nclvar), 2.0f);
    inputs.print(2, 30, nclvar);
    EXPECT_EQ(printed("Distinct Values For Each Class Variable"), nclvar < 100);
    EXPECT_EQ(printed("Variable 99:"), nclvar < 100);
  }
}

}  // namespace
}  // namespace pctdiff
