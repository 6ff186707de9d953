/*
 * Checks the sorting and permutation routines against hand-worked arrays, standard library sorts
 * and one another. Routines that accept the same array for input and output are run both ways,
 * since working in place risks overwriting values still needed. Permutations hold indices from 1,
 * so the checks subtract 1 before indexing a vector. Random data comes from fixed seeds and is
 * therefore drawn alike on each run with a given library. The last tests pass invalid lengths and
 * compare the printed message, the error state and the untouched arrays.
 */
#include "numeric/sorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "numeric/printed_messages.h"
#include "numeric/reference_arrays.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using testing::keepRunningOnTerminalErrors;
using testing::P2RMA;
using testing::printedMessages;

using testing::kInf;
using testing::kNaN;
constexpr float kInfinity = kInf;

TEST(SortReal, SortsAscendingIntoSeparateOrSameArray) {
  const std::vector<float> ra = {2.75f, -0.125f, 1e-3f, -7.5f, 2.75f, 0.0f};
  const std::vector<float> expected = {-7.5f, -0.125f, 0.0f, 1e-3f, 2.75f, 2.75f};
  // The fill value 99 is not among the keys, so a position left unwritten would show up in the
  // comparison.
  std::vector<float> rb(6, 99.0f);
  SVRGN(6, ra.data(), rb.data());
  EXPECT_EQ(rb, expected);
  std::vector<float> inPlace = ra;
  SVRGN(6, inPlace.data(), inPlace.data());
  EXPECT_EQ(inPlace, expected);
  std::vector<float> single = {4.5f};
  SVRGN(1, single.data(), single.data());
  EXPECT_EQ(single[0], 4.5f);
}

// NaNs break the ordering that std::sort relies on; with many of them a
// plain comparison can run the sort off the end of the array.
TEST(SortReal, PutsMissingValuesLastWithoutLeavingTheArray) {
  std::vector<float> values(200);
  // The multiples of 3 from 0 to 198 give 67 NaNs, spread evenly through the input, and leave 133
  // ordinary values.
  for (int i = 0; i < 200; ++i)
    values[i] = (i % 3 == 0) ? kNaN : static_cast<float>((i * 37) % 101);
  std::vector<float> sorted(200);
  SVRGN(200, values.data(), sorted.data());
  const auto firstNaN =
      std::find_if(sorted.begin(), sorted.end(), [](float v) { return std::isnan(v); });
  EXPECT_EQ(firstNaN - sorted.begin(), 200 - 67);
  // The order is checked only up to the first NaN, because comparisons with NaN are false and say
  // nothing about order. The check after it makes sure that no number was left among the NaNs.
  EXPECT_TRUE(std::is_sorted(sorted.begin(), firstNaN));
  EXPECT_TRUE(std::all_of(firstNaN, sorted.end(), [](float v) { return std::isnan(v); }));
}

TEST(SortInteger, SortsAscendingIncludingExtremes) {
  // With INT_MIN and INT_MAX together, a comparison made by subtracting the keys would overflow
  // and could order them wrongly.
  std::vector<int> ia = {5, INT_MIN, -3, INT_MAX, 0, -3};
  std::vector<int> ib(6);
  SVIGN(6, ia.data(), ib.data());
  EXPECT_EQ(ib, (std::vector<int>{INT_MIN, -3, -3, 0, 5, INT_MAX}));
  SVIGN(6, ia.data(), ia.data());
  EXPECT_EQ(ia, ib);
  // One element is a sorted vector, and no error.
  const int one[1] = {-7};
  int out[1] = {0};
  SVIGN(1, one, out);
  EXPECT_EQ(out[0], -7);
}

// Sorts RA with SVRBP from the identity permutation: the keys must come out
// ascending and the permutation must be one that carries each key along.
void expectSortedWithPermutation(const std::vector<float>& ra) {
  // The keys must be free of NaN: std::sort needs a proper ordering, and the equality checks would
  // fail on NaN even if it were in the right place.
  const int n = static_cast<int>(ra.size());
  std::vector<int> iperm(n);
  std::iota(iperm.begin(), iperm.end(), 1);
  std::vector<float> rb(n);
  SVRBP(n, ra.data(), rb.data(), iperm.data());
  std::vector<float> expected = ra;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rb, expected);
  // Sorting a copy of the permutation must give 1 to n, which proves that no index was lost or
  // repeated.
  std::vector<int> seen = iperm;
  std::sort(seen.begin(), seen.end());
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(seen[i], i + 1);
    // For ra = {3, 1, 2} the permutation is {2, 3, 1}, and ra[2 - 1] = 1 is the first sorted key.
    // Equal keys may take their indices in either order, since only the key values are compared.
    EXPECT_EQ(ra[iperm[i] - 1], rb[i]) << "position " << i + 1;
  }
}

