/*
 * Checks the transposition of column-major float matrices, in place and into a separate output,
 * with a plain copy transpose built here as the reference. In-place results on valid shapes are
 * judged bit by bit: against that reference, by transposing back with the two sides exchanged, or
 * both. The table, random and exhaustive tests also require that nothing was printed to the
 * console they share through the fixture. A side of zero or less must instead stop the run with
 * one message for each bad side and leave the data as it was.
 */
#include "dialogue/transpose.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dialogue/error_stack.h"
#include "dialogue/prep_test_support.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using testing::printedMessages;
using testing::sameBits;

// A matrix whose every element is distinct, so any misplaced one shows.
std::vector<float> numbered(int rows, int columns) {
  std::vector<float> a(static_cast<std::size_t>(rows) * columns);
  // A float holds k + 0.5 exactly well beyond the largest shape passed here, 257 x 256, whose last
  // value is 65791.5, so no two elements round to the same number.
  for (std::size_t k = 0; k < a.size(); ++k) a[k] = 0.5f + static_cast<float>(k);
  return a;
}

std::vector<float> transposedCopy(const std::vector<float>& a, int rows, int columns) {
  std::vector<float> b(a.size());
  for (int j = 0; j < columns; ++j) {
    // Element (i, j) sits at j * rows + i in the input and must land at i * columns + j. With 2
    // rows and 3 columns, input position 1 is row 1, column 0 and goes to position 3.
    for (int i = 0; i < rows; ++i) b[static_cast<std::size_t>(i) * columns + j] = a[j * rows + i];
  }
  return b;
}

class M1RANTest : public testing::ErrorStateTest {};

TEST_F(M1RANTest, TransposesInPlaceAndBackForEveryShape) {
  const struct {
    int rows, columns;
  } shapes[] = {{1, 1}, {1, 6}, {6, 1}, {3, 3}, {2, 3}, {3, 2}, {4, 7}, {15, 37}, {2000, 15}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(::testing::Message() << shape.rows << " x " << shape.columns);
    const std::vector<float> original = numbered(shape.rows, shape.columns);
    std::vector<float> a = original;
    // Passing one pointer as both input and output asks for the transpose in place.
    M1RAN(shape.rows, shape.columns, a.data(), a.data());
    EXPECT_TRUE(sameBits(transposedCopy(original, shape.rows, shape.columns), a));
    // The array now has the transposed shape, so the sides are exchanged to undo the first call.
    M1RAN(shape.columns, shape.rows, a.data(), a.data());
    EXPECT_TRUE(sameBits(original, a));
  }
  EXPECT_EQ(console.text(), "");
}

// Shapes chosen for the structure of M = rows * columns - 1, which decides
// how the element positions split into cycles: M prime, M with many small
// divisors, M a prime power, M even, single rows and columns, near-square
// and very long thin matrices.
TEST_F(M1RANTest, InPlaceMatchesACopyTransposeOverATableOfShapes) {
  // For example, 5 x 6 gives M = 29, a prime; 7 x 103 gives 720 = 2^4 * 3^2 * 5; 1 x 17 gives 16 =
  // 2^4, a prime power.
  const struct {
    int rows, columns;
  } shapes[] = {
      {1, 17},    {17, 1},    {1, 2000}, {2000, 1}, {2, 2},    {2, 4},     {4, 2},
      {2, 7},     {7, 2},     {3, 4},    {4, 3},    {5, 6},    {6, 5},     {3, 7},
      {7, 3},     {11, 13},   {13, 11},  {2, 1024}, {1024, 2}, {3, 547},   {547, 3},
      {6, 6},     {31, 31},   {9, 8},    {8, 9},    {10, 81},  {81, 10},   {16, 65},
      {65, 16},   {7, 103},   {103, 7},  {29, 31},  {31, 29},  {2000, 15}, {15, 2000},
      {1999, 13}, {13, 1999}, {1000, 2}, {2, 1000}, {96, 105}, {105, 96},  {257, 256},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(::testing::Message() << shape.rows << " x " << shape.columns);
    const std::vector<float> original = numbered(shape.rows, shape.columns);
    std::vector<float> a = original;
    M1RAN(shape.rows, shape.columns, a.data(), a.data());
    EXPECT_TRUE(sameBits(transposedCopy(original, shape.rows, shape.columns), a));
  }
  EXPECT_EQ(console.text(), "");
}

