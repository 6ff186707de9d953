// A program that links the numeric library without the diagnostics library
// has no error stack: a numeric routine that reports must stop it loudly,
// not hand back a value with its message thrown away.

#include <gtest/gtest.h>

#include "../reference_functions.h"
#include "numeric/distributions.h"
#include "numeric/error_hooks.h"
#include "numeric/machine.h"

namespace pctdiff {
namespace {

TEST(MissingErrorStackDeathTest, ReportingRoutinesAbortNamingTheReport) {
  // Registration alone already needs the stack, so a valid call fails too.
  EXPECT_DEATH(CHIIN(0.95f, 1.0f), "numeric error report \\(push\\) for CHIIN with no error stack");
  EXPECT_DEATH(CHIIN(1.5f, 1.0f), "no error stack installed");
  EXPECT_DEATH(AMACH(9), "for AMACH with no error stack");
}

TEST(MissingErrorStackDeathTest, EveryEntryPointAborts) {
  EXPECT_DEATH(report::pop("X"), "\\(pop\\) for X ");
  EXPECT_DEATH(report::parI(1, 7), "\\(parI\\) of 7 ");
  EXPECT_DEATH(report::parR(1, 2.5f), "\\(parR\\) of 2.5");
  EXPECT_DEATH(report::parL(1, "P"), "\\(parL\\) of \"P\" ");
  EXPECT_DEATH(report::mes(5, 2, "The input probability"),
               "\\(mes\\) of type 5, code 2: \"The input probability\" ");
  EXPECT_DEATH(report::rty(0), "\\(rty\\) for option 0 ");
}

TEST(MissingErrorStackTest, RoutinesThatDoNotReportStillWork) {
  EXPECT_FLOAT_EQ(testing::CHIDF(3.841459f, 1.0f), 0.95f);
  EXPECT_FLOAT_EQ(ANORDF(1.959964f), 0.975f);
  EXPECT_GT(AMACH(1), 0.0f);
}

}  // namespace
}  // namespace pctdiff
