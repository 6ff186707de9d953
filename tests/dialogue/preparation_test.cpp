#include "dialogue/preparation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "dialogue/error_stack.h"
#include "dialogue/fit_call.h"
#include "dialogue/prep_test_support.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using testing::FitCall;
using testing::floatFromBits;
using testing::printedMessages;
using testing::sameBits;

using testing::kNaN;

class P2GLMTest : public testing::ErrorStateTest {
 protected:
  // Runs the stage, which must stop the run, and compares the printed
  // messages (all TERMINAL unless a code is listed as fatal).
  void expectStop(FitCall& call,
                  const std::vector<std::pair<int, std::string>>& expected,
                  const char* word = "TERMINAL") {
    console.clear();
    resetErrorState();
    const std::vector<float> x = call.X;
    EXPECT_THROW(call.prepare(), RunStopped);
    EXPECT_TRUE(sameBits(x, call.X));
    const auto messages = printedMessages(console.records());
    ASSERT_EQ(messages.size(), expected.size()) << console.text();
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(messages[k].word, word);
      EXPECT_EQ(messages[k].routine, "P2GLM");
      EXPECT_EQ(messages[k].code, expected[k].first);
      EXPECT_EQ(messages[k].text, expected[k].second);
    }
  }
  // No terminal or fatal message was printed.
  void expectNoError() {
    for (const auto& message : printedMessages(console.records())) {
      EXPECT_TRUE(message.word != "TERMINAL" && message.word != "FATAL")
          << message.word << " " << message.code << ": " << message.text;
    }
  }
  std::vector<int> order(const FitCall& call) const {
    return std::vector<int>(call.IWKORD.begin(), call.IWKORD.begin() + call.NROW);
  }
};