TEST(SortWithPermutation, CarriesThePermutationAlong) {
  std::mt19937 generator(12345);
  // There are 81 possible keys, so the run with 300 elements is certain to contain ties.
  std::uniform_int_distribution<int> draw(-40, 40);
  for (int n : {1, 2, 7, 300}) {
    SCOPED_TRACE(n);
    std::vector<float> ra(n);
    for (float& v : ra) v = 0.25f * static_cast<float>(draw(generator));
    expectSortedWithPermutation(ra);
  }
  // In place, with a permutation that is not the identity on input.
  std::vector<float> values = {3.5f, kNaN, -1.0f, 2.0f};
  // The tags are arbitrary numbers, not positions, and must simply travel with their keys: -1
  // brings 20, 2 brings 30, 3.5 brings 40 and the NaN brings 10 to the end.
  std::vector<int> tags = {40, 10, 20, 30};
  SVRBP(4, values.data(), values.data(), tags.data());
  // The last key is left out of this comparison because NaN never equals NaN. It is checked by
  // itself below.
  EXPECT_EQ(std::vector<float>(values.begin(), values.begin() + 3),
            (std::vector<float>{-1.0f, 2.0f, 3.5f}));
  EXPECT_TRUE(std::isnan(values[3]));
  EXPECT_EQ(tags, (std::vector<int>{20, 30, 40, 10}));
  // One element, with its tag.
  float single = 2.5f;
  int tag = 9;
  SVRBP(1, &single, &single, &tag);
  EXPECT_EQ(single, 2.5f);
  EXPECT_EQ(tag, 9);
}

// Every arrangement of a few keys, distinct and with ties: each position of
// the heap, the last exchange of the two smallest keys included, is reached
// from every starting order.
TEST(SortWithPermutation, EveryArrangementOfFewKeys) {
  const std::vector<std::vector<float>> keySets = {{1.0f, 2.0f},
                                                   {1.0f, 2.0f, 3.0f},
                                                   {-1.5f, 0.0f, 2.5f, 4.0f, 7.0f},
                                                   {1.0f, 1.0f, 2.0f, 3.0f, 3.0f}};
  for (std::vector<float> keys : keySets) {
    // next_permutation returns false once it passes the last arrangement, so starting from
    // ascending order is what makes the loop visit each one. The sets give 2, 6, 120 and 30
    // arrangements; the last has fewer because swapping equal keys gives nothing new.
    std::sort(keys.begin(), keys.end());
    std::vector<float> ra = keys;
    do {
      SCOPED_TRACE(::testing::PrintToString(ra));
      expectSortedWithPermutation(ra);
    } while (std::next_permutation(ra.begin(), ra.end()));
  }
}

TEST(Permute, GathersAndScattersIntoSeparateOrSameArray) {
  const std::vector<float> x = {10.0f, 20.0f, 30.0f, 40.0f, 50.0f, 60.0f};
  // Cycles (1 3 5), (2 6), (4).
  const std::vector<int> ipermu = {3, 6, 5, 4, 1, 2};
  const std::vector<float> gathered = {30.0f, 60.0f, 50.0f, 40.0f, 10.0f, 20.0f};
  const std::vector<float> scattered = {50.0f, 60.0f, 10.0f, 40.0f, 30.0f, 20.0f};
  std::vector<float> out(6);
  PERMU(6, x.data(), ipermu.data(), 1, out.data());
  EXPECT_EQ(out, gathered);
  PERMU(6, x.data(), ipermu.data(), 2, out.data());
  EXPECT_EQ(out, scattered);
  std::vector<float> same = x;
  // In place, each value must be saved or moved before its position is overwritten, so a plain
  // loop over the elements would lose some of them.
  PERMU(6, same.data(), ipermu.data(), 1, same.data());
  EXPECT_EQ(same, gathered);
  // The array is restored first, because a scatter applied to the gathered values would undo the
  // permutation and just give x back.
  same = x;
  PERMU(6, same.data(), ipermu.data(), 2, same.data());
  EXPECT_EQ(same, scattered);
}