// Random shapes and contents from a fixed seed; each in-place result is
// compared with a copy transpose and then transposed back, both through
// M1RAN and through the unchecked transposeInPlace.
TEST_F(M1RANTest, InPlaceMatchesACopyTransposeForRandomShapes) {
  // The generator's sequence is fixed by the standard, but the distributions' algorithms are not,
  // so the shapes drawn can differ from one standard library to another.
  std::mt19937 generator(20240611u);
  std::uniform_int_distribution<int> smallSide(1, 40);
  std::uniform_int_distribution<int> largeSide(1, 3000);
  std::uniform_real_distribution<float> value(-1.0e3f, 1.0e3f);
  for (int trial = 0; trial < 300; ++trial) {
    int rows = smallSide(generator);
    int columns = trial % 3 == 0 ? largeSide(generator) : smallSide(generator);
    // Odd trials exchange the sides, so the long side drawn on every third trial falls on the
    // columns in trial 0 and on the rows in trial 3.
    if (trial % 2 == 1) std::swap(rows, columns);
    SCOPED_TRACE(::testing::Message() << rows << " x " << columns);
    std::vector<float> original(static_cast<std::size_t>(rows) * columns);
    for (float& x : original) x = value(generator);
    std::vector<float> a = original;
    // One trial in four takes the unchecked routine. Those trials are even, so their sides are not
    // exchanged and rows stays at 40 or below.
    if (trial % 4 == 0) {
      transposeInPlace(rows, columns, a.data());
    } else {
      M1RAN(rows, columns, a.data(), a.data());
    }
    ASSERT_TRUE(sameBits(transposedCopy(original, rows, columns), a));
    M1RAN(columns, rows, a.data(), a.data());
    ASSERT_TRUE(sameBits(original, a));
  }
  EXPECT_EQ(console.text(), "");
}

// Every shape with both sides up to 24: the smallest cases exercise every
// small cycle structure, including mirrored cycle pairs and cycles that are
// their own mirror image.
TEST_F(M1RANTest, InPlaceMatchesACopyTransposeForEverySmallShape) {
  for (int rows = 1; rows <= 24; ++rows) {
    for (int columns = 1; columns <= 24; ++columns) {
      SCOPED_TRACE(::testing::Message() << rows << " x " << columns);
      const std::vector<float> original = numbered(rows, columns);
      std::vector<float> a = original;
      M1RAN(rows, columns, a.data(), a.data());
      ASSERT_TRUE(sameBits(transposedCopy(original, rows, columns), a));
    }
  }
  EXPECT_EQ(console.text(), "");
}

TEST_F(M1RANTest, SeparateOutputReceivesTheTransposeAndLeavesTheInputAlone) {
  const std::vector<float> original = numbered(3, 5);
  // The values from numbered() start at 0.5, so an element that M1RAN left unwritten would keep -1
  // and show in the comparison.
  std::vector<float> b(original.size(), -1.0f);
  M1RAN(3, 5, original.data(), b.data());
  EXPECT_TRUE(sameBits(transposedCopy(original, 3, 5), b));
}

TEST_F(M1RANTest, KeepsNaNPayloadsAndSignedZeros) {
  // Both bit patterns are NaNs: all exponent bits are set and the fraction is not zero. A NaN does
  // not equal itself and -0.0 equals 0.0, so ordinary float comparison could not judge this test.
  std::vector<float> a = {testing::floatFromBits(0x7FC12345u),
                          -0.0f,
                          1.0f,
                          testing::floatFromBits(0xFFC00001u),
                          2.0f,
                          3.0f};
  const std::vector<float> original = a;
  M1RAN(2, 3, a.data(), a.data());
  M1RAN(3, 2, a.data(), a.data());
  EXPECT_TRUE(sameBits(original, a));
}

TEST_F(M1RANTest, RejectsEmptyDimensionsAndLeavesTheMatrixAlone) {
  const struct {
    int rows, columns;
    std::vector<std::pair<int, std::string>> expected;
  } cases[] = {
      {0, 3, {{1, "The number of rows must be greater than zero. NRA = 0"}}},
      {3, -2, {{2, "The number of columns must be greater than zero. NCA = -2"}}},
      {-1,
       0,
       {{1, "The number of rows must be greater than zero. NRA = -1"},
        {2, "The number of columns must be greater than zero. NCA = 0"}}},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty console and a fresh error state, so the count below covers
    // its own messages only.
    console.clear();
    resetErrorState();
    // The buffer holds four elements whatever dimensions the case passes; it serves to show that a
    // refused call writes nothing.
    std::vector<float> a = numbered(2, 2);
    const std::vector<float> original = a;
    EXPECT_THROW(M1RAN(c.rows, c.columns, a.data(), a.data()), RunStopped);
    EXPECT_TRUE(sameBits(original, a));
    // When both sides are bad, both messages must have been printed, rows before columns, by the
    // time RunStopped is thrown.
    const auto messages = printedMessages(console.records());
    ASSERT_EQ(messages.size(), c.expected.size());
    for (std::size_t k = 0; k < messages.size(); ++k) {
      EXPECT_EQ(messages[k].word, "TERMINAL");
      EXPECT_EQ(messages[k].routine, "M1RAN");
      EXPECT_EQ(messages[k].code, c.expected[k].first);
      EXPECT_EQ(messages[k].text, c.expected[k].second);
    }
  }
}

}  // namespace
}  // namespace pctdiff