TEST_F(P2GLMTest, OptionModelAndEstimateChecksReportTheirCodes) {
  struct Case {
    std::function<void(FitCall&)> change;
    std::vector<std::pair<int, std::string>> expected;
  };
  const std::string range = " must be greater than or equal to ";
  const std::vector<Case> cases = {
      {[](FitCall& c) { c.NROW = 0; }, {{1, "NROW = 0. NROW must be greater than or equal to 1."}}},
      {[](FitCall& c) { c.LDX = 5; },
       {{2, "LDX = 5. LDX must be greater than or equal to NROW = 6."}}},
      {[](FitCall& c) { c.LDCASE = 5; },
       {{3, "LDCASE = 5. LDCASE must be greater than or equal to NROW = 6."}}},
      {[](FitCall& c) {
         c.NCOL = 1;
         c.IRT = 9;
       },
       {{4, "NCOL = 1. NCOL must be greater than or equal to 2."}}},
      {[](FitCall& c) { c.IRT = 0; },
       {{5, "IRT = 0. IRT must be greater than or equal to 1 and less than or equal to 4."}}},
      {[](FitCall& c) { c.IFRQ = 5; },
       {{6, "IFRQ = 5. IFRQ must be greater than or equal to 0 and less than or equal to 4."}}},
      {[](FitCall& c) { c.IFIX = -1; },
       {{7, "IFIX = -1. IFIX must be greater than or equal to 0 and less than or equal to 4."}}},
      {[](FitCall& c) { c.ICEN = 5; },
       {{8, "ICEN = 5. ICEN must be greater than or equal to 0 and less than or equal to 4."}}},
      {[](FitCall& c) { c.ISTRAT = 9; },
       {{9, "ISTRAT = 9. ISTRAT must be greater than or equal to 0 and less than or equal to 4."}}},
      {[](FitCall& c) {
         c.MAXIT = -1;
         c.EPS = -1.0f;
         c.RATIO = -0.5f;
       },
       {{10, "MAXIT = -1. MAXIT must be greater than or equal to 0."},
        {11, "EPS = -1.000000E+00. EPS must be greater than or equal to zero."},
        {12, "RATIO = -5.000000E-01. If RATIO is less than zero, it must be equal to -1.0."}}},
      // Each group of checks ends the stage before the next group is made.
      {[](FitCall& c) {
         c.MAXIT = -1;
         c.NEF = 0;
         c.ITIE = 2;
       },
       {{10, "MAXIT = -1. MAXIT must be greater than or equal to 0."}}},
      {[](FitCall& c) {
         c.NEF = 0;
         c.INIT = 2;
       },
       {{15, "NEF = 0. NEF must be greater than or equal to 1."}}},
      {[](FitCall& c) {
         c.INDEF = {7};
         c.ITIE = 2;
       },
       {{17,
         "Variable 1 in effect 1 is given as 7 in INDEF. An index greater than NCOL = 4 or less "
         "than 1 is not allowed."}}},
      {[](FitCall& c) { c.NCLVAR = -1; },
       {{13, "NCLVAR = -1. NCLVAR must be greater than or equal to 0."}}},
      {[](FitCall& c) {
         c.NCLVAR = 2;
         c.INDCL = {0, 5};
       },
       {{14, "INDCL(1) = 0 must be greater than zero and less than NCOL = 4."},
        {14, "INDCL(2) = 5 must be greater than zero and less than NCOL = 4."}}},
      {[](FitCall& c) { c.NEF = 0; }, {{15, "NEF = 0. NEF must be greater than or equal to 1."}}},
      {[](FitCall& c) { c.NVEF = {0}; },
       {{16, "NVEF(1) = 0. An effect must have at least one variable."}}},
      {[](FitCall& c) { c.INDEF = {5}; },
       {{17,
         "Variable 1 in effect 1 is given as 5 in INDEF. An index greater than NCOL = 4 or less "
         "than 1 is not allowed."}}},
      {[](FitCall& c) { c.MAXIT = 0; }, {{18, "INIT = 0 must equal 1 when MAXIT is zero."}}},
      {[](FitCall& c) { c.INIT = 2; },
       {{18, "INIT = 2 must equal 0 or 1 when MAXIT is greater than zero."}}},
      {[](FitCall& c) {
         c.ITIE = 2;
         c.IPRINT = 3;
         c.MAXCL = -1;
       },
       {{19, "ITIE = 2. ITIE must be greater than or equal to 0 and less than or equal to 1."},
        {20, "IPRINT = 3. IPRINT must be greater than or equal to 0 and less than or equal to 2."},
        {21, "MAXCL = -1. MAXCL must be greater than or equal to 0."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.front().second);
    FitCall call;
    c.change(call);
    expectStop(call, c.expected);
    EXPECT_EQ(call.ISTRNUM, std::vector<int>(6, 7));
    EXPECT_EQ(call.NMISSROW, -3);
  }
}

TEST_F(P2GLMTest, CoefficientCountIsCheckedAgainstTheLeadingDimensionsAsAtTheEntry) {
  struct Case {
    int LDCOEF;
    int LDCOV;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {4, 0, "LDCOV = 0. LDCOV must be greater than or equal to NCOEF = 1."},
      {0, 4, "LDCOEF = 0. LDCOEF must be greater than or equal to NCOEF = 1."},
      // Both are recorded, in the entry's order; the later one is shown.
      {0, 0, "LDCOEF = 0. LDCOEF must be greater than or equal to NCOEF = 1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    FitCall call;
    call.LDCOEF = c.LDCOEF;
    call.LDCOV = c.LDCOV;
    expectStop(call, {{9, c.expected}}, "FATAL");
  }
}

TEST_F(P2GLMTest, ScreeningErrorsStopOnceTheirWeightExceedsTen) {
  // Eight negative frequencies weigh 2 each: the sixth passes the limit.
  FitCall frequencies;
  std::vector<float> data(8 * 3, 1.0f);
  for (int i = 0; i < 8; ++i) {
    data[i] = 10.0f - static_cast<float>(i);  // times
    data[16 + i] = -1.5f;                     // frequencies
  }
  data[3] = kNaN;  // a missing time, replaced during screening and restored
  frequencies.setData(8, 3, data);
  frequencies.ICEN = 0;
  frequencies.ISTRAT = 0;
  frequencies.IFRQ = 3;
  frequencies.INDEF = {2};
  std::vector<std::pair<int, std::string>> expected;
  for (int i = 1; i <= 6; ++i) {
    expected.push_back({22,
                        "X(" + std::to_string(i) +
                            ",3) = -1.500000E+00. All observation frequencies must be positive."});
  }
  expectStop(frequencies, expected);

  // Twelve invalid censoring codes weigh 1 each: the eleventh passes it.
  FitCall codes;
  data.assign(12 * 3, 1.0f);
  for (int i = 0; i < 12; ++i) data[12 + i] = (i % 2 == 0) ? 3.5f : -0.5f;
  codes.setData(12, 3, data);
  codes.ISTRAT = 0;
  codes.INDEF = {3};
  expected.clear();
  for (int i = 1; i <= 11; ++i) {
    expected.push_back({23,
                        "X(" + std::to_string(i) +
                            ",2) = " + (i % 2 == 1 ? "3.500000E+00" : "-5.000000E-01") +
                            ". All censoring codes must be either 0 or 1."});
  }
  expectStop(codes, expected);

  // A single bad value stops the stage after the whole scan.
  FitCall one;
  one.X[7] = 4.0f;
  expectStop(one, {{23, "X(2,2) = 4.000000E+00. All censoring codes must be either 0 or 1."}});

  // ... and before the classification values are gathered (too many for MAXCL here).
  FitCall withClasses;
  withClasses.X[7] = 4.0f;
  withClasses.NCLVAR = 1;
  withClasses.INDCL = {4};
  withClasses.MAXCL = 3;
  expectStop(withClasses,
             {{23, "X(2,2) = 4.000000E+00. All censoring codes must be either 0 or 1."}});
}

TEST_F(P2GLMTest, ScreeningFlagsRowsAndRestoresEveryReplacedEntryExactly) {
  const float quietNaN = kNaN;
  const float payloadNaN = floatFromBits(0x7FC12345u);
  const float negativeNaN = floatFromBits(0xFFC00000u);
  // Columns: time, code, stratum, covariate, frequency, fixed term.
  // Row: 1 used; 2 frequency 0; 3 frequency NaN; 4 fixed term NaN; 5 code
  // NaN; 6 time NaN; 7 code 1.5 (= 2); 8 code 2.5 (= 3); 9 stratum NaN, kept;
  // 10 code 0.4; 11 code 1.49; 12 time 1.2344e30 given by the caller.
  const std::vector<float> data = {
      9,    8,    7,        6,        5,           payloadNaN,
      4,    3,    2.5f,     2,        1.5f,        kMissingMarker,  // time
      0,    1,    0,        0,        negativeNaN, 0,
      1.5f, 2.5f, 0,        0.4f,     1.49f,       1,  // code
      1,    1,    1,        1,        1,           2,
      2,    2,    quietNaN, 2,        1,           2,  // stratum
      0.3f, 0.1f, -0.2f,    0.5f,     0.9f,        -0.7f,
      0.2f, 0.4f, -0.1f,    0.6f,     -0.3f,       0.8f,  // covariate
      1,    0,    quietNaN, 1,        1,           1,
      1,    1,    1,        2,        1,           1,  // frequency
      0,    0,    0,        quietNaN, 0,           0,
      0,    0,    0,        0,        0,           0};  // fixed term
  FitCall call;
  call.setData(12, 6, data);
  call.IFRQ = 5;
  call.IFIX = 6;
  call.prepare();
  EXPECT_TRUE(sameBits(data, call.X));
  const std::vector<bool> leftOut = {
      false, true, true, true, true, true, true, true, false, false, false, false};
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i + 1);
    if (leftOut[i]) {
      EXPECT_EQ(call.ISTRNUM[i], -1);
    } else {
      EXPECT_GE(call.ISTRNUM[i], 0);
    }
  }
  // Stratum 1: rows 1 to 5 and 11, times descending. Stratum 2 starts with
  // the two times 1.2344e30: the caller's (row 12, censored) ahead of the
  // marker of the missing time (row 6, a failure). The row with the missing
  // stratum comes last.
  EXPECT_EQ(order(call).back(), 9);
  EXPECT_EQ(order(call), (std::vector<int>{1, 2, 3, 4, 5, 11, 12, 6, 7, 8, 10, 9}));
}

TEST_F(P2GLMTest, AStopOfTheRunAtAnyDepthLeavesXAsGiven) {
  // Routines registered beforehand bring the stack near its limit of 50
  // levels, so that the registration of some routine called inside the stage
  // stops the run: in the recount on the screened matrix (depth 48), or in
  // the iterations on the transposed matrix and their report (47 to 45). X,
  // with a missing time replaced meanwhile, must come back as given every
  // time.
  FitCall given;
  given.X[2] = kNaN;
  given.IPRINT = 2;
  int stops = 0;
  for (int depth = 40; depth <= 48; ++depth) {
    SCOPED_TRACE(depth);
    FitCall call = given;
    resetErrorState();
    console.clear();
    for (int level = 1; level <= depth; ++level) E1PSH("OUTER");
    try {
      call.prepare();
    } catch (const RunStopped&) {
      ++stops;
    }
    EXPECT_TRUE(sameBits(given.X, call.X));
  }
  resetErrorState();
  EXPECT_GE(stops, 4);
}

// Rows of (time, code, stratum, x1, x2, frequency) as the column-major data
// of a fit call with the two covariates as effects.
void setRows(FitCall& call, const std::vector<std::vector<float>>& rows) {
  const std::size_t n = rows.size();
  std::vector<float> data(n * 6);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < 6; ++j) data[j * n + i] = rows[i][j];
  }
  call.setData(static_cast<int>(n), 6, data);
  call.IFRQ = 6;
  call.NEF = 2;
  call.NVEF = {1, 1};
  call.INDEF = {4, 5};
}

