/*
 * Checks S2OLR, which sorts the columns of a matrix by chosen key rows, through a fixture that
 * sizes the output and work arrays, makes the call and keeps the results for the test to read.
 * Matrices are flat column-major vectors, so an observation is a run of ldx floats, and key rows
 * and permutation entries count from 1. The tests go from small hand-worked sorts, detached and in
 * place, to NaN keys, a large random input and the argument checks, which end the call with
 * RunStopped.
 */
#include "dialogue/column_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "dialogue/error_stack.h"
#include "dialogue/prep_test_support.h"
#include "numeric/column_major.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using testing::printedMessages;
using testing::sameBits;

// The outputs are members, so they describe the latest sort() call only, and a test must read them
// before it sorts again.
class S2OLRTest : public testing::ErrorStateTest {
 protected:
  // Sorts the NRX by NCX matrix x (leading dimension ldx) and keeps the
  // outputs.
  void sort(int nrx,
            int ncx,
            std::vector<float>& x,
            int ldx,
            int icomp,
            int iordr,
            int iret,
            const std::vector<int>& keys) {
    // Zero is not a valid 1-based column number, so an entry left unwritten fails the comparison
    // with the expected permutation.
    iperm.assign(ncx, 0);
    groups.assign(ncx, 0);
    wk.assign(nrx, 0.0f);
    // The integer workspace holds three entries for the larger of the two dimensions: 18 for a 3
    // by 6 matrix.
    iwk.assign(3 * std::max(nrx, ncx), 0);
    // NKEY is taken from the size of the key list, which is how an empty list reaches the check
    // for NKEY = 0.
    S2OLR(nrx,
          ncx,
          x.data(),
          ldx,
          icomp,
          iordr,
          iret,
          static_cast<int>(keys.size()),
          keys.data(),
          iperm.data(),
          ngrp,
          groups.data(),
          wk.data(),
          iwk.data());
  }
  // iperm[k] is the original column now at sorted position k, and groups[k] is the size of the
  // k-th run of columns with equal keys.
  std::vector<int> iperm, groups, iwk;
  std::vector<float> wk;
  // Bounds the part of groups that has meaning; the tests read no entry at or beyond it.
  int ngrp = 0;
};

// Six observations as columns of a 3-row matrix: rows stratum, time, code.
std::vector<float> sixObservations() {
  // Columns 2 and 6 are both (1,7,0), the only duplicate, so a sort on all three rows has exactly
  // one tie.
  return {2,
          5,
          1,  //
          1,
          7,
          0,  //
          2,
          5,
          0,  //
          1,
          3,
          1,  //
          2,
          9,
          1,  //
          1,
          7,
          0};
}

// With iret 1 the order is reported through iperm alone, so the matrix must come back bit for bit.
TEST_F(S2OLRTest, DetachedSortOrdersLexicographicallyAndLeavesXAlone) {
  std::vector<float> x = sixObservations();
  const std::vector<float> original = x;
  sort(3, 6, x, 3, 0, 0, 1, {1, 2, 3});
  EXPECT_TRUE(sameBits(original, x));
  // (1,3,1) (1,7,0) (1,7,0) (2,5,0) (2,5,1) (2,9,1); the tie keeps input order.
  EXPECT_EQ(iperm, (std::vector<int>{4, 2, 6, 3, 1, 5}));
  // This has to stop the test on failure, because ngrp sets the end of the range copied from
  // groups below. Six columns with one tie give five groups.
  ASSERT_EQ(ngrp, 5);
  EXPECT_EQ(std::vector<int>(groups.begin(), groups.begin() + ngrp),
            (std::vector<int>{1, 2, 1, 1, 1}));
}