TEST(Permute, NoLengthOrAnUnknownPathDoesNothing) {
  const std::vector<float> x = {10.0f, 20.0f, 30.0f};
  const std::vector<int> ipermu = {3, 1, 2};
  const struct {
    int n;
    int ipath;
  } cases[] = {{0, 1}, {-1, 2}, {3, 0}, {3, 3}, {3, -1}};
  // The first two entries have an invalid length with a valid path, and the other three a valid
  // length with an unknown path, so each condition is tested by itself.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "N " << c.n << ", IPATH " << c.ipath);
    std::vector<float> out = {-1.0f, -2.0f, -3.0f};
    PERMU(c.n, x.data(), ipermu.data(), c.ipath, out.data());
    EXPECT_EQ(out, (std::vector<float>{-1.0f, -2.0f, -3.0f}));
    std::vector<float> same = x;
    PERMU(c.n, same.data(), ipermu.data(), c.ipath, same.data());
    EXPECT_EQ(same, x);
  }
}

TEST(Permute, InPlaceMatchesSeparateOnLongRandomPermutations) {
  std::mt19937 generator(2024);
  const int n = 500;
  std::vector<int> ipermu(n);
  std::iota(ipermu.begin(), ipermu.end(), 1);
  std::shuffle(ipermu.begin(), ipermu.end(), generator);
  std::vector<float> x(n);
  // The values are all different, so an element that lands in the wrong place cannot go unnoticed.
  for (int i = 0; i < n; ++i) x[i] = 0.5f * static_cast<float>(i) - 17.0f;
  for (int ipath : {1, 2}) {
    SCOPED_TRACE(ipath);
    std::vector<float> separate(n);
    // The result in a separate array serves as the reference, as nothing is overwritten there. The
    // small test with hand-worked values establishes that this form is right.
    PERMU(n, x.data(), ipermu.data(), ipath, separate.data());
    std::vector<float> same = x;
    PERMU(n, same.data(), ipermu.data(), ipath, same.data());
    EXPECT_EQ(same, separate);
  }
}

TEST(PermuteMatrix, PermutesRowsOrColumnsWithLeadingDimensions) {
  // A is 3 by 2 in a leading dimension of 4; row 4 is padding.
  const std::vector<float> a = {1.0f, 2.0f, 3.0f, -9.0f, 4.0f, 5.0f, 6.0f, -9.0f};
  const std::vector<int> rows = {3, 1, 2};
  // The work array must hold the larger of the two dimensions, here 3 rows, for both paths.
  std::vector<float> work(3);
  std::vector<float> aper(6, 0.0f);
  // The result has a leading dimension of 3, so it is packed without padding. Row 1 of the result
  // is row 3 of A, which gives 3 and 6 at the head of the columns.
  P2RMA(3, 2, a.data(), 4, rows.data(), 1, aper.data(), 3, work.data());
  EXPECT_EQ(aper, (std::vector<float>{3.0f, 1.0f, 2.0f, 6.0f, 4.0f, 5.0f}));

  const std::vector<int> columns = {2, 1};
  P2RMA(3, 2, a.data(), 4, columns.data(), 2, aper.data(), 3, work.data());
  EXPECT_EQ(aper, (std::vector<float>{4.0f, 5.0f, 6.0f, 1.0f, 2.0f, 3.0f}));

  std::vector<float> same = a;
  // In place the leading dimensions must agree, and the padding value -9 in row 4 has to survive.
  P2RMA(3, 2, same.data(), 4, rows.data(), 1, same.data(), 4, work.data());
  EXPECT_EQ(same, (std::vector<float>{3.0f, 1.0f, 2.0f, -9.0f, 6.0f, 4.0f, 5.0f, -9.0f}));
  same = a;
  P2RMA(3, 2, same.data(), 4, columns.data(), 2, same.data(), 4, work.data());
  EXPECT_EQ(same, (std::vector<float>{4.0f, 5.0f, 6.0f, -9.0f, 1.0f, 2.0f, 3.0f, -9.0f}));
}

class SortMessages : public testing::ErrorStateTest {};