TEST_F(P2GLMTest, RowsOfFrequencyZeroChangeNothingInTheFit) {
  // The fixture's six rows with a second covariate that is constant within
  // each stratum, each of frequency 1; then the same with two rows of
  // frequency 0 and -0 whose covariates would move the estimates and means,
  // and make the second covariate vary, if any of their values entered the
  // fit.
  const std::vector<std::vector<float>> used = {{5.5f, 0, 1, 0.3f, 2, 1},
                                                {2.25f, 1, 2, -1.2f, 5, 1},
                                                {8.0f, 0, 1, 0.8f, 2, 1},
                                                {3.5f, 0, 2, 1.9f, 5, 1},
                                                {1.75f, 1, 1, -0.4f, 2, 1},
                                                {6.0f, 0, 2, 0.1f, 5, 1}};
  std::vector<std::vector<float>> withZeros = used;
  withZeros.insert(withZeros.begin() + 2, {4.0f, 0, 1, 50.0f, -7, 0.0f});
  withZeros.push_back({7.0f, 0, 2, -30.0f, 9, -0.0f});
  FitCall plain;
  setRows(plain, used);
  plain.fit();
  ASSERT_EQ(console.text(), "");
  FitCall zeros;
  setRows(zeros, withZeros);
  zeros.fit();
  EXPECT_EQ(console.text(), "");
  EXPECT_EQ(zeros.NMISSROW, 0);
  EXPECT_EQ(zeros.ISTRNUM[2], -1);
  EXPECT_EQ(zeros.ISTRNUM[7], -1);
  EXPECT_FLOAT_EQ(zeros.LOGLIK, plain.LOGLIK);
  for (int j = 0; j < 2; ++j) {
    SCOPED_TRACE(::testing::Message() << "coefficient " << j + 1);
    EXPECT_FLOAT_EQ(zeros.XBAR[j], plain.XBAR[j]);
    // Column 1 estimates, 2 standard errors, 3 and 4 the z and p values,
    // which are NaN for the coefficient that is not estimated.
    for (int column = 0; column < 4; ++column) {
      const float a = zeros.COEF[4 * column + j];
      const float b = plain.COEF[4 * column + j];
      EXPECT_TRUE(std::isnan(a) ? std::isnan(b) : a == b)
          << "column " << column + 1 << ": " << a << " and " << b;
    }
    EXPECT_FLOAT_EQ(zeros.COV[5 * j], plain.COV[5 * j]);
  }
  // The second covariate does not vary within a stratum: not estimated.
  EXPECT_EQ(zeros.COEF[1], 0.0f);
}

