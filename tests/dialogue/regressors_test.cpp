/*
 * Tests GCLAS, which gathers the distinct values of classification columns, and GRGLM, which turns
 * data rows and such value lists into regressor columns. Successful calls are compared with zero
 * tolerance, NaN positions included. Failing calls must throw RunStopped, and are then judged by
 * the captured messages and by sentinel values that have to survive in the outputs. Matrices are
 * column-major and column indices start at 1. The value lists of several variables lie back to
 * back in one array, split by their counts.
 */
#include "dialogue/regressors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dialogue/error_stack.h"
#include "dialogue/prep_test_support.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using testing::printedMessages;

using testing::kNaN;

class GCLASTest : public testing::ErrorStateTest {};

// IDO = 1 keeps the order of appearance, IDO = 0 sorts each variable's values. Column 1 holds 3,
// 1, 3, NaN, 2, which gives three values and one missing; column 3 gives 7, 5 and one missing. The
// second block starts right after the first, so clval reads 3, 1, 2, 7, 5.
TEST_F(GCLASTest, GathersDistinctValuesPerVariableSortedOrInOrderOfAppearance) {
  // Columns 1 and 3 are classification variables; column 2 is not read.
  const std::vector<float> x = {3,
                                1,
                                3,
                                kNaN,
                                2,  //
                                9,
                                9,
                                9,
                                9,
                                9,  //
                                7,
                                5,
                                kNaN,
                                7,
                                5};
  const int indcl[] = {1, 3};
  // The counters start at -5 so that a call which added to them instead of setting them would
  // show.
  int nclval[2] = {-5, -5};
  int nclmiss[2] = {-5, -5};
  float clval[6] = {0, 0, 0, 0, 0, 0};

  GCLAS(1, 5, 3, x.data(), 5, 2, indcl, 6, nclval, clval, nclmiss);
  EXPECT_EQ(nclval[0], 3);
  EXPECT_EQ(nclval[1], 2);
  EXPECT_EQ(nclmiss[0], 1);
  EXPECT_EQ(nclmiss[1], 1);
  const float appearance[] = {3, 1, 2, 7, 5};
  EXPECT_ARRAYS_NEAR(5, appearance, clval, 0.0);

  // Runs on the arrays the previous call filled, so it also shows that IDO = 0 starts afresh: the
  // counts do not grow and no old value remains.
  GCLAS(0, 5, 3, x.data(), 5, 2, indcl, 6, nclval, clval, nclmiss);
  const float sorted[] = {1, 2, 3, 5, 7};
  EXPECT_ARRAYS_NEAR(5, sorted, clval, 0.0);
  EXPECT_EQ(console.text(), "");
}

// Feeds the data in three batches: IDO = 1 starts the lists, IDO = 2 adds to them, IDO = 3 adds
// the last rows and sorts. The arrays carry the state between the calls, so they must be passed on
// unchanged and in this order.
TEST_F(GCLASTest, LaterCallsInsertNewValuesIntoTheirBlock) {
  const int indcl[] = {1, 2};
  // Left uninitialized, since the IDO = 1 call has to set both counters before the later calls
  // build on them.
  int nclval[2];
  int nclmiss[2];
  float clval[8] = {};
  const std::vector<float> first = {4, 8, 6, 6};  // 2 rows: var 1 {4, 8}, var 2 {6}
  const std::vector<float> second = {1, kNaN, 2, 6};
  const std::vector<float> third = {4, 0.5f, 3, kNaN};
  GCLAS(1, 2, 2, first.data(), 2, 2, indcl, 8, nclval, clval, nclmiss);
  GCLAS(2, 2, 2, second.data(), 2, 2, indcl, 8, nclval, clval, nclmiss);
  // Variable 1's new value 1 lands after 4 and 8; variable 2's block moved up.
  const float afterTwo[] = {4, 8, 1, 6, 2};
  EXPECT_EQ(nclval[0], 3);
  EXPECT_EQ(nclval[1], 2);
  EXPECT_ARRAYS_NEAR(5, afterTwo, clval, 0.0);
  // This batch brings 0.5 for variable 1 and 3 for variable 2; the 4 is already known. Sorting
  // happens within each block, giving 0.5, 1, 4, 8 and then 2, 3, 6. Missing counts add up over
  // the calls: variable 1's NaN came in the second batch, variable 2's comes in this one.
  GCLAS(3, 2, 2, third.data(), 2, 2, indcl, 8, nclval, clval, nclmiss);
  const float final[] = {0.5f, 1, 4, 8, 2, 3, 6};
  EXPECT_EQ(nclval[0], 4);
  EXPECT_EQ(nclval[1], 3);
  EXPECT_EQ(nclmiss[0], 1);
  EXPECT_EQ(nclmiss[1], 1);
  EXPECT_ARRAYS_NEAR(7, final, clval, 0.0);
}