// The smallest sorts: one observation, and one row of keys, are accepted
// and sorted without a message.
TEST_F(S2OLRTest, OneObservationAndOneRowAreSortsToo) {
  // Only rows 1 and 2 are keys; row 3 is carried along with its column.
  std::vector<float> one = {2, 5, 1};
  EXPECT_NO_THROW(sort(3, 1, one, 3, 0, 0, 0, {1, 2}));
  EXPECT_EQ(iperm, (std::vector<int>{1}));
  EXPECT_EQ(one, (std::vector<float>{2, 5, 1}));
  ASSERT_EQ(ngrp, 1);
  EXPECT_EQ(groups[0], 1);
  std::vector<float> row = {3, 1, 2};
  EXPECT_NO_THROW(sort(1, 3, row, 1, 0, 0, 0, {1}));
  // iperm tells where each value came from: the 1 was in column 2, the 2 in column 3 and the 3 in
  // column 1.
  EXPECT_EQ(iperm, (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(row, (std::vector<float>{1, 2, 3}));
}

TEST_F(S2OLRTest, SortsTheColumnsWhenAskedAndHonoursOrderAndMagnitude) {
  // Descending on row 2 by absolute value, then row 1.
  std::vector<float> x = {1,
                          -4,  //
                          2,
                          3,  //
                          3,
                          4,  //
                          4,
                          -1};
  // The order of the key list sets the priority, not the row position: row 2 is compared first and
  // row 1 only breaks its ties.
  sort(2, 4, x, 2, 1, 1, 0, {2, 1});
  // |-4| and |4| tie on the first key; the second key 3 > 1 descends first.
  EXPECT_EQ(iperm, (std::vector<int>{3, 1, 2, 4}));
  // Absolute values serve the comparison only; the column (1,-4) is moved with its sign intact.
  EXPECT_EQ(x, (std::vector<float>{3, 4, 1, -4, 2, 3, 4, -1}));
  // The tie on the first key does not make a group, since a group needs all its keys equal.
  ASSERT_EQ(ngrp, 4);

  // Algebraic ascending on row 2 only, with LDX beyond NRX: the row below
  // the matrix is not part of it and stays where it is.
  std::vector<float> y = {0,
                          5,
                          10,  //
                          1,
                          -2,
                          11,  //
                          2,
                          5,
                          12};
  sort(2, 3, y, 3, 0, 0, 0, {2});
  // Key -2 comes first, and the two columns with key 5 keep their input order 1, 3.
  EXPECT_EQ(iperm, (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(y, (std::vector<float>{1, -2, 10, 0, 5, 11, 2, 5, 12}));
  // Groups look at the keys alone: columns 1 and 3 share the key 5 and form one group of two,
  // although their first rows hold 0 and 2.
  ASSERT_EQ(ngrp, 2);
  EXPECT_EQ(groups[0], 1);
  EXPECT_EQ(groups[1], 2);
}

// A NaN compares false with every number, so a plain less-than is not a consistent order once NaNs
// are present; they need a fixed place of their own.
TEST_F(S2OLRTest, NaNKeysSortLastWithoutBreakingTheOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> x = {3, nan, 1, nan, 2, -std::numeric_limits<float>::infinity()};
  sort(1, 6, x, 1, 0, 0, 1, {1});
  // Negative infinity is an ordinary smallest key, and the NaNs of columns 2 and 4 follow the 3 in
  // input order.
  EXPECT_EQ(iperm, (std::vector<int>{6, 3, 5, 1, 2, 4}));
  // The two NaNs count as equal keys: four numbers and one NaN group make five.
  EXPECT_EQ(ngrp, 5);
}

TEST_F(S2OLRTest, LargeRandomSortIsOrderedAndAPermutation) {
  const int n = 2000;
  std::mt19937 generator(7);
  // Values 0 to 40 in two rows allow 41 * 41 = 1681 different key pairs, fewer than the 2000
  // columns, so ties are certain.
  std::uniform_int_distribution<int> value(0, 40);
  std::vector<float> x(2 * n);
  for (float& v : x) v = static_cast<float>(value(generator));
  const std::vector<float> original = x;
  sort(2, n, x, 2, 0, 0, 1, {1, 2});
  EXPECT_TRUE(sameBits(original, x));
  std::vector<int> seen(n, 0);
  int total = 0;
  // The groups divide the columns without gap or overlap, so their sizes must add up to n.
  for (int k = 0; k < ngrp; ++k) total += groups[k];
  EXPECT_EQ(total, n);
  for (int k = 0; k < n; ++k) {
    ++seen[iperm[k] - 1];
    if (k > 0) {
      // A column number c starts at element 2 * (c - 1) of the flat vector; column 3 starts at
      // element 4.
      const float* a = &x[2 * (iperm[k - 1] - 1)];
      const float* b = &x[2 * (iperm[k] - 1)];
      ASSERT_TRUE(a[0] < b[0] || (a[0] == b[0] && a[1] <= b[1])) << "position " << k;
    }
  }
  // The order check alone would accept a result that repeats one column, so each column must also
  // be seen exactly once.
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int s) { return s == 1; }));
}

TEST_F(S2OLRTest, EveryCheckReportsItsMessageAndSortsNothing) {
  struct Case {
    int nrx, ncx, ldx, icomp, iordr, iret;
    std::vector<int> keys;
    // Code and text of the messages in the order they are printed. It must not be empty, since the
    // first text labels the case in the trace.
    std::vector<std::pair<int, std::string>> expected;
  };
  // In the first case NRX = 2 also exceeds LDX = 0, yet only code 1 is expected. In the last, keys
  // 0 and 5 are both out of range for NRX = 2: code 9 names the first of them and code 10 gives
  // the count.
  const Case cases[] = {
      {2,
       3,
       0,
       0,
       0,
       1,
       {1},
       {{1, "LDX = 0. The leading dimension of X, must be greater than 0."}}},
      {3,
       3,
       2,
       0,
       0,
       1,
       {1},
       {{2,
         "NRX = 3. LDX = 2. The number of rows of X, NRX, must be greater than zero and less or "
         "equal to the leading dimension, LDX."}}},
      {2,
       0,
       2,
       0,
       0,
       1,
       {1},
       {{4, "NCX = 0. The number of columns of X, NCX, must be greater than 0."}}},
      {2,
       3,
       2,
       2,
       0,
       1,
       {1},
       {{5,
         "ICOMP = 2. ICOMP is an unknown method for comparison. ICOMP = 0 is for comparison by "
         "algebraic values, and ICOMP = 1 is for comparison by absolute values."}}},
      {2,
       3,
       2,
       0,
       -1,
       1,
       {1},
       {{6,
         "IORDR = -1. IORDR is an unknown sorting order. IORDR = 0 is to sort a matrix into its "
         "ascending sequence, and IORDR = 1 is to sort a matrix into its descending sequence."}}},
      {2,
       3,
       2,
       0,
       0,
       3,
       {1},
       {{7,
         "IRET = 3. IRET is an unknown indicator. IRET = 0 indicates the rows of the matrix X are "
         "sorted. IRET = 1 indicates rows of the matrix are unchanged, detached key sort."}}},
      {2, 3, 2, 0, 0, 1, {}, {{8, "NKEY = 0. The number of keys, NKEY, must be greater than 0."}}},
      {2,
       3,
       2,
       0,
       0,
       0,
       {1, 3},
       {{9, "INDKEY(2) = 3 and NRX = 2. INDKEY(2) must be between 1 and NRX, inclusive."}}},
      {2,
       3,
       2,
       0,
       0,
       0,
       {0, 1, 5},
       {{9, "INDKEY(1) = 0 and NRX = 2. INDKEY(1) must be between 1 and NRX, inclusive."},
        {10,
         "There are 2 elements of INDKEY out of range. Elements must be between 1 and NRX, "
         "inclusive."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.front().second);
    // Messages and error state outlive a call, so both are reset or the records of one case would
    // be counted in the next.
    console.clear();
    resetErrorState();
    // The values descend, so an ascending sort in place would change them and show in the
    // comparison below.
    std::vector<float> x = {3, 2, 1, 0, -1, -2};
    const std::vector<float> original = x;
    // The stop comes after all messages of the failed check: the last case expects two of them
    // before the exception.
    EXPECT_THROW(sort(c.nrx, c.ncx, x, c.ldx, c.icomp, c.iordr, c.iret, c.keys), RunStopped);
    EXPECT_TRUE(sameBits(original, x));
    const auto messages = printedMessages(console.records());
    ASSERT_EQ(messages.size(), c.expected.size());
    for (std::size_t k = 0; k < messages.size(); ++k) {
      EXPECT_EQ(messages[k].word, "TERMINAL");
      EXPECT_EQ(messages[k].routine, "S2OLR");
      EXPECT_EQ(messages[k].code, c.expected[k].first);
      EXPECT_EQ(messages[k].text, c.expected[k].second);
    }
  }
}

}  // namespace
}  // namespace pctdiff