TEST_F(P2GLMTest, OrdersByStratumThenDescendingTimeThenCensoredFirst) {
  FitCall strata;
  strata.prepare();
  EXPECT_EQ(order(strata), (std::vector<int>{3, 1, 5, 6, 4, 2}));

  FitCall ties;
  ties.setData(5,
               3,
               {4,
                4,
                4,
                2,
                7,  //
                0,
                1,
                0,
                1,
                0,  //
                0.1f,
                0.2f,
                0.3f,
                0.4f,
                0.5f});
  ties.ISTRAT = 0;
  ties.INDEF = {3};
  ties.prepare();
  const std::vector<int> tieOrder = order(ties);
  EXPECT_EQ(tieOrder[0], 5);
  EXPECT_EQ(tieOrder[1], 2);  // censored before the failures at time 4
  EXPECT_TRUE((tieOrder[2] == 1 && tieOrder[3] == 3) || (tieOrder[2] == 3 && tieOrder[3] == 1));
  EXPECT_EQ(tieOrder[4], 4);

  FitCall timeOnly = ties;
  timeOnly.ICEN = 0;
  timeOnly.X = {4,
                1,
                6,
                2,
                7,  //
                0,
                1,
                0,
                1,
                0,  //
                0.1f,
                0.2f,
                0.3f,
                0.4f,
                0.5f};
  timeOnly.prepare();
  EXPECT_EQ(order(timeOnly), (std::vector<int>{5, 3, 1, 4, 2}));

  // Missing stratum last, missing time first within its stratum.
  FitCall missing;
  missing.setData(4,
                  4,
                  {1,
                   5,
                   3,
                   kNaN,  //
                   0,
                   0,
                   0,
                   0,  //
                   2,
                   kNaN,
                   1,
                   2,  //
                   0.1f,
                   0.2f,
                   0.3f,
                   0.4f});
  const std::vector<float> given = missing.X;
  missing.prepare();
  EXPECT_EQ(order(missing), (std::vector<int>{3, 4, 1, 2}));
  EXPECT_TRUE(sameBits(given, missing.X));
}

TEST_F(P2GLMTest, ExtraRowsBeyondNROWAreCarriedAlongUntouched) {
  FitCall call;
  std::vector<float> x(9 * 4, kNaN);
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 6; ++i) x[j * 9 + i] = call.X[j * 6 + i];
  }
  x[6] = -50.0f;  // an extra row's time, which must not be screened or sorted
  call.X = x;
  call.LDX = 9;
  call.prepare();
  EXPECT_TRUE(sameBits(x, call.X));
  EXPECT_EQ(order(call), (std::vector<int>{3, 1, 5, 6, 4, 2}));
}