// Column 1 is entirely missing, so its block is empty and variable 2's values begin at clval[0].
TEST_F(GCLASTest, AllMissingGivesNoValuesAndNeighbouringBitsAreTwoLevels) {
  const float a = 1.0f;
  // The next float above 1. Values count as equal only when they match exactly, so a tolerance in
  // the comparison would merge the two levels and make nclval[1] equal 1.
  const float b = std::nextafter(1.0f, 2.0f);
  const std::vector<float> x = {kNaN, kNaN, kNaN, b, a, b};
  const int indcl[] = {1, 2};
  int nclval[2];
  int nclmiss[2];
  float clval[4] = {};
  GCLAS(0, 3, 2, x.data(), 3, 2, indcl, 4, nclval, clval, nclmiss);
  EXPECT_EQ(nclval[0], 0);
  EXPECT_EQ(nclmiss[0], 3);
  EXPECT_EQ(nclval[1], 2);
  EXPECT_EQ(nclmiss[1], 0);
  EXPECT_EQ(clval[0], a);
  EXPECT_EQ(clval[1], b);
}

// Three distinct values fit MAXCL = 3 exactly. The second call passes MAXCL = 2 while the array
// still has three elements, so the argument alone sets the limit. Running out of room is reported
// as FATAL, unlike the argument checks below, which are TERMINAL.
TEST_F(GCLASTest, ExactCapacitySucceedsAndOneMoreValueIsFatal) {
  const std::vector<float> x = {1, 2, 3};
  const int indcl[] = {1};
  int nclval[1];
  int nclmiss[1];
  float clval[3] = {};
  GCLAS(0, 3, 1, x.data(), 3, 1, indcl, 3, nclval, clval, nclmiss);
  EXPECT_EQ(nclval[0], 3);
  EXPECT_EQ(console.text(), "");

  EXPECT_THROW(GCLAS(0, 3, 1, x.data(), 3, 1, indcl, 2, nclval, clval, nclmiss), RunStopped);
  const auto messages = printedMessages(console.records());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].word, "FATAL");
  EXPECT_EQ(messages[0].code, 1);
  EXPECT_EQ(messages[0].routine, "GCLAS");
  EXPECT_EQ(messages[0].text,
            "MAXCL = 2 is too small. MAXCL and the dimension of CLVAL should be increased, or the "
            "number of values of the class variables must be decreased (e.g, rounding may be "
            "desirable).");
}

