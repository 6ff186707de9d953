#include "dialogue/fit_entry.h"

#include <gtest/gtest.h>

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
using testing::printedMessages;
using testing::sameBits;

struct Expected {
  const char* word;
  int code;
  const char* routine;
  std::string text;
};

class PHGLMTest : public testing::ErrorStateTest {
 protected:
  // Runs the fit, which must stop the run, and compares the printed messages.
  void expectStop(FitCall& call, const std::vector<Expected>& expected) {
    console.clear();
    resetErrorState();
    const std::vector<float> x = call.X;
    EXPECT_THROW(call.fit(), RunStopped);
    EXPECT_TRUE(sameBits(x, call.X));
    const auto messages = printedMessages(console.records());
    ASSERT_EQ(messages.size(), expected.size()) << console.text();
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(messages[k].word, expected[k].word);
      EXPECT_EQ(messages[k].code, expected[k].code);
      EXPECT_EQ(messages[k].routine, expected[k].routine);
      EXPECT_EQ(messages[k].text, expected[k].text);
    }
  }
};

TEST_F(PHGLMTest, EveryCheckReportsItsMessageTypeAndCodeAndFitsNothing) {
  struct Case {
    const char* what;
    std::function<void(FitCall&)> change;
    std::vector<Expected> expected;
  };
  const std::vector<Case> cases = {
      {"NROW",
       [](FitCall& c) { c.NROW = 0; },
       {{"TERMINAL", 1, "PHGLM", "NROW = 0. NROW must be greater than or equal to 1."}}},
      {"LDX",
       [](FitCall& c) { c.LDX = 5; },
       {{"TERMINAL", 2, "PHGLM", "LDX = 5. LDX must be greater than or equal to NROW = 6."}}},
      {"LDCASE",
       [](FitCall& c) { c.LDCASE = 5; },
       {{"TERMINAL", 3, "PHGLM", "LDCASE = 5. LDCASE must be greater than or equal to NROW = 6."}}},
      {"NCOL",
       [](FitCall& c) { c.NCOL = 1; },
       {{"TERMINAL", 4, "PHGLM", "NCOL = 1. NCOL must be greater than or equal to 2."}}},
      {"NEF with classification variables",
       [](FitCall& c) {
         c.NEF = 0;
         c.NCLVAR = 1;
         c.INDCL = {3};
       },
       {{"TERMINAL", 5, "PHGLM", "NEF = 0. NEF must be greater than or equal to 1."}}},
      {"sizes together",
       [](FitCall& c) {
         c.NROW = 0;
         c.NCOL = 1;
         c.NEF = 0;
         c.NCLVAR = -4;
       },
       {{"TERMINAL", 1, "PHGLM", "NROW = 0. NROW must be greater than or equal to 1."},
        {"TERMINAL", 4, "PHGLM", "NCOL = 1. NCOL must be greater than or equal to 2."},
        {"TERMINAL", 5, "PHGLM", "NEF = 0. NEF must be greater than or equal to 1."}}},
      {"NCLVAR",
       [](FitCall& c) { c.NCLVAR = -1; },
       {{"TERMINAL", 6, "PHGLM", "NCLVAR = -1. NCLVAR must be greater than or equal to 0."}}},
      {"INDCL, two out of range",
       [](FitCall& c) {
         c.NCLVAR = 3;
         c.INDCL = {0, 3, 5};
       },
       {{"TERMINAL", 7, "PHGLM", "INDCL(1) = 0 must be greater than zero and less than NCOL = 4."},
        {"TERMINAL",
         7,
         "PHGLM",
         "INDCL(3) = 5 must be greater than zero and less than NCOL = 4."}}},
      {"INDCL out of range returns before the effects are examined",
       [](FitCall& c) {
         c.NCLVAR = 1;
         c.INDCL = {9};
         c.NVEF = {0};
       },
       {{"TERMINAL",
         7,
         "PHGLM",
         "INDCL(1) = 9 must be greater than zero and less than NCOL = 4."}}},
      {"NVEF stops at the first bad effect",
       [](FitCall& c) {
         c.NEF = 3;
         c.NVEF = {1, 0, 1};
         c.INDEF = {4, 99};
       },
       {{"TERMINAL", 8, "PHGLM", "NVEF(2) = 0. An effect must have at least one variable."}}},
      {"INDEF",
       [](FitCall& c) {
         c.NEF = 2;
         c.NVEF = {1, 2};
         c.INDEF = {4, 3, 7};
       },
       {{"TERMINAL",
         9,
         "PHGLM",
         "Variable 2 in effect 2 is given as 7 in INDEF. An index greater than NCOL = 4 or less "
         "than 1 is not allowed."}}},
      {"CLVAL capacity",
       [](FitCall& c) {
         c.NCLVAR = 2;
         c.INDCL = {2, 3};
         c.NCLVAL = {0, 0};
         c.MAXCL = 3;
       },
       {{"FATAL",
         4,
         "PHGLM",
         "The number of distinct values of the classification variables exceeds MAXCL = 3."}}},
      {"single-valued classification variable",
       [](FitCall& c) {
         c.NCLVAR = 1;
         c.INDCL = {3};
         for (int i = 12; i < 18; ++i) c.X[i] = 1.0f;
       },
       {{"FATAL",
         8,
         "PHGLM",
         "NCLVAL(1) = 1. The number of distinct values for each classification variable must be "
         "greater than one."}}},
      {"LDCOV",
       [](FitCall& c) { c.LDCOV = 0; },
       {{"FATAL", 9, "PHGLM", "LDCOV = 0. LDCOV must be greater than or equal to NCOEF = 1."}}},
      {"LDCOEF",
       [](FitCall& c) { c.LDCOEF = 0; },
       {{"FATAL", 9, "PHGLM", "LDCOEF = 0. LDCOEF must be greater than or equal to NCOEF = 1."}}},
      // Both are recorded; one message buffer shows the later one.
      {"LDCOV and LDCOEF",
       [](FitCall& c) {
         c.LDCOV = 0;
         c.LDCOEF = 0;
       },
       {{"FATAL", 9, "PHGLM", "LDCOEF = 0. LDCOEF must be greater than or equal to NCOEF = 1."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FitCall call;
    c.change(call);
    expectStop(call, c.expected);
    EXPECT_EQ(call.ISTRNUM, std::vector<int>(6, 7));
    EXPECT_EQ(call.NMISSROW, -3);
    EXPECT_EQ(call.COEF, std::vector<float>(16, 0.0f));
  }
}

// The columns' places are the caller's: with the times, the censoring
// codes and the strata in any of the first three columns (each of them in
// column 1 once) the fit is the same, ties of a failure with a censored row
// included, and X is given back as it came.
TEST_F(PHGLMTest, TheKeyColumnsInAnyPlaceFitTheSame) {
  FitCall base;
  // Row 4, a failure in stratum 2, ties with row 2, censored there.
  base.X[3] = 2.25f;
  FitCall usual = base;
  usual.fit();
  EXPECT_EQ(console.text(), "");
  // Where the time, censoring and stratum columns go.
  const int places[][3] = {{2, 1, 3}, {3, 2, 1}, {1, 3, 2}};
  for (const auto& place : places) {
    SCOPED_TRACE(::testing::Message() << place[0] << place[1] << place[2]);
    FitCall moved = base;
    for (int column = 0; column < 3; ++column) {
      const auto from = base.X.begin() + 6 * column;
      std::copy(from, from + 6, moved.X.begin() + 6 * (place[column] - 1));
    }
    moved.IRT = place[0];
    moved.ICEN = place[1];
    moved.ISTRAT = place[2];
    const std::vector<float> given = moved.X;
    moved.fit();
    EXPECT_EQ(console.text(), "");
    EXPECT_TRUE(sameBits(moved.X, given));
    EXPECT_TRUE(sameBits(usual.COEF, moved.COEF));
    EXPECT_TRUE(sameBits(usual.COV, moved.COV));
    EXPECT_TRUE(sameBits(usual.CASE, moved.CASE));
    EXPECT_EQ(usual.LOGLIK, moved.LOGLIK);
    EXPECT_EQ(usual.ISTRNUM, moved.ISTRNUM);
  }
}

TEST_F(PHGLMTest, OneRowWithZeroLDXPassesTheEntryAndStopsInThePreparation) {
  FitCall call;
  call.setData(1, 4, {5.0f, 0, 1, 0.5f});
  call.LDX = 0;
  call.LDCASE = 1;
  expectStop(call,
             {{"TERMINAL", 2, "P2GLM", "LDX = 0. LDX must be greater than or equal to NROW = 1."}});
  EXPECT_NE(console.text().find("P2GLM                                5           2    (Called "
                                "internally)"),
            std::string::npos);
}

TEST_F(PHGLMTest, WithoutClassificationVariablesTheirArraysAreNotTouched) {
  FitCall call;
  call.NEF = 2;
  call.NVEF = {1, 1};
  call.INDEF = {4, 3};
  call.INDCL = {-12345};
  call.NCLVAL = {-12345};
  call.CLVAL.assign(1, -7.0f);
  call.MAXCL = 0;
  const std::vector<float> x = call.X;
  call.fit();
  EXPECT_EQ(call.NCOEF, 2);
  EXPECT_EQ(call.INDCL[0], -12345);
  EXPECT_EQ(call.NCLVAL[0], -12345);
  EXPECT_EQ(call.CLVAL[0], -7.0f);
  EXPECT_TRUE(sameBits(x, call.X));
}

TEST_F(PHGLMTest, StorageFailureIsReportedAndTheCallReturns) {
  struct LimitGuard {
    ~LimitGuard() { setWorkStorageLimit(-1); }
  } guard;
  // 0 refuses the first array; 10 lets five arrays through and refuses the
  // sixth (3 * 6 elements), whose predecessors are then released.
  for (long long limit : {0LL, 10LL}) {
    SCOPED_TRACE(limit);
    setWorkStorageLimit(limit);
    FitCall call;
    expectStop(call,
               {{"TERMINAL",
                 11,
                 "PHGLM",
                 "The required storage cannot be allocated. The above workspace allocation is "
                 "based upon NROW = 6, NCOEF = 1, and NCOL = 4, NCLVAR=0, and the elements in "
                 "arrays NVEF, INDEF, and X."}});
  }
}

TEST_F(PHGLMTest, AMarkerValueGainedAsClassLevelCannotOverrunTheWorkArrays) {
  // The stratum column is also a classification variable. Its missing value
  // becomes a level once the screening puts the marker there, so the
  // preparation counts one coefficient more than the entry sized for.
  FitCall call;
  call.X[17] = std::numeric_limits<float>::quiet_NaN();
  call.NCLVAR = 1;
  call.INDCL = {3};
  call.NEF = 2;
  call.NVEF = {1, 1};
  call.INDEF = {3, 4};
  expectStop(call,
             {{"TERMINAL",
               11,
               "P2GLM",
               "The required storage cannot be allocated. The above workspace allocation is "
               "based upon NROW = 6, NCOEF = 2, and NCOL = 4, NCLVAR=1, and the elements in "
               "arrays NVEF, INDEF, and X."}});
}

// The case statistics left out change nothing else: every other output and
// the printed text are the same bit for bit, for a fit that converges, one
// that forms strata and one stopped by its iteration limit; and the report
// that prints them (IPRINT = 2) forms them all the same.
TEST_F(PHGLMTest, WithoutTheCaseStatisticsEveryOtherOutputIsTheSame) {
  struct Case {
    const char* name;
    std::function<void(FitCall&)> change;
  };
  const std::vector<Case> cases = {
      {"converging", [](FitCall&) {}},
      {"forming strata", [](FitCall& c) { c.RATIO = 0.5f; }},
      {"at the iteration limit", [](FitCall& c) { c.MAXIT = 1; }},
      {"from given estimates without iterations",
       [](FitCall& c) {
         c.MAXIT = 0;
         c.INIT = 1;
         c.COEF[0] = 0.25f;
       }},
      {"printing the case analysis", [](FitCall& c) { c.IPRINT = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FitCall with;
    c.change(with);
    FitCall without = with;
    without.caseStatistics = false;
    console.clear();
    resetErrorState();
    with.fit();
    const std::string withText = console.text();
    console.clear();
    resetErrorState();
    without.fit();
    EXPECT_EQ(console.text(), withText);
    EXPECT_EQ(without.NCOEF, with.NCOEF);
    EXPECT_TRUE(sameBits(without.COEF, with.COEF));
    EXPECT_TRUE(sameBits({without.LOGLIK}, {with.LOGLIK}));
    EXPECT_TRUE(sameBits(without.COV, with.COV));
    EXPECT_TRUE(sameBits(without.XBAR, with.XBAR));
    EXPECT_TRUE(sameBits(without.STEP, with.STEP));
    EXPECT_EQ(without.ISTRNUM, with.ISTRNUM);
    EXPECT_EQ(without.NMISSROW, with.NMISSROW);
    EXPECT_TRUE(sameBits(without.X, with.X));
    if (with.IPRINT == 2) {
      EXPECT_TRUE(sameBits(without.CASE, with.CASE));
    }
  }
}

// Every output inside a larger array full of a sentinel: the fit writes its
// results where the contract puts them (NCOEF rows of COEF and COV, NROW
// rows of CASE, NCOEF of XBAR and STEP, NROW of ISTRNUM, the gathered
// values of NCLVAL and CLVAL) and nothing else; X, given with spare rows
// beyond NROW, comes back as given.
TEST_F(PHGLMTest, OutputsInLargerArraysLeaveTheRestAlone) {
  const float sentinel = -777.0f;
  for (int classes = 0; classes <= 1; ++classes) {
    SCOPED_TRACE(classes == 0 ? "one covariate" : "a classification variable as well");
    FitCall call;
    const int nrow = 6;
    const int ldx = nrow + 2;
    std::vector<float> x(static_cast<std::size_t>(ldx) * 5, sentinel);
    for (int i = 0; i < nrow; ++i) {
      for (int j = 0; j < 4; ++j) x[j * ldx + i] = call.X[j * nrow + i];
      x[4 * ldx + i] = i % 2 == 0 ? 2.0f : 4.0f;
    }
    call.X = x;
    call.NCOL = 5;
    call.LDX = ldx;
    if (classes == 1) {
      call.NCLVAR = 1;
      call.INDCL = {5};
      call.NEF = 2;
      call.NVEF = {1, 1};
      call.INDEF = {4, 5};
    }
    call.IPRINT = 2;
    call.LDCOEF = 5;
    call.LDCOV = 5;
    call.LDCASE = nrow + 2;
    call.COEF.assign(5 * 4, sentinel);
    call.COV.assign(5 * 5, sentinel);
    call.CASE.assign(static_cast<std::size_t>(call.LDCASE) * 5, sentinel);
    call.XBAR.assign(5, sentinel);
    call.STEP.assign(5, sentinel);
    call.ISTRNUM.assign(nrow + 2, -777);
    call.NCLVAL.assign(3, -777);
    call.CLVAL.assign(call.MAXCL, sentinel);
    call.fit();
    const int ncoef = call.NCOEF;
    ASSERT_EQ(ncoef, 1 + classes);
    for (int column = 0; column < 4; ++column) {
      for (int row = ncoef; row < 5; ++row) EXPECT_EQ(call.COEF[column * 5 + row], sentinel);
    }
    for (int column = 0; column < 5; ++column) {
      for (int row = 0; row < 5; ++row) {
        if (row >= ncoef || column >= ncoef) {
          EXPECT_EQ(call.COV[column * 5 + row], sentinel);
        }
      }
    }
    for (int column = 0; column < 5; ++column) {
      for (int row = nrow; row < call.LDCASE; ++row) {
        EXPECT_EQ(call.CASE[column * call.LDCASE + row], sentinel);
      }
    }
    for (int k = ncoef; k < 5; ++k) {
      EXPECT_EQ(call.XBAR[k], sentinel);
      EXPECT_EQ(call.STEP[k], sentinel);
    }
    EXPECT_EQ(call.ISTRNUM[nrow], -777);
    EXPECT_EQ(call.ISTRNUM[nrow + 1], -777);
    EXPECT_EQ(call.NCLVAL[classes], -777);
    for (int k = 2 * classes; k < call.MAXCL; ++k) EXPECT_EQ(call.CLVAL[k], sentinel) << k;
    EXPECT_TRUE(sameBits(x, call.X));
  }
}

}  // namespace
}  // namespace pctdiff