TEST_F(P2GLMTest, CallersOrderIsCheckedWithinEachRunOfAStratum) {
  // Stratum 1 comes in two runs; each run starts a new reference time.
  FitCall runs;
  runs.setData(6, 4, {5,    3,     9,    1,    8,     2,  //
                      0,    0,     0,    0,    1,     0,  //
                      1,    1,     2,    2,    1,     1,  //
                      0.3f, -1.2f, 0.8f, 1.9f, -0.4f, 0.1f});
  runs.ITIE = 1;
  runs.prepare();
  EXPECT_EQ(order(runs), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(printedMessages(console.records()).size(), 0u);

  // A rising time is reported once, at its first occurrence.
  FitCall rising = runs;
  rising.X = {5,    6,     7,    1,    8,     9,  //
              0,    0,     0,    0,    1,     0,  //
              1,    1,     1,    2,    2,     2,  //
              0.3f, -1.2f, 0.8f, 1.9f, -0.4f, 0.1f};
  expectStop(rising,
             {{25,
               "ITIE = 1 but the data are not sorted by time within group on column IRT = 1 of "
               "X."}});
}

// Without INIT = 1 the iterations start from 0, whatever the caller's
// coefficient column holds: one iteration from a column of 5s and one from
// zeros end at the same estimates and log-likelihood.
TEST_F(P2GLMTest, WithoutInitialEstimatesTheIterationsStartFromZero) {
  FitCall fromZero;
  fromZero.MAXIT = 1;
  fromZero.fit();
  FitCall fromFives;
  fromFives.MAXIT = 1;
  std::fill(fromFives.COEF.begin(), fromFives.COEF.end(), 5.0f);
  fromFives.fit();
  ASSERT_EQ(fromFives.NCOEF, fromZero.NCOEF);
  EXPECT_NE(fromZero.COEF[0], 0.0f);
  EXPECT_TRUE(
      sameBits(std::vector<float>(fromFives.COEF.begin(), fromFives.COEF.begin() + fromZero.NCOEF),
               std::vector<float>(fromZero.COEF.begin(), fromZero.COEF.begin() + fromZero.NCOEF)));
  EXPECT_EQ(fromFives.LOGLIK, fromZero.LOGLIK);
}

// The frequency column may stand anywhere, the first column included: the
// fixture's study with frequencies 2, 1, 3, 1, 1, 2 in column 1 fits as with
// them in the last column, and both as with the rows repeated.
TEST_F(P2GLMTest, FrequenciesCountAlikeInTheFirstAndTheLastColumn) {
  const std::vector<float> frequencies = {2, 1, 3, 1, 1, 2};
  FitCall base;
  base.fit();
  FitCall first;
  std::vector<float> data = frequencies;
  data.insert(data.end(), base.X.begin(), base.X.end());
  first.setData(6, 5, data);
  first.IFRQ = 1;
  first.IRT = 2;
  first.ICEN = 3;
  first.ISTRAT = 4;
  first.INDEF = {5};
  first.fit();
  FitCall last;
  data = base.X;
  data.insert(data.end(), frequencies.begin(), frequencies.end());
  last.setData(6, 5, data);
  last.IFRQ = 5;
  last.fit();
  FitCall repeated;
  data.clear();
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 6; ++row) {
      for (int copy = 0; copy < static_cast<int>(frequencies[row]); ++copy) {
        data.push_back(base.X[static_cast<std::size_t>(column * 6 + row)]);
      }
    }
  }
  repeated.setData(10, 4, data);
  repeated.fit();
  ASSERT_EQ(first.NCOEF, 1);
  EXPECT_EQ(first.LOGLIK, last.LOGLIK);
  EXPECT_EQ(first.COEF[0], last.COEF[0]);
  EXPECT_EQ(first.COV[0], last.COV[0]);
  EXPECT_FLOAT_EQ(first.LOGLIK, repeated.LOGLIK);
  EXPECT_FLOAT_EQ(first.COEF[0], repeated.COEF[0]);
  // The frequencies matter: without them the fit is another.
  EXPECT_NE(first.LOGLIK, base.LOGLIK);
}

TEST_F(P2GLMTest, NaNToleranceAndRatioPassTheChecks) {
  FitCall call;
  call.EPS = kNaN;
  call.RATIO = kNaN;
  call.MAXIT = 0;
  call.INIT = 1;
  const std::vector<float> x = call.X;
  call.prepare();
  EXPECT_TRUE(sameBits(x, call.X));
  for (const auto& message : printedMessages(console.records())) {
    EXPECT_NE(message.word, "TERMINAL") << message.text;
  }
}