// Against the stable sort of the standard library: keys of every digit
// pattern (shared low digits, which the passes skip, and keys that differ
// only there), equal keys keeping the given order, which need not be 1..N.
TEST(StableOrderByKey, IsTheStableSortByTheKeys) {
  std::mt19937 random(31);
  for (int trial = 0; trial < 200; ++trial) {
    const int n = static_cast<int>(random() % 300);
    // The extra element keeps the array nonempty when n is 0. No index in the order refers to it.
    std::vector<std::uint32_t> keys(static_cast<std::size_t>(n) + 1);
    // The trials take the masks in turn. 0x7 leaves only eight different keys and 0x00300000 only
    // four, so those trials are full of ties and depend on stability.
    const std::uint32_t masks[] = {0xFFFFFFFFu, 0xFFC00000u, 0x000007FFu, 0x7u, 0x00300000u};
    const std::uint32_t mask = masks[trial % 5];
    for (std::uint32_t& key : keys) key = static_cast<std::uint32_t>(random()) & mask;
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    // With a shuffled start, ties must keep the incoming order and not the order of the indices:
    // if elements 3 and 1 have equal keys and 3 comes first, it stays first.
    std::shuffle(order.begin(), order.end(), random);
    std::vector<int> expected = order;
    std::stable_sort(
        expected.begin(), expected.end(), [&](int a, int b) { return keys[a - 1] < keys[b - 1]; });
    std::vector<int> work(static_cast<std::size_t>(n) + 1, -1);
    stableOrderByKey(n, order.data(), keys.data(), work.data());
    ASSERT_EQ(order, expected) << "trial " << trial;
  }
}

TEST(AscendingBits, AscendWithTheValueWithZerosEqualAndNaNLast) {
  const float ascending[] = {-kInfinity,
                             -FLT_MAX,
                             -1.5f,
                             -FLT_MIN,
                             -1e-45f,
                             0.0f,
                             1e-45f,
                             FLT_MIN,
                             1.0f,
                             FLT_MAX,
                             kInfinity};
  // Strict increase between neighbours carries over to the whole list. It includes the step from
  // the largest negative subnormal to zero and on to the smallest positive one.
  for (std::size_t k = 1; k < std::size(ascending); ++k) {
    EXPECT_LT(ascendingBits(ascending[k - 1]), ascendingBits(ascending[k])) << ascending[k];
  }
  EXPECT_EQ(ascendingBits(-0.0f), ascendingBits(0.0f));
  EXPECT_GT(ascendingBits(kNaN), ascendingBits(kInfinity));
  // The sign bit of a NaN must not matter, or a negative NaN could be placed below the numbers.
  EXPECT_EQ(ascendingBits(kNaN), ascendingBits(-kNaN));
}

TEST_F(SortMessages, LengthBelowOneIsTerminalAndLeavesOutputAlone) {
  keepRunningOnTerminalErrors();
  struct Case {
    const char* routine;
    // One signature serves three routines with different arguments. The lambdas capture nothing,
    // so they convert to this plain function pointer, and each ignores the array it does not need.
    void (*call)(int n, float* r, int* i);
    const char* text;
  };
  const std::vector<Case> cases = {
      {"SVRGN",
       [](int n, float* r, int*) { SVRGN(n, r, r); },
       ".  N = %d.  The length of RA and RB, N, must be greater than or equal to one."},
      {"SVIGN",
       [](int n, float*, int* i) { SVIGN(n, i, i); },
       ".  The length of vector IA must be greater than or equal to one.  On input the length, "
       "N, is given as %d."},
      {"SVRBP",
       [](int n, float* r, int* i) { SVRBP(n, r, r, i); },
       ".  The length of vectors RA, RB, and IPERM must be greater than or equal to one.  On "
       "input the length, N, is given as %d."},
  };
  for (const Case& c : cases) {
    for (int n : {0, -3}) {
      SCOPED_TRACE(::testing::Message() << c.routine << " N = " << n);
      console.clear();
      // Both arrays start in descending order, so a sort that went ahead in spite of the bad
      // length would change their first elements.
      float reals[2] = {2.0f, 1.0f};
      int integers[2] = {2, 1};
      c.call(n, reals, integers);
      EXPECT_EQ(reals[0], 2.0f);
      EXPECT_EQ(integers[0], 2);
      EXPECT_EQ(N1RTY(1), 5);
      EXPECT_EQ(N1RCD(1), 1);
      char expected[200];
      // The table text is a format with one %d, filled in with the length that was passed.
      std::snprintf(expected, sizeof expected, c.text, n);
      const auto messages = printedMessages(console.records());
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].word, "TERMINAL");
      EXPECT_EQ(messages[0].code, 1);
      EXPECT_EQ(messages[0].routine, c.routine);
      EXPECT_EQ(messages[0].text, expected);
    }
  }
}

TEST_F(SortMessages, LengthZeroStopsTheRunByDefault) {
  float value = 1.0f;
  // Stopping is not turned off in this test, so the terminal error leaves the routine as an
  // exception.
  EXPECT_THROW(SVRGN(0, &value, &value), RunStopped);
}

}  // namespace
}  // namespace pctdiff
