#include "dialogue/model_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogue/error_stack.h"
#include "dialogue/prep_test_support.h"
#include "support/console_capture.h"

namespace pctdiff {
namespace {

using testing::printedMessages;

class ModelChecks : public testing::ErrorStateTest {};

// The checks of the coefficient count, each recording its message at the
// caller's level with its type and code, which the caller's return prints.
// (A count of zero cannot come from the fit's entry, which wants an effect
// first, so it is provoked here directly.)
TEST_F(ModelChecks, EachCoefficientCountCheckRecordsItsTypeCodeAndText) {
  const struct {
    const char* what;
    int ncoef;
    int ldcoef;
    int ldcov;
    int code;
    std::string text;
  } cases[] = {
      {"no coefficient",
       0,
       5,
       5,
       5,
       "The model specified by NCLVAR = 2, NEF = 3, and the elements in INDCL, NVEF, and INDEF "
       "yields no covariates."},
      {"LDCOV", 4, 4, 3, 9, "LDCOV = 3. LDCOV must be greater than or equal to NCOEF = 4."},
      {"LDCOEF", 4, 3, 4, 9, "LDCOEF = 3. LDCOEF must be greater than or equal to NCOEF = 4."},
      {"both", 4, 2, 3, 9, "LDCOEF = 2. LDCOEF must be greater than or equal to NCOEF = 4."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetErrorState();
    console.clear();
    E1PSH("PHGLM");
    EXPECT_FALSE(checkCoefficientCount(c.ncoef, 2, 3, c.ldcoef, c.ldcov));
    EXPECT_EQ(N1RTY(0), 4);
    EXPECT_EQ(N1RCD(0), c.code);
    EXPECT_EQ(console.text(), "");  // nothing printed before the return
    EXPECT_THROW(E1POP("PHGLM"), RunStopped);
    const auto messages = printedMessages(console.records());
    ASSERT_EQ(messages.size(), 1u) << console.text();
    EXPECT_EQ(messages[0].word, "FATAL");
    EXPECT_EQ(messages[0].code, c.code);
    EXPECT_EQ(messages[0].routine, "PHGLM");
    EXPECT_EQ(messages[0].text, c.text);
  }
  resetErrorState();
  console.clear();
  E1PSH("PHGLM");
  EXPECT_TRUE(checkCoefficientCount(4, 2, 3, 4, 4));
  EXPECT_EQ(N1RTY(0), 0);
  E1POP("PHGLM");
  EXPECT_EQ(console.text(), "");
}

}  // namespace
}  // namespace pctdiff