// The last accepted value of every checked argument, at each end of its
// range: the stage reports no error and fits (a warning about the fit itself
// may come). The data are the
// fixture's, rearranged where a column role moves to the last column.
TEST_F(P2GLMTest, EveryArgumentAcceptsTheEndsOfItsRange) {
  // The fixture's columns (time, code, stratum, covariate) with a fifth of
  // frequencies 1 or fixed terms 0, where a role takes the last column.
  auto withFifthColumn = [](FitCall& c, float value) {
    std::vector<float> data = c.X;
    data.insert(data.end(), 6, value);
    c.setData(6, 5, data);
  };
  struct Case {
    const char* name;
    std::function<void(FitCall&)> change;
  };
  const std::vector<Case> cases = {
      {"NCOL = 2, IRT = 1 and no other role",
       [](FitCall& c) {
         c.setData(
             6, 2, {5.5f, 2.25f, 8.0f, 3.5f, 1.75f, 6.0f, 0.3f, -1.2f, 0.8f, 1.9f, -0.4f, 0.1f});
         c.ICEN = 0;
         c.ISTRAT = 0;
         c.INDEF = {2};
       }},
      {"IRT = NCOL",
       [](FitCall& c) {
         c.setData(6, 4, {0.3f, -1.2f, 0.8f, 1.9f, -0.4f, 0.1f, 0,     1,    0,    0,     1,   0, 1,
                          2,    1,     2,    1,    2,     5.5f, 2.25f, 8.0f, 3.5f, 1.75f, 6.0f});
         c.IRT = 4;
         c.INDEF = {1};
       }},
      {"IFRQ = NCOL",
       [&](FitCall& c) {
         withFifthColumn(c, 1.0f);
         c.IFRQ = 5;
       }},
      {"IFIX = NCOL",
       [&](FitCall& c) {
         withFifthColumn(c, 0.0f);
         c.IFIX = 5;
       }},
      {"ICEN = NCOL",
       [](FitCall& c) {
         c.setData(
             6, 4, {5.5f, 2.25f, 8.0f, 3.5f, 1.75f, 6.0f, 0.3f, -1.2f, 0.8f, 1.9f, -0.4f, 0.1f,
                    1,    2,     1,    2,    1,     2,    0,    1,     0,    0,    1,     0});
         c.ICEN = 4;
         c.INDEF = {2};
       }},
      {"ISTRAT = NCOL",
       [](FitCall& c) {
         c.setData(6, 4, {5.5f, 2.25f, 8.0f, 3.5f, 1.75f, 6.0f, 0, 1, 0, 0, 1, 0,
                          0.3f, -1.2f, 0.8f, 1.9f, -0.4f, 0.1f, 1, 2, 1, 2, 1, 2});
         c.ISTRAT = 4;
         c.INDEF = {3};
       }},
      {"INDEF = 1 and INDEF = NCOL, two effects",
       [](FitCall& c) {
         c.setData(6, 5, {0.5f,  0.1f, -0.2f, 0.7f, -0.9f, 0.3f,  5.5f, 2.25f, 8.0f,  3.5f,
                          1.75f, 6.0f, 0,     1,    0,     0,     1,    0,     1,     2,
                          1,     2,    1,     2,    0.3f,  -1.2f, 0.8f, 1.9f,  -0.4f, 0.1f});
         c.IRT = 2;
         c.ICEN = 3;
         c.ISTRAT = 4;
         c.NEF = 2;
         c.NVEF = {1, 1};
         c.INDEF = {1, 5};
       }},
      {"MAXIT = 0 with INIT = 1",
       [](FitCall& c) {
         c.MAXIT = 0;
         c.INIT = 1;
       }},
      {"MAXIT = 1 with INIT = 1",
       [](FitCall& c) {
         c.MAXIT = 1;
         c.INIT = 1;
       }},
      {"EPS = 0", [](FitCall& c) { c.EPS = 0.0f; }},
      {"EPS = -0", [](FitCall& c) { c.EPS = -0.0f; }},
      {"RATIO = 0", [](FitCall& c) { c.RATIO = 0.0f; }},
      {"RATIO = -0", [](FitCall& c) { c.RATIO = -0.0f; }},
      {"RATIO = -1", [](FitCall& c) { c.RATIO = -1.0f; }},
      {"ITIE = 1, rows in order",
       [](FitCall& c) {
         c.setData(6, 4, {8.0f, 5.5f, 1.75f, 6.0f, 3.5f, 2.25f, 0,    0,     1,    0,    0,    1, 1,
                          1,    1,    2,     2,    2,    0.8f,  0.3f, -0.4f, 0.1f, 1.9f, -1.2f});
         c.ITIE = 1;
       }},
      {"IPRINT = 2", [](FitCall& c) { c.IPRINT = 2; }},
      {"IPRINT = 1", [](FitCall& c) { c.IPRINT = 1; }},
      {"MAXCL = 0 without classification variables", [](FitCall& c) { c.MAXCL = 0; }},
      {"a classification variable in column NCOL with MAXCL its two values",
       [&](FitCall& c) {
         std::vector<float> data = c.X;
         for (int i = 0; i < 6; ++i) data.push_back(i % 2 == 0 ? 1.0f : 3.0f);
         c.setData(6, 5, data);
         c.NCLVAR = 1;
         c.INDCL = {5};
         c.MAXCL = 2;
         c.CLVAL.assign(2, 0.0f);
         c.NEF = 2;
         c.NVEF = {1, 1};
         c.INDEF = {4, 5};
       }},
      {"LDX = NROW + 1 and LDCASE = NROW + 1",
       [](FitCall& c) {
         std::vector<float> data;
         for (int j = 0; j < 4; ++j) {
           data.insert(data.end(), c.X.begin() + 6 * j, c.X.begin() + 6 * j + 6);
           data.push_back(-1.0f);
         }
         c.X = data;
         c.LDX = 7;
         c.LDCASE = 7;
         c.CASE.assign(35, 0.0f);
       }},
      {"LDCOEF = LDCOV = NCOEF",
       [](FitCall& c) {
         c.LDCOEF = 1;
         c.LDCOV = 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FitCall call;
    c.change(call);
    console.clear();
    resetErrorState();
    const int coefficients = call.NCLVAR > 0 ? 2 : call.NEF;
    EXPECT_NO_THROW(call.prepare(coefficients));
    expectNoError();
    EXPECT_EQ(call.NMISSROW, 0);
    EXPECT_GE(call.ISTRNUM[0], 1);
    EXPECT_TRUE(std::isfinite(call.LOGLIK));
  }
}

// The screening's boundaries: censoring codes rounded to the nearest
// integer, halves away from zero, on both sides of each half; frequencies
// at and next to 0; and the error weight at its limit of 10, up to which
// the scan goes on and reports every error.
TEST_F(P2GLMTest, ScreeningBoundariesAreExact) {
  struct Code {
    float value;
    bool used;     // 0 or 1 after rounding
    bool failure;  // 0 after rounding
  };
  const float below = 0.49999997f;  // the float just below 0.5
  const Code codes[] = {{below, true, true},
                        {0.5f, true, false},
                        {-below, true, true},
                        {1.4999999f, true, false},
                        {1.5f, false, false},
                        {2.5f, false, false},
                        {3.4999998f, false, false},
                        {-0.0f, true, true}};
  for (const Code& code : codes) {
    SCOPED_TRACE(code.value);
    FitCall call;
    call.X[6] = code.value;  // row 1's code
    call.prepare();
    expectNoError();
    EXPECT_EQ(call.ISTRNUM[0] >= 0, code.used);
    console.clear();
  }
  // 3.5 and -0.5 round outside 0..3.
  for (float value : {3.5f, -0.5f}) {
    SCOPED_TRACE(value);
    FitCall call;
    call.X[6] = value;
    EXPECT_THROW(call.prepare(), RunStopped);
    const auto messages = printedMessages(console.records());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].code, 23);
    console.clear();
    resetErrorState();
  }
  // Frequencies: 0 and -0 leave the row out, the smallest positive one
  // keeps it, the smallest negative one is an error.
  const float frequencies[] = {0.0f, -0.0f, 1e-45f};
  for (float frequency : frequencies) {
    SCOPED_TRACE(frequency);
    FitCall call;
    std::vector<float> data = call.X;
    data.insert(data.end(), 6, 1.0f);
    data[24] = frequency;
    call.setData(6, 5, data);
    call.IFRQ = 5;
    call.prepare();
    expectNoError();
    EXPECT_EQ(call.ISTRNUM[0] >= 0, frequency > 0.0f);
    console.clear();
  }
  // Five negative frequencies weigh exactly 10: the scan goes on to the
  // censoring code of the last row, and all six errors are reported.
  FitCall weight;
  std::vector<float> data(7 * 3, 1.0f);
  for (int i = 0; i < 7; ++i) {
    data[i] = 10.0f - static_cast<float>(i);  // times
    data[7 + i] = 0.0f;                       // codes
  }
  for (int i = 0; i < 5; ++i) data[14 + i] = -1e-45f;  // frequencies
  data[7 + 6] = 7.0f;                                  // row 7's code
  weight.setData(7, 3, data);
  weight.ISTRAT = 0;
  weight.IFRQ = 3;
  weight.INDEF = {1};
  std::vector<std::pair<int, std::string>> expected;
  for (int i = 1; i <= 5; ++i) {
    expected.push_back({22,
                        "X(" + std::to_string(i) +
                            ",3) = -1.401298E-45. All observation frequencies must be positive."});
  }
  expected.push_back({23, "X(7,2) = 7.000000E+00. All censoring codes must be either 0 or 1."});
  expectStop(weight, expected);
}