TEST_F(GCLASTest, ChecksReportTheirCodes) {
  // The integer indcl serves as an INDCL array of length 1 through its address, so no case may use
  // more than one classification variable.
  struct Case {
    int ido, nrow, ncol, ldx, nclvar, maxcl;
    int indcl;
    int code;
    const char* text;
  };
  // Each case breaks a single rule, and the other arguments are chosen to keep the remaining
  // checks quiet. The LDX = 0 case, for example, uses NROW = 0, so that NROW <= LDX still holds,
  // and the NCOL = -1 case uses NCLVAR = 0, so that INDCL is not compared with NCOL.
  const Case cases[] = {
      {4,
       2,
       2,
       2,
       1,
       5,
       1,
       1,
       "IDO = 4. IDO must be greater than or equal to 0 and less than or equal to 3."},
      {0, -1, 2, 2, 1, 5, 1, 2, "NROW = -1. NROW must be greater than or equal to 0."},
      {0, 0, 2, 0, 1, 5, 1, 3, "LDX = 0. LDX must be greater than or equal to 1."},
      {0, 3, 2, 2, 1, 5, 1, 4, "NROW = 3 and LDX = 2. NROW must be less than or equal to LDX."},
      {0, 2, -1, 2, 0, 5, 1, 5, "NCOL = -1. NCOL must be greater than or equal to 0."},
      {0, 2, 2, 2, -1, 5, 1, 6, "NCLVAR = -1. NCLVAR must be greater than or equal to 0."},
      {0, 2, 2, 2, 1, -1, 1, 7, "MAXCL = -1. MAXCL must be greater than or equal to 0."},
      {0,
       2,
       2,
       2,
       1,
       5,
       3,
       9,
       "INDCL(1) = 3 and NCOL = 2. INDCL(1) must be greater than or equal 1 and less than or "
       "equal to NCOL."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    console.clear();
    // Clears what the previous case left behind; without this and the console reset, the message
    // count of 1 below would not describe this case alone.
    resetErrorState();
    const std::vector<float> x = {1, 2, 3, 4};
    int nclval[1] = {-7};
    int nclmiss[1] = {-7};
    float clval[5] = {};
    EXPECT_THROW(GCLAS(c.ido,
                       c.nrow,
                       c.ncol,
                       x.data(),
                       c.ldx,
                       c.nclvar,
                       &c.indcl,
                       c.maxcl,
                       nclval,
                       clval,
                       nclmiss),
                 RunStopped);
    // The checks come before any output is written, so the sentinel has to survive.
    EXPECT_EQ(nclval[0], -7);
    const auto messages = printedMessages(console.records());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].word, "TERMINAL");
    EXPECT_EQ(messages[0].code, c.code);
    EXPECT_EQ(messages[0].text, c.text);
  }
}

// Fixture for GRGLM. generate returns the regressors of one row and leaves the two output counts
// in nreg and nregmiss, where the tests read them after the call.
class GRGLMTest : public testing::ErrorStateTest {
 protected:
  // Generates the regressors of a one-row X for the given model.
  std::vector<float> generate(const std::vector<float>& row,
                              const std::vector<int>& indcl,
                              const std::vector<int>& nclval,
                              const std::vector<float>& clval,
                              const std::vector<int>& nvef,
                              const std::vector<int>& indef,
                              int idummy) {
    // Room for 16 regressors, one per element because LDREG is 1. A model used with this helper
    // must not produce more; the vector is cut to the reported count afterwards.
    std::vector<float> reg(16, -99.0f);
    GRGLM(1,
          static_cast<int>(row.size()),
          row.data(),
          1,
          static_cast<int>(indcl.size()),
          indcl.data(),
          nclval.data(),
          clval.data(),
          static_cast<int>(nvef.size()),
          nvef.data(),
          indef.data(),
          idummy,
          nreg,
          reg.data(),
          1,
          nregmiss);
    reg.resize(nreg);
    return reg;
  }
  int nreg = -1;
  int nregmiss = -1;
};

