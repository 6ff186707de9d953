/*
 * Checks the matrix transpose M1RAN both in place and into separate storage, and its refusal of
 * empty dimensions. Results are compared bit by bit with a simple two-loop transpose, or with the
 * original after transposing twice. The error cases read the printed messages from the captured
 * console, which has to be cleared, and the error state reset, between them.
 */
#include "phfit/transpose.h"

#include <gtest/gtest.h>

#include <vector>

#include "diagnostics/error_stack.h"
#include "phfit/prep_test_support.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using testing::printedMessages;
using testing::sameBits;

// A matrix whose every element is distinct, so any misplaced one shows.
std::vector<float> numbered(int rows, int columns) {
  std::vector<float> a(static_cast<std::size_t>(rows) * columns);
  // The largest shape used has 30000 elements, and float holds k + 0.5 exactly at that size, so
  // the values stay distinct.
  for (std::size_t k = 0; k < a.size(); ++k) a[k] = 0.5f + static_cast<float>(k);
  return a;
}

std::vector<float> transposedCopy(const std::vector<float>& a, int rows, int columns) {
  std::vector<float> b(a.size());
  for (int j = 0; j < columns; ++j) {
    // Storage runs down the columns: element (i, j) moves from j * rows + i to i * columns + j. In
    // a 2 x 3 matrix, the element at row 1, column 0 moves from offset 1 to offset 3.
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
    // Passing the same pointer as input and output asks for the transpose in place.
    M1RAN(shape.rows, shape.columns, a.data(), a.data());
    EXPECT_TRUE(sameBits(transposedCopy(original, shape.rows, shape.columns), a));
    // The array now holds a matrix of shape.columns rows, so the dimensions are swapped on the way
    // back.
    M1RAN(shape.columns, shape.rows, a.data(), a.data());
    EXPECT_TRUE(sameBits(original, a));
  }
  EXPECT_EQ(console.text(), "");
}

TEST_F(M1RANTest, SeparateOutputReceivesTheTransposeAndLeavesTheInputAlone) {
  const std::vector<float> original = numbered(3, 5);
  std::vector<float> b(original.size(), -1.0f);
  M1RAN(3, 5, original.data(), b.data());
  EXPECT_TRUE(sameBits(transposedCopy(original, 3, 5), b));
}

TEST_F(M1RANTest, KeepsNaNPayloadsAndSignedZeros) {
  std::vector<float> a = {testing::floatFromBits(0x7FC12345u),
                          -0.0f,
                          1.0f,
                          testing::floatFromBits(0xFFC00001u),
                          2.0f,
                          3.0f};
  const std::vector<float> original = a;
  M1RAN(2, 3, a.data(), a.data());
  M1RAN(3, 2, a.data(), a.data());
  // A comparison of values would fail on the NaNs, which never equal themselves, and would miss a
  // lost sign on the zero.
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
    console.clear();
    resetErrorState();
    std::vector<float> a = numbered(2, 2);
    const std::vector<float> original = a;
    // Both dimensions are checked before the run stops: -1 and 0 together print two messages, in
    // argument order. The exception comes before any element is moved.
    EXPECT_THROW(M1RAN(c.rows, c.columns, a.data(), a.data()), RunStopped);
    EXPECT_TRUE(sameBits(original, a));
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