// Whatever an earlier use left in the work arrays changes nothing: every
// output, bit for bit, and the printed text, for a fit that converges, one
// that forms strata and one with a classification variable, reported at
// the fullest level.
TEST_F(P2GLMTest, LeftoverWorkArrayContentsChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(FitCall&)> change;
    int coefficients;
  };
  const std::vector<Case> cases = {
      {"converging", [](FitCall&) {}, 1},
      {"forming strata", [](FitCall& c) { c.RATIO = 0.5f; }, 1},
      {"with a classification variable",
       [](FitCall& c) {
         std::vector<float> data = c.X;
         for (int i = 0; i < 6; ++i) data.push_back(i % 3 == 0 ? 1.0f : 3.0f);
         c.setData(6, 5, data);
         c.NCLVAR = 1;
         c.INDCL = {5};
         c.NEF = 2;
         c.NVEF = {1, 1};
         c.INDEF = {4, 5};
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FitCall fresh;
    c.change(fresh);
    fresh.IPRINT = 2;
    FitCall used = fresh;
    console.clear();
    resetErrorState();
    fresh.prepare(c.coefficients, 0);
    const std::string printed = console.text();
    console.clear();
    resetErrorState();
    // -1: as integers, out of every range; as reals, large and negative.
    used.prepare(c.coefficients, -1);
    EXPECT_EQ(console.text(), printed);
    EXPECT_TRUE(sameBits(used.COEF, fresh.COEF));
    EXPECT_TRUE(sameBits({used.LOGLIK}, {fresh.LOGLIK}));
    EXPECT_TRUE(sameBits(used.COV, fresh.COV));
    EXPECT_TRUE(sameBits(used.XBAR, fresh.XBAR));
    EXPECT_TRUE(sameBits(used.CASE, fresh.CASE));
    EXPECT_TRUE(sameBits(used.STEP, fresh.STEP));
    EXPECT_EQ(used.ISTRNUM, fresh.ISTRNUM);
    EXPECT_EQ(used.NMISSROW, fresh.NMISSROW);
    EXPECT_EQ(used.NCLVAL, fresh.NCLVAL);
    EXPECT_TRUE(sameBits(used.CLVAL, fresh.CLVAL));
    EXPECT_TRUE(sameBits(used.X, fresh.X));
  }
}

// A column index of 0 stands for the default of its role: no frequency
// column is a column of ones, no fixed term a column of zeros, no censoring
// code a column of failures, no stratum column one stratum. Each fit with
// the index 0 equals the fit with the default column, bit for bit.
TEST_F(P2GLMTest, AnAbsentColumnIsItsDefaultColumn) {
  struct Case {
    const char* name;
    float value;  // of the explicit column, appended as column 5
    std::function<void(FitCall&)> absent;
    std::function<void(FitCall&)> explicitColumn;
  };
  const std::vector<Case> cases = {
      {"frequency", 1.0f, [](FitCall& c) { c.IFRQ = 0; }, [](FitCall& c) { c.IFRQ = 5; }},
      {"fixed term", 0.0f, [](FitCall& c) { c.IFIX = 0; }, [](FitCall& c) { c.IFIX = 5; }},
      {"censoring code", 0.0f, [](FitCall& c) { c.ICEN = 0; }, [](FitCall& c) { c.ICEN = 5; }},
      {"stratum", 1.0f, [](FitCall& c) { c.ISTRAT = 0; }, [](FitCall& c) { c.ISTRAT = 5; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FitCall absent;
    std::vector<float> data = absent.X;
    data.insert(data.end(), 6, c.value);
    absent.setData(6, 5, data);
    FitCall given = absent;
    c.absent(absent);
    c.explicitColumn(given);
    absent.IPRINT = 2;
    given.IPRINT = 2;
    console.clear();
    resetErrorState();
    absent.prepare();
    const std::string printed = console.text();
    console.clear();
    resetErrorState();
    given.prepare();
    EXPECT_EQ(console.text(), printed);
    EXPECT_TRUE(sameBits(given.COEF, absent.COEF));
    EXPECT_TRUE(sameBits({given.LOGLIK}, {absent.LOGLIK}));
    EXPECT_TRUE(sameBits(given.COV, absent.COV));
    EXPECT_TRUE(sameBits(given.CASE, absent.CASE));
    EXPECT_EQ(given.ISTRNUM, absent.ISTRNUM);
  }
}

// The leading dimensions are compared with NROW only when there is a row:
// with NROW = 0 the size's own message is the only one, however small LDX
// and LDCASE are; with NROW = 1 both comparisons are made.
TEST_F(P2GLMTest, LeadingDimensionsAreJudgedOnlyAgainstRowsThatExist) {
  FitCall none;
  none.NROW = 0;
  none.LDX = -1;
  none.LDCASE = -1;
  expectStop(none, {{1, "NROW = 0. NROW must be greater than or equal to 1."}});
  FitCall one;
  one.NROW = 1;
  one.LDX = 0;
  one.LDCASE = 0;
  expectStop(one,
             {{2, "LDX = 0. LDX must be greater than or equal to NROW = 1."},
              {3, "LDCASE = 0. LDCASE must be greater than or equal to NROW = 1."}});
}

}  // namespace
}  // namespace pctdiff