// Mode 1 gives one indicator column per level. Mode 2 drops the last level's column, so that level
// becomes all zeros. Mode 3 drops it too but codes the last level as -1 in each remaining column.
// An interaction multiplies the codings of its variables: for A2 x B3 in mode 3 at (2,3), A gives
// -1 and B gives -1, -1, so the result is 1, 1.
TEST_F(GRGLMTest, CodingsOfClassificationVariablesAndInteractions) {
  struct Case {
    const char* what;
    std::vector<float> row;
    // nclval splits clval into blocks: counts 2, 3 with values 1, 2, 1, 2, 3 mean {1, 2} for the
    // first variable and {1, 2, 3} for the second.
    std::vector<int> indcl, nclval;
    std::vector<float> clval;
    // nvef splits indef into effects: nvef {1, 1} with indef {1, 2} is two separate effects, while
    // nvef {2} with the same indef is a single product of both columns.
    std::vector<int> nvef, indef;
    int idummy;
    // Its length is also the expected number of regressors.
    std::vector<float> expected;
    int missing;
  };
  const float nan = kNaN;
  // In mode 1 at (2,2), A2 x B3 has 2 * 3 = 6 columns and the 1 falls in column (2 - 1) * 3 + 2 =
  // 5. A class value not in its list, such as 4 against {1, 2, 5}, makes that effect's columns NaN
  // and counts the row as missing, while the other effects keep their values. A class with one
  // value has 1 - 1 = 0 columns in mode 2.
  const Case cases[] = {
      {"level 3 of {1,2,5}, mode 2", {5}, {1}, {3}, {1, 2, 5}, {1}, {1}, 2, {0, 0}, 0},
      {"level 3 of {1,2,5}, mode 3", {5}, {1}, {3}, {1, 2, 5}, {1}, {1}, 3, {-1, -1}, 0},
      {"level 3 of {1,2,5}, mode 1", {5}, {1}, {3}, {1, 2, 5}, {1}, {1}, 1, {0, 0, 1}, 0},
      {"level 2 of {1,2,5}, mode 3", {2}, {1}, {3}, {1, 2, 5}, {1}, {1}, 3, {0, 1}, 0},
      {"class {a,b} times x at a", {1, 2.5f}, {1}, {2}, {1, 2}, {2}, {1, 2}, 2, {2.5f}, 0},
      {"class {a,b} times x at b", {2, 2.5f}, {1}, {2}, {1, 2}, {2}, {1, 2}, 2, {0}, 0},
      {"x times class, mode 3 at b", {2.5f, 2}, {2}, {2}, {1, 2}, {2}, {1, 2}, 3, {-2.5f}, 0},
      // A has 2 values, B has 3; B (listed last) varies fastest.
      {"A2 x B3 mode 2 at (1,2)",
       {1, 2},
       {1, 2},
       {2, 3},
       {1, 2, 1, 2, 3},
       {2},
       {1, 2},
       2,
       {0, 1},
       0},
      {"A2 x B3 mode 2 at (2,1)",
       {2, 1},
       {1, 2},
       {2, 3},
       {1, 2, 1, 2, 3},
       {2},
       {1, 2},
       2,
       {0, 0},
       0},
      {"A2 x B3 mode 1 at (2,2)",
       {2, 2},
       {1, 2},
       {2, 3},
       {1, 2, 1, 2, 3},
       {2},
       {1, 2},
       1,
       {0, 0, 0, 0, 1, 0},
       0},
      {"A2 x B3 mode 3 at (2,3)",
       {2, 3},
       {1, 2},
       {2, 3},
       {1, 2, 1, 2, 3},
       {2},
       {1, 2},
       3,
       {1, 1},
       0},
      {"A2 x B3 mode 3 at (1,3)",
       {1, 3},
       {1, 2},
       {2, 3},
       {1, 2, 1, 2, 3},
       {2},
       {1, 2},
       3,
       {-1, -1},
       0},
      {"A2 x B3 mode 3 at (2,1)",
       {2, 1},
       {1, 2},
       {2, 3},
       {1, 2, 1, 2, 3},
       {2},
       {1, 2},
       3,
       {-1, 0},
       0},
      {"A2 x B3 mode 3 at (1,2)",
       {1, 2},
       {1, 2},
       {2, 3},
       {1, 2, 1, 2, 3},
       {2},
       {1, 2},
       3,
       {0, 1},
       0},
      {"A2 x B3 x z mode 3 at (2,3)",
       {2, 3, 0.5f},
       {1, 2},
       {2, 3},
       {1, 2, 1, 2, 3},
       {3},
       {1, 2, 3},
       3,
       {0.5f, 0.5f},
       0},
      // A (listed first, looked up second) has 3 values, so its last level
      // copies the block built for B into both of its slots.
      {"A3 x B2 mode 3 at (3,1)",
       {3, 1},
       {1, 2},
       {3, 2},
       {1, 2, 3, 1, 2},
       {2},
       {1, 2},
       3,
       {-1, -1},
       0},
      // B at its last level, A in the middle: the block moves to A's
      // second slot and the first is cleared; at A's first level the
      // second slot is cleared.
      {"A3 x B2 mode 3 at (2,2)",
       {2, 2},
       {1, 2},
       {3, 2},
       {1, 2, 3, 1, 2},
       {2},
       {1, 2},
       3,
       {0, -1},
       0},
      {"A3 x B2 mode 3 at (1,2)",
       {1, 2},
       {1, 2},
       {3, 2},
       {1, 2, 3, 1, 2},
       {2},
       {1, 2},
       3,
       {-1, 0},
       0},
      {"A3 x B3 mode 3 at (3,2)",
       {3, 2},
       {1, 2},
       {3, 3},
       {1, 2, 3, 1, 2, 3},
       {2},
       {1, 2},
       3,
       {0, -1, 0, -1},
       0},
      {"A3 x B3 mode 3 at (3,3)",
       {3, 3},
       {1, 2},
       {3, 3},
       {1, 2, 3, 1, 2, 3},
       {2},
       {1, 2},
       3,
       {1, 1, 1, 1},
       0},
      {"value not among CLVAL",
       {4, 1.5f},
       {1},
       {3},
       {1, 2, 5},
       {1, 1},
       {1, 2},
       2,
       {nan, nan, 1.5f},
       1},
      {"missing continuous variable", {1, nan}, {1}, {2}, {1, 2}, {1, 1}, {1, 2}, 2, {1, nan}, 1},
      {"single-valued class gives no columns", {7, 3}, {1}, {1}, {7}, {1, 1}, {1, 2}, 2, {3}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> reg;
    // An unexpected stop becomes a test failure that shows the captured messages, instead of an
    // exception without its reason.
    try {
      reg = generate(c.row, c.indcl, c.nclval, c.clval, c.nvef, c.indef, c.idummy);
    } catch (const RunStopped&) {
      FAIL() << console.text();
    }
    // Must be an ASSERT: the next line reads nreg elements of both arrays and would run past the
    // expected ones if the count were too large.
    ASSERT_EQ(nreg, static_cast<int>(c.expected.size()));
    EXPECT_ARRAYS_NEAR(nreg, c.expected.data(), reg.data(), 0.0);
    EXPECT_EQ(nregmiss, c.missing);

    // Counting mode gives the same number of regressors.
    int counted = -1;
    // A negative IDUMMY asks for the count alone. REG is then a single float that must stay at
    // -99, and the missing count is 0 even for rows that contain missing values.
    int countMissing = -1;
    float untouched = -99.0f;
    GRGLM(1,
          static_cast<int>(c.row.size()),
          c.row.data(),
          1,
          static_cast<int>(c.indcl.size()),
          c.indcl.data(),
          c.nclval.data(),
          c.clval.data(),
          static_cast<int>(c.nvef.size()),
          c.nvef.data(),
          c.indef.data(),
          -c.idummy,
          counted,
          &untouched,
          1,
          countMissing);
    EXPECT_EQ(counted, nreg);
    EXPECT_EQ(countMissing, 0);
    EXPECT_EQ(untouched, -99.0f);
  }
  EXPECT_EQ(console.text(), "");
}

// With NCLVAR = 0 the regressors are plain products of columns. The fourth row of x, all 100, lies
// between NROW = 3 and LDX = 4 and must not be read; likewise rows 4 and 5 of REG must keep -99.
TEST_F(GRGLMTest, ContinuousModelCopiesEachRowAndCountsMissingRows) {
  // Three rows (LDX 4), one variable per effect plus a product effect.
  const std::vector<float> x = {1,
                                2,
                                3,
                                100,  //
                                0.25f,
                                kNaN,
                                -1,
                                100,  //
                                -0.0f,
                                5,
                                7,
                                100};
  const int nvef[] = {1, 1, 2};
  // Split by nvef, the effects are column 2, column 3 and the product of columns 1 and 3. The
  // product column is therefore 1 * -0 = -0, 2 * 5 = 10 and 3 * 7 = 21.
  const int indef[] = {2, 3, 1, 3};
  std::vector<float> reg(5 * 3, -99.0f);
  int scratch = 12345;  // stands for INDCL and NCLVAL, which must not be read
  float clval = 0.0f;
  GRGLM(3,
        3,
        x.data(),
        4,
        0,
        &scratch,
        &scratch,
        &clval,
        3,
        nvef,
        indef,
        2,
        nreg,
        reg.data(),
        5,
        nregmiss);
  EXPECT_EQ(nreg, 3);
  // Only row 2 has a NaN, and it is counted once. Its other regressors, 5 and 10, are still filled
  // in because their effects do not use the missing column.
  EXPECT_EQ(nregmiss, 1);
  const float nan = kNaN;
  const float expected[] = {0.25f,
                            nan,
                            -1,
                            -99,
                            -99,  //
                            -0.0f,
                            5,
                            7,
                            -99,
                            -99,  //
                            -0.0f,
                            10,
                            21,
                            -99,
                            -99};
  EXPECT_ARRAYS_NEAR(15, expected, reg.data(), 0.0);
  // Element 5 is row 1 of the second regressor, since LDREG is 5. The sign needs its own check
  // because -0 and 0 compare equal.
  EXPECT_TRUE(std::signbit(reg[5]));
  EXPECT_EQ(scratch, 12345);
}

TEST_F(GRGLMTest, ProductOfAnEffectIsFormedFromTheLastListedVariableToTheFirst) {
  // 0.1 * 0.1 * 1.3 rounds differently in single precision depending on the
  // order of the products: (1.3 * 0.1) * 0.1 is the value of the effect,
  // with or without a classification variable elsewhere in the model.
  const std::vector<float> row = {0.1f, 0.1f, 1.3f, 2.0f};
  // volatile makes each product round to float when stored, so neither extra precision nor a
  // compile-time rearrangement can alter the reference values.
  volatile float last = 1.3f;
  last = last * 0.1f;
  last = last * 0.1f;
  volatile float first = 0.1f;
  first = first * 0.1f;
  first = first * 1.3f;
  // Guards the test itself: if both orders rounded to the same float, the cases below could not
  // tell them apart.
  ASSERT_NE(static_cast<float>(last), static_cast<float>(first));
  struct Case {
    const char* what;
    std::vector<int> indcl, nclval;
    std::vector<float> clval;
    std::vector<int> nvef, indef;
    std::vector<float> expected;
  };
  // In the second case the class variable has the value 2, the last level of {1, 2}, so mode 2
  // gives it one column holding 0 after the product.
  const Case cases[] = {
      {"continuous model", {}, {}, {}, {3}, {1, 2, 3}, {last}},
      {"with a classification variable", {4}, {2}, {1, 2}, {3, 1}, {1, 2, 3, 4}, {last, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empty lists are replaced by one placeholder element so that data() points at real storage.
    // The counts passed to GRGLM still come from the original lists, so the placeholder is not
    // part of the model.
    const std::vector<int> indcl = c.indcl.empty() ? std::vector<int>{-5} : c.indcl;
    const std::vector<int> nclval = c.nclval.empty() ? std::vector<int>{-5} : c.nclval;
    const std::vector<float> clval = c.clval.empty() ? std::vector<float>{0} : c.clval;
    std::vector<float> reg(4, -99.0f);
    GRGLM(1,
          static_cast<int>(row.size()),
          row.data(),
          1,
          static_cast<int>(c.indcl.size()),
          indcl.data(),
          nclval.data(),
          clval.data(),
          static_cast<int>(c.nvef.size()),
          c.nvef.data(),
          c.indef.data(),
          2,
          nreg,
          reg.data(),
          1,
          nregmiss);
    ASSERT_EQ(nreg, static_cast<int>(c.expected.size()));
    reg.resize(nreg);
    EXPECT_EQ(reg, c.expected);
    EXPECT_EQ(nregmiss, 0);
  }
}

// Unlike the GCLAS table, a case may list several messages: GRGLM can report more than one faulty
// argument before it stops.
TEST_F(GRGLMTest, ChecksReportTheirCodes) {
  struct Case {
    int nrow, ncol, ldx, nclvar, nef, idummy, ldreg;
    int indcl, nclval, nvef, indef;
    std::vector<std::pair<int, std::string>> expected;
  };
  // Some checks depend on others. LDX = 0 with NROW = 1 yields only code 2, without the NROW <=
  // LDX message, and NCOL = 0 yields only code 8 although INDEF(1) = 1 would then be out of range.
  // The range check on IDUMMY uses its absolute value, so -4 is reported as 4.
  const Case cases[] = {
      {0,
       2,
       1,
       0,
       1,
       2,
       1,
       1,
       2,
       1,
       1,
       {{1, "NROW = 0. NROW must be greater than or equal to 1."}}},
      {1, 2, 0, 0, 1, 2, 1, 1, 2, 1, 1, {{2, "LDX = 0. LDX must be greater than or equal to 1."}}},
      {2,
       2,
       1,
       0,
       1,
       2,
       2,
       1,
       2,
       1,
       1,
       {{3, "NROW = 2 and LDX = 1. NROW must be less than or equal to LDX."}}},
      {1,
       2,
       1,
       0,
       1,
       -4,
       1,
       1,
       2,
       1,
       1,
       {{4,
         "IABS(IDUMMY) = 4. IABS(IDUMMY) must be greater than or equal to 1 and less than or "
         "equal to 3."}}},
      {1,
       2,
       1,
       0,
       1,
       2,
       0,
       1,
       2,
       1,
       1,
       {{6, "LDREG = 0. LDREG must be greater than or equal to 1."}}},
      {2,
       2,
       2,
       0,
       1,
       2,
       1,
       1,
       2,
       1,
       1,
       {{7, "NROW = 2 and LDREG = 1. NROW must be less than or equal to LDREG."}}},
      {1,
       0,
       1,
       0,
       1,
       2,
       1,
       1,
       2,
       1,
       1,
       {{8, "NCOL = 0. NCOL must be greater than or equal to 1."}}},
      {1,
       2,
       1,
       -1,
       1,
       2,
       1,
       1,
       2,
       1,
       1,
       {{9, "NCLVAR = -1. NCLVAR must be greater than or equal to 0."}}},
      {1,
       2,
       1,
       0,
       -1,
       2,
       1,
       1,
       2,
       1,
       1,
       {{10, "NEF = -1. NEF must be greater than or equal to 0."}}},
      {1,
       2,
       1,
       1,
       1,
       2,
       1,
       3,
       2,
       1,
       1,
       {{11,
         "INDCL(1) = 3 and NCOL = 2. INDCL(1) must be greater than or equal 1 and less than or "
         "equal to NCOL."}}},
      {1,
       2,
       1,
       0,
       1,
       2,
       1,
       1,
       2,
       0,
       1,
       {{12, "NVEF(1) = 0. NVEF(1) must be greater than or equal to 1."}}},
      {1,
       2,
       1,
       0,
       1,
       2,
       1,
       1,
       2,
       1,
       0,
       {{13,
         "INDEF(1) = 0 and NCOL = 2. INDEF(1) must be greater than or equal 1 and less than or "
         "equal to NCOL."}}},
      {1,
       2,
       1,
       1,
       1,
       2,
       1,
       1,
       0,
       1,
       1,
       {{14, "NCLVAL(1) = 0. NCLVAL(1) must be greater than or equal to one."}}},
      // An effect without variables leaves INDEF unchecked; the level
      // counts keep their own code.
      {1,
       2,
       1,
       1,
       1,
       2,
       1,
       1,
       0,
       0,
       1,
       {{12, "NVEF(1) = 0. NVEF(1) must be greater than or equal to 1."},
        {14, "NCLVAL(1) = 0. NCLVAL(1) must be greater than or equal to one."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.front().second);
    console.clear();
    resetErrorState();
    const std::vector<float> x = {1, 2, 3, 4};
    const float clval[] = {1, 2};
    float reg[4] = {-99, -99, -99, -99};
    int outReg = -7;
    int outMiss = -7;
    EXPECT_THROW(GRGLM(c.nrow,
                       c.ncol,
                       x.data(),
                       c.ldx,
                       c.nclvar,
                       &c.indcl,
                       &c.nclval,
                       clval,
                       c.nef,
                       &c.nvef,
                       &c.indef,
                       c.idummy,
                       outReg,
                       reg,
                       c.ldreg,
                       outMiss),
                 RunStopped);
    EXPECT_EQ(outReg, -7);
    EXPECT_EQ(reg[0], -99.0f);
    const auto messages = printedMessages(console.records());
    // An ASSERT, because the loop indexes c.expected by message number. The messages are compared
    // in order, so the sequence in which GRGLM reports them is fixed here as well.
    ASSERT_EQ(messages.size(), c.expected.size());
    for (std::size_t k = 0; k < messages.size(); ++k) {
      EXPECT_EQ(messages[k].word, "TERMINAL");
      EXPECT_EQ(messages[k].routine, "GRGLM");
      EXPECT_EQ(messages[k].code, c.expected[k].first);
      EXPECT_EQ(messages[k].text, c.expected[k].second);
    }
  }
}

}  // namespace
}  // namespace pctdiff
