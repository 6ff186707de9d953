#include "dialogue/matrix_printer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dialogue/error_stack.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using testing::ErrorStateTest;
using Records = std::vector<std::string>;

class MatrixPrinter : public ErrorStateTest {};

// The fit report's coefficient table.
TEST_F(MatrixPrinter, CoefficientStatisticsTableMatchesByteForByte) {
  const float coef[8] = {0.5f, -1.5f, 0.25f, 0.5f, 2.0f, -3.0f, 0.045f, 0.003f};
  char work[40];
  W2RRL("%/Coefficient Statistics%/",
        2,
        4,
        coef,
        2,
        0,
        "(w12.4)",
        {"NUMBER"},
        {" ", "%/Coefficient", "Standard%/error", "Asymptotic%/z-statistic", "Asymptotic%/p-value"},
        work);
  const Records expected = {
      "  ",
      "                  Coefficient Statistics",
      "                      Standard    Asymptotic    Asymptotic",
      "     Coefficient         error   z-statistic       p-value",
      " 1         0.500         0.250         2.000         0.045",
      " 2        -1.500         0.500        -3.000         0.003",
  };
  EXPECT_EQ(console.records(), expected);
}

TEST_F(MatrixPrinter, LogLikelihoodLineUsesTheWholeGField) {
  const float loglik = -12.3456789f;
  W2RRL("%/", 1, 1, &loglik, 1, 0, "(g18.7)", {"Log-likelihood"}, {"NONE"}, nullptr);
  const Records expected = {"  ", " Log-likelihood       -12.34568    "};
  EXPECT_EQ(console.records(), expected);
}

TEST_F(MatrixPrinter, WrrrnRowVectorHasNumberedColumnsAndNoRowLabel) {
  const float x[5] = {1.0f, 2.5f, -3.25f, 4.0f, 5.0f};
  WRRRN("x", 1, 5, x, 1, 0);
  // Automatic format: at most 10 wide, 4 digits: (0PF10. 3) narrowed to width 6.
  // The table is 38 wide, so the title starts at column 19 - 0 + 1 of the line.
  const Records expected = {
      "  ",
      "                    x",
      "      1       2       3       4       5",
      "  1.000   2.500  -3.250   4.000   5.000",
  };
  EXPECT_EQ(console.records(), expected);
}

TEST_F(MatrixPrinter, WrrrnDefaultLabelsDependOnTheShape) {
  const float a[6] = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f};
  WRRRN("Matrix", 3, 2, a, 3, 0);
  const Records matrix = {
      "  ",
      "      Matrix",
      "         1       2",
      " 1   1.500   4.500",
      " 2   2.500   5.500",
      " 3   3.500   6.500",
  };
  EXPECT_EQ(console.records(), matrix);
  console.clear();
  WRRRN("Column", 3, 1, a, 3, 0);
  const Records column = {"  ", "  Column", " 1   1.500", " 2   2.500", " 3   3.500"};
  EXPECT_EQ(console.records(), column);
  console.clear();
  // Option 15 suppresses the first empty line; option 14 adds the headings.
  int set = 1;
  WROPT(-15, set, 0);
  WROPT(-14, set, 0);
  WRRRN("Matrix", 2, 2, a, 3, 0);
  const Records labelled = {
      "           Matrix",
      " Row/Column       1       2",
      "          1   1.500   4.500",
      "          2   2.500   5.500",
  };
  EXPECT_EQ(console.records(), labelled);
  // With the headings, a column or a row of values heads its labels as
  // components.
  console.clear();
  WROPT(-14, set, 0);
  WRRRN("Column", 2, 1, a, 3, 0);
  WROPT(-14, set, 0);
  WRRRN("Row", 1, 2, a, 1, 0);
  const Records vectors = {"  ",
                           "       Column",
                           "  Component",
                           "          1   1.500",
                           "          2   2.500",
                           "  ",
                           "       Row",
                           "      1       2",
                           "  1.500   2.500"};
  EXPECT_EQ(console.records(), vectors);
}

TEST_F(MatrixPrinter, UpperTriangleLeavesPlacesLeftOfTheDiagonalBlank) {
  const float cov[9] = {1.25f, 0.0f, 0.0f, -0.5f, 2.0f, 0.0f, 0.125f, 0.75f, 3.5f};
  W2RRL("Cov", 3, 3, cov, 3, 1, "(g12.4)", {"NUMBER"}, {"NUMBER"}, nullptr);
  const Records expected = {
      "                     Cov",
      "               1             2             3",
      " 1     1.250       -0.5000        0.1250    ",
      " 2                   2.000        0.7500    ",
      " 3                                 3.500    ",
  };
  EXPECT_EQ(console.records(), expected);
}

TEST_F(MatrixPrinter, LowerStrictTriangleWithIntegerPrinter) {
  const int m[4] = {1, 20, 300, 4};
  WRIRL("", 2, 2, m, 2, -2, "", {"NUMBER"}, {"NUMBER"});
  // Only element (2,1) = 20 is printed: the automatic width is 3. Row 1 has
  // no printed value and ends after its label.
  const Records expected = {"  ", "      1    2", " 1", " 2   20"};
  EXPECT_EQ(console.records(), expected);
}

// The element values of the layout tests: a 4 by 4 matrix, column-major,
// with values of one to three integer digits and both signs.
const float kLayoutValues[16] = {1.5f,
                                 -22.25f,
                                 0.126f,
                                 4.0f,
                                 3.75f,
                                 0.5f,
                                 -6.0f,
                                 77.5f,
                                 -0.25f,
                                 8.0f,
                                 9.5f,
                                 -10.75f,
                                 12.0f,
                                 -0.5f,
                                 1.25f,
                                 100.0f};

// Rows with labels of different lengths: every row's values stand in the
// same columns, under headings aligned on the right of their fields, the
// corner heading over the labels.
TEST_F(MatrixPrinter, RowsWithLabelsOfDifferentLengthsStayAligned) {
  W2RRL("Labelled rows",
        4,
        3,
        kLayoutValues,
        4,
        0,
        "(F8.3)",
        {"a", "longer label", "mid", "x"},
        {"Row", "c1", "second column", "3"},
        nullptr);
  const Records expected = {
      "                  Labelled rows",
      " Row                 c1  second column         3",
      " a                1.500          3.750    -0.250",
      " longer label   -22.250          0.500     8.000",
      " mid              0.126         -6.000     9.500",
      " x                4.000         77.500   -10.750",
  };
  EXPECT_EQ(console.records(), expected);
}

// Fewer labels than rows or columns: the rows and columns without one have
// a blank label. The label vectors hold storage beyond their labels, where
// a label once stood: what lies past the last label is never printed.
TEST_F(MatrixPrinter, RowsAndColumnsBeyondTheLabelsGoUnlabelled) {
  Labels rows = {"a", "longer label", "gone row"};
  rows.pop_back();
  Labels columns = {"Row", "c1", "second column", "gone column"};
  columns.pop_back();
  W2RRL("Labelled rows", 4, 3, kLayoutValues, 4, 0, "(F8.3)", rows, columns, nullptr);
  const Records expected = {
      "                  Labelled rows",
      " Row                 c1  second column",
      " a                1.500          3.750    -0.250",
      " longer label   -22.250          0.500     8.000",
      "                  0.126         -6.000     9.500",
      "                  4.000         77.500   -10.750",
  };
  EXPECT_EQ(console.records(), expected);
}

// Label lists that are empty: no row labels and no headings, as with
// NONE (and nothing is read of them).
TEST_F(MatrixPrinter, EmptyLabelListsPrintNoLabels) {
  const float x[2] = {1.5f, 2.5f};
  W2RRL("T", 2, 1, x, 2, 0, "(F5.1)", {}, {}, nullptr);
  const Records bare = console.records();
  console.clear();
  W2RRL("T", 2, 1, x, 2, 0, "(F5.1)", {"NONE"}, {"NONE"}, nullptr);
  EXPECT_EQ(bare, console.records());
  EXPECT_EQ(bare, (Records{"   T", "   1.5", "   2.5"}));
}

// Each triangle of a matrix of several rows: the places outside it are
// blank, the rows keep their columns, and a row whose triangle part is
// empty ends after its label.
TEST_F(MatrixPrinter, EachTriangleOfAMultiRowMatrix) {
  struct Case {
    int itring;
    Records expected;
  };
  const std::vector<Case> cases = {
      {1,
       {
           "                    Triangle",
           "                   1        2        3        4",
           " first          1.50     3.75    -0.25    12.00",
           " second row              0.50     8.00    -0.50",
           " 3                                9.50     1.25",
           " fourth                                  100.00",
       }},
      {2,
       {
           "                    Triangle",
           "                   1        2        3        4",
           " first                   3.75    -0.25    12.00",
           " second row                       8.00    -0.50",
           " 3                                         1.25",
           " fourth",
       }},
      {-1,
       {
           "                    Triangle",
           "                   1        2        3        4",
           " first          1.50",
           " second row   -22.25     0.50",
           " 3              0.13    -6.00     9.50",
           " fourth         4.00    77.50   -10.75   100.00",
       }},
      {-2,
       {
           "                    Triangle",
           "                   1        2        3        4",
           " first",
           " second row   -22.25",
           " 3              0.13    -6.00",
           " fourth         4.00    77.50   -10.75",
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.itring);
    console.clear();
    W2RRL("Triangle",
          4,
          4,
          kLayoutValues,
          4,
          c.itring,
          "(F7.2)",
          {"first", "second row", "3", "fourth"},
          {"NUMBER"},
          nullptr);
    EXPECT_EQ(console.records(), c.expected);
  }
}

// A column's own W format is chosen from the rows of the triangle printed in
// it, not from the rows left out: column 4 holds 100 below the strict upper
// triangle, which would take a decimal from 12.00, -0.50 and 1.25.
TEST_F(MatrixPrinter, EachTriangleChoosesAColumnsFormatFromItsPrintedRowsOnly) {
  const std::string heading = "                      Columns";
  const std::string numbers = "             1           2           3           4";
  const struct {
    int itring;
    Records expected;
  } cases[] = {
      {1,
       {heading,
        numbers,
        " 1         1.5        3.75       -0.25        12.0",
        " 2                    0.50        8.00        -0.5",
        " 3                                9.50         1.2",
        " 4                                           100.0"}},
      {2,
       {heading,
        numbers,
        " 1                    3.75       -0.25       12.00",
        " 2                                8.00       -0.50",
        " 3                                            1.25",
        " 4"}},
      {-1,
       {heading,
        numbers,
        " 1        1.50",
        " 2      -22.25         0.5",
        " 3        0.13        -6.0        9.50",
        " 4        4.00        77.5      -10.75         100"}},
      {-2,
       {heading,
        numbers,
        " 1",
        " 2      -22.25",
        " 3        0.13        -6.0",
        " 4        4.00        77.5      -10.75"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.itring);
    console.clear();
    W2RRL("Columns",
          4,
          4,
          kLayoutValues,
          4,
          c.itring,
          "(W10.4, W10.4, W10.4, W10.4)",
          {"NUMBER"},
          {"NUMBER"},
          nullptr);
    EXPECT_EQ(console.records(), c.expected);
  }
}

// A field wider than 10 characters under a heading longer than the field:
// the heading wraps within the field's width and stands on the right.
TEST_F(MatrixPrinter, WideFieldUnderALongHeading) {
  W2RRL("Wide",
        3,
        2,
        kLayoutValues,
        4,
        0,
        "(E15.6)",
        {"NUMBER"},
        {" ", "A heading longer than its field", "Short"},
        nullptr);
  const Records expected = {
      "                   Wide",
      "    A heading longer than            Short",
      "                its field",
      " 1           0.150000E+01     0.375000E+01",
      " 2          -0.222500E+02     0.500000E+00",
      " 3           0.126000E+00    -0.600000E+01",
  };
  EXPECT_EQ(console.records(), expected);
}

TEST_F(MatrixPrinter, IntegerVectorWithAutomaticWidth) {
  const int strata[3] = {1, -12, 3};
  WRIRN("ISTRNUM", 3, 1, strata, 3, 0);
  const Records expected = {"  ", " ISTRNUM", " 1    1", " 2  -12", " 3    3"};
  EXPECT_EQ(console.records(), expected);
}

TEST_F(MatrixPrinter, EmptyMatrixPrintsTheTitleOnly) {
  WRIRL("Title line", 0, 0, nullptr, 1, 0, "(I1)", {"NONE"}, {"NONE"});
  EXPECT_EQ(console.records(), Records{" Title line"});
  console.clear();
  // With headings and no rows the headings follow the title.
  const float none[1] = {0.0f};
  W2RRL("T", 0, 2, none, 1, 0, "(F6.2)", {"NUMBER"}, {" ", "Alpha", "Beta"}, nullptr);
  const Records headed = {"         T", "     Alpha    Beta"};
  EXPECT_EQ(console.records(), headed);
}

TEST_F(MatrixPrinter, LabelWordsMatchInAnyCase) {
  const float x[2] = {1.5f, 2.5f};
  W2RRL("", 2, 1, x, 2, 0, "(F5.1)", {" number "}, {"None"}, nullptr);
  const Records expected = {"  ", " 1    1.5", " 2    2.5"};
  EXPECT_EQ(console.records(), expected);
}

TEST_F(MatrixPrinter, HeadingsAreTopAlignedAndLabelsWrap) {
  const float x[2] = {1.5f, 2.5f};
  W2RRL("",
        1,
        2,
        x,
        1,
        0,
        "(F6.1)",
        {"A rather long row label that must wrap"},
        {"Row", "One", "Two%/lines"},
        nullptr);
  // The row label is cut at a blank near the quarter page width (19); its
  // continuation is indented by 3 and the values join its last line. The
  // label area is the widest line, 17: the indented lines printed alone may
  // pass it.
  const Records expected = {
      "  ",
      " Row                   One     Two",
      "                             lines",
      " A rather long row",
      "    label that must",
      "    wrap               1.5     2.5",
  };
  EXPECT_EQ(console.records(), expected);
}

TEST_F(MatrixPrinter, RowLabelAreaHoldsTheWidestLineAndTheIndentedValueLine) {
  const float x[2] = {1.5f, 2.5f};
  // The values join the last line, indented by 3: 19 + 3 = 22 positions.
  W2RRL("", 1, 2, x, 1, 0, "(F6.1)", {"Short%/a much longer label"}, {"NONE"}, nullptr);
  const Records indented = {
      "  ",
      " Short",
      "    a much longer label     1.5     2.5",
  };
  EXPECT_EQ(console.records(), indented);
  console.clear();
  // With option 16 the values go on the first line, which is not indented:
  // the area is the widest line, 19.
  int set = 1;
  WROPT(-16, set, 0);
  W2RRL("", 1, 2, x, 1, 0, "(F6.1)", {"Short%/a much longer label"}, {"NONE"}, nullptr);
  const Records first = {
      "  ",
      " Short                   1.5     2.5",
      "    a much longer label",
  };
  EXPECT_EQ(console.records(), first);
}

TEST_F(MatrixPrinter, IntegerPrinterShowsTheWholeIntegerRange) {
  const int m[2] = {std::numeric_limits<int>::min(), 5};
  WRIRN("I", 2, 1, m, 2, 0);
  const Records expected = {"  ", "        I", " 1  -2147483648", " 2            5"};
  EXPECT_EQ(console.records(), expected);
}

TEST_F(MatrixPrinter, EmptyWideMatrixSeparatesTheHeadingsOfItsBlocks) {
  const float none[1] = {0.0f};
  W2RRL("E", 0, 7, none, 1, 0, "(F12.1)", {"NUMBER"}, {"NUMBER"}, nullptr);
  const Records expected = {
      "                                    E",
      "               1             2             3             4             5",
      "  ",
      "               6             7",
  };
  EXPECT_EQ(console.records(), expected);
}

TEST_F(MatrixPrinter, WideMatricesAreSplitIntoBlocks) {
  std::vector<float> a(2 * 7);
  for (int k = 0; k < 14; ++k) a[k] = static_cast<float>(k + 1) + 0.5f;
  W2RRL("Wide", 2, 7, a.data(), 2, 0, "(F12.1)", {"NUMBER"}, {"NUMBER"}, nullptr);
  // 1 + 5 * 14 = 71 fits 78; the sixth column would pass it.
  const Records expected = {
      "                                  Wide",
      "               1             2             3             4             5",
      " 1           1.5           3.5           5.5           7.5           9.5",
      " 2           2.5           4.5           6.5           8.5          10.5",
      "  ",
      "               6             7",
      " 1          11.5          13.5",
      " 2          12.5          14.5",
  };
  EXPECT_EQ(console.records(), expected);
}

// Option 2 of one or two rows: each block's rows in groups of that many,
// each group under the block's headings after an empty line.
TEST_F(MatrixPrinter, RowsInGroupsOfTheGivenCount) {
  const float a[3] = {1.5f, 2.5f, 3.5f};
  const struct {
    int rowsPerGroup;
    Records expected;
  } cases[] = {
      {1,
       {"  Groups",
        "         1",
        " 1     1.5",
        "  ",
        "         1",
        " 2     2.5",
        "  ",
        "         1",
        " 3     3.5"}},
      {2, {"  Groups", "         1", " 1     1.5", " 2     2.5", "  ", "         1", " 3     3.5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rowsPerGroup);
    console.clear();
    int rows = c.rowsPerGroup;
    WROPT(-2, rows, 0);
    W2RRL("Groups", 3, 1, a, 3, 0, "(F6.1)", {"NUMBER"}, {"NUMBER"}, nullptr);
    EXPECT_EQ(console.records(), c.expected);
  }
}

// A row label longer than its limit breaks at the last blank of the break
// window, the window's far end included; without a blank in it, at the
// limit.
TEST_F(MatrixPrinter, ALabelBreaksAtABlankAtTheFarEndOfItsWindow) {
  const float x[1] = {1.5f};
  const struct {
    const char* label;
    Records expected;
  } cases[] = {
      // Limit 10, window 3: a blank at position 7 is the window's far end.
      {"abcdefg hijklm", {"         T", " abcdefg", "    hijklm     1.5"}},
      // The blank at position 6 lies beyond it: cut at the limit.
      {"abcdef ghijklm", {"          T", " abcdef ghi", "    jklm        1.5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    console.clear();
    int limit = 10;
    WROPT(-8, limit, 0);
    int window = 3;
    WROPT(-10, window, 0);
    W2RRL("T", 1, 1, x, 1, 0, "(F6.1)", {c.label}, {"NONE"}, nullptr);
    EXPECT_EQ(console.records(), c.expected);
  }
}

TEST_F(MatrixPrinter, BlockAsWideAsThePageIsKeptWhole) {
  // The five-column block is 1 + 5 * 14 = 71 wide: on a page of exactly 71 it
  // stays one block, on a page of 70 the fifth column starts a new one. The
  // wrapping rows of block mode 0 follow the same bound.
  std::vector<float> a(2 * 6);
  for (int k = 0; k < 12; ++k) a[k] = static_cast<float>(k + 1) + 0.5f;
  const struct {
    int pageWidth;
    int blockMode;
    Records expected;
  } cases[] = {
      {71,
       1000000,
       {"                                  Wide",
        " 1           1.5           3.5           5.5           7.5           9.5",
        " 2           2.5           4.5           6.5           8.5          10.5",
        "  ",
        " 1          11.5",
        " 2          12.5"}},
      {70,
       1000000,
       {"                           Wide",
        " 1           1.5           3.5           5.5           7.5",
        " 2           2.5           4.5           6.5           8.5",
        "  ",
        " 1           9.5          11.5",
        " 2          10.5          12.5"}},
      {71,
       0,
       {"                                  Wide",
        " 1           1.5           3.5           5.5           7.5           9.5",
        "            11.5",
        " 2           2.5           4.5           6.5           8.5          10.5",
        "            12.5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "page width " << c.pageWidth << ", mode " << c.blockMode);
    console.clear();
    int width = c.pageWidth;
    PGOPT(-1, width);
    int mode = c.blockMode;
    WROPT(-2, mode, 0);
    W2RRL("Wide", 2, 6, a.data(), 2, 0, "(F12.1)", {"NUMBER"}, {"NONE"}, nullptr);
    EXPECT_EQ(console.records(), c.expected);
  }
}

TEST_F(MatrixPrinter, BlockModeZeroWrapsRowsOntoContinuationLines) {
  std::vector<float> a(7);
  for (int k = 0; k < 7; ++k) a[k] = static_cast<float>(k + 1);
  int set = 0;
  WROPT(-2, set, 0);
  char work[70];
  W2RRL("", 1, 7, a.data(), 1, 0, "(F12.1)", {"NUMBER"}, {"NONE"}, work);
  const Records expected = {
      "  ",
      " 1           1.0           2.0           3.0           4.0           5.0",
      "             6.0           7.0",
  };
  EXPECT_EQ(console.records(), expected);
  EXPECT_EQ(std::string(work, 10), "(0PF12. 1)");
  // The setting applied to that printout only.
  WROPT(2, set, 0);
  EXPECT_EQ(set, 1000000);
}

// Block mode 0 with a single column of several rows: one block as wide as
// its widest line, the column's format kept in the work space.
TEST_F(MatrixPrinter, BlockModeZeroWithOneColumnOfSeveralRows) {
  const float a[3] = {1.5f, -2.25f, 30.0f};
  int set = 0;
  WROPT(-2, set, 0);
  char work[20];
  W2RRL("One column",
        3,
        1,
        a,
        3,
        0,
        "(F8.2)",
        {"first", "second row", "3"},
        {"Label", "Value"},
        work);
  const Records expected = {
      "      One column",
      " Label          Value",
      " first           1.50",
      " second row     -2.25",
      " 3              30.00",
  };
  EXPECT_EQ(console.records(), expected);
  EXPECT_EQ(std::string(work, 10), "(0PF 8. 2)");
}

TEST_F(MatrixPrinter, TitleWiderThanTableMovesTheTable) {
  const float x[1] = {2.0f};
  W2RRL("A title much wider than the table", 1, 1, x, 1, 0, "(F5.1)", {"NONE"}, {"NONE"}, nullptr);
  // Centre 33 / 2 = 16; the 5-wide table starts 16 - 2 = 14 positions in.
  const Records expected = {" A title much wider than the table", "                 2.0"};
  EXPECT_EQ(console.records(), expected);
}

TEST_F(MatrixPrinter, TitleAsWideAsThePageStaysOnOneLine) {
  // 78 characters fit the page of 78; one more breaks at the last blank,
  // which lies inside the break window of the last 10 positions.
  const float x[1] = {2.0f};
  const std::string fits = std::string(70, 'a') + " " + std::string(7, 'b');
  W2RRL(fits, 1, 1, x, 1, 0, "(F5.1)", {"NONE"}, {"NONE"}, nullptr);
  EXPECT_EQ(console.records().at(0), " " + fits);
  console.clear();
  W2RRL(fits + "b", 1, 1, x, 1, 0, "(F5.1)", {"NONE"}, {"NONE"}, nullptr);
  const Records records = console.records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].substr(records[0].find_first_not_of(' ')), std::string(70, 'a'));
  EXPECT_EQ(records[1].substr(records[1].find_first_not_of(' ')), std::string(8, 'b'));
}

TEST_F(MatrixPrinter, SpecialValuesAndPerColumnChoosers) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float a[4] = {1.0f, nan, 0.25f, 12.5f};
  // W among other items: each column gets its own choice.
  W2RRL("", 2, 2, a, 2, 0, "(W8.4, W8.4)", {"NONE"}, {"NONE"}, nullptr);
  const Records expected = {"  ", "        1      0.25", "      NaN     12.50"};
  EXPECT_EQ(console.records(), expected);
}

TEST_F(MatrixPrinter, PageControlEjectsWhenThePageIsFull) {
  int set = 10;
  PGOPT(-2, set);
  set = 0;
  WROPT(-3, set, 1);
  const float x[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  W2RRL("", 12, 1, x, 12, 0, "(F4.0)", {"NUMBER"}, {"NONE"}, nullptr);
  Records records = console.records();
  ASSERT_EQ(records.size(), 14u);
  EXPECT_EQ(records[0], "  ");
  EXPECT_EQ(records[10], "1");
  EXPECT_EQ(records[11], " 10   10.");
  // The count goes on in the next printout (lasting value 0).
  int count = -5;
  WROPT(3, count, 0);
  EXPECT_EQ(count, 3);
}

TEST_F(MatrixPrinter, ArgumentChecksHaveTheirCodes) {
  const float a[4] = {1, 2, 3, 4};
  const struct {
    int nra;
    int nca;
    int lda;
    int itring;
    const char* expected;
  } cases[] = {
      {-1, 1, 1, 0, "TERMINAL ERROR 1 from WRRRN.  NRA = -1."},
      {1, 1, 0, 0, "TERMINAL ERROR 2 from WRRRN.  LDA = 0."},
      {10, 1, 5, 0, "TERMINAL ERROR 3 from WRRRN.  NRA = 10 and LDA = 5."},
      {1, -1, 1, 0, "TERMINAL ERROR 4 from WRRRN.  NCA = -1."},
      {1, 1, 1, 3, "TERMINAL ERROR 5 from WRRRN.  ITRING = 3."},
  };
  for (const auto& c : cases) {
    testing::ConsoleCapture capture;
    EXPECT_THROW(WRRRN("T", c.nra, c.nca, a, c.lda, c.itring), RunStopped);
    EXPECT_NE(capture.text().find(c.expected), std::string::npos) << capture.text();
    EXPECT_EQ(capture.text().find(" T\n"), std::string::npos) << "printed after a failed check";
  }
  testing::ConsoleCapture capture;
  EXPECT_THROW(WRIRN("T", 3, 1, nullptr, 2, 0), RunStopped);
  EXPECT_NE(capture.text().find("TERMINAL ERROR 3 from WRIRN.  NRMAT = 3 and LDMAT = 2."),
            std::string::npos)
      << capture.text();
  // No columns: NRA may exceed LDA.
  EXPECT_NO_THROW(WRRRN("T", 3, 0, a, 2, 0));
}

TEST_F(MatrixPrinter, InvalidFormatIsReportedUnderThePrinterName) {
  const float a[1] = {1.0f};
  EXPECT_THROW(W2RRL("T", 1, 1, a, 1, 0, "(F0.2)", {"NONE"}, {"NONE"}, nullptr), RunStopped);
  EXPECT_NE(console.text().find("TERMINAL ERROR 17 from W2RRL."), std::string::npos);
  EXPECT_EQ(console.text().find(" T\n"), std::string::npos);
}

TEST_F(MatrixPrinter, PageWidthMessages) {
  const float a[1] = {1.0f};
  const int m[1] = {1};
  int width = 10;
  PGOPT(-1, width);
  {
    testing::ConsoleCapture capture;
    width = 10;
    PGOPT(-1, width);
    EXPECT_THROW(W2RRL("T", 1, 1, a, 1, 0, "(F8.2)", {"Label"}, {"NONE"}, nullptr), RunStopped);
    EXPECT_NE(capture.text().find("TERMINAL ERROR 37 from W2RRL.  A page width of 10 was"),
              std::string::npos)
        << capture.text();
    EXPECT_NE(capture.text().find("at least 19"), std::string::npos);
  }
  {
    testing::ConsoleCapture capture;
    width = 20;
    PGOPT(-1, width);
    EXPECT_THROW(WRIRL("T", 1, 1, m, 1, 0, "(I15)", {"NUMBER"}, {"NONE"}), RunStopped);
    EXPECT_NE(capture.text().find("TERMINAL ERROR 36 from WRIRL."), std::string::npos);
    EXPECT_NE(capture.text().find("field width of 15."), std::string::npos) << capture.text();
  }
  {
    // The width asked for is enough: 2 + 5 + 8 + 4 = 19.
    testing::ConsoleCapture capture;
    width = 19;
    PGOPT(-1, width);
    EXPECT_NO_THROW(W2RRL("T", 1, 1, a, 1, 0, "(F8.2)", {"Label"}, {"NONE"}, nullptr));
    EXPECT_EQ(capture.text().find("ERROR"), std::string::npos) << capture.text();
  }
  {
    // The field-width message starts at a field width of 12.
    const struct {
      const char* format;
      const char* expected;
    } fields[] = {{"(I12)", "TERMINAL ERROR 36 from WRIRL."},
                  {"(I11)", "TERMINAL ERROR 37 from WRIRL."}};
    for (const auto& f : fields) {
      testing::ConsoleCapture capture;
      width = 12;
      PGOPT(-1, width);
      EXPECT_THROW(WRIRL("T", 1, 1, m, 1, 0, f.format, {"NUMBER"}, {"NONE"}), RunStopped);
      EXPECT_NE(capture.text().find(f.expected), std::string::npos) << capture.text();
    }
  }
  {
    // 255 is the widest page allowed.
    testing::ConsoleCapture capture;
    width = 255;
    PGOPT(-1, width);
    EXPECT_NO_THROW(W2RRL("T", 1, 1, a, 1, 0, "", {"NONE"}, {"NONE"}, nullptr));
    EXPECT_EQ(capture.text().find("ERROR"), std::string::npos) << capture.text();
  }
  {
    testing::ConsoleCapture capture;
    width = 256;
    PGOPT(-1, width);
    EXPECT_THROW(W2RRL("T", 1, 1, a, 1, 0, "", {"NONE"}, {"NONE"}, nullptr), RunStopped);
    EXPECT_NE(capture.text().find("TERMINAL ERROR 38 from W2RRL."), std::string::npos);
    int current = 0;
    PGOPT(1, current);
    EXPECT_EQ(current, 256);
  }
}

TEST_F(MatrixPrinter, OptionRoutinesKeepCurrentAndLastingValues) {
  int value = 4;
  WROPT(-7, value, 0);  // current only
  WROPT(7, value, 0);
  EXPECT_EQ(value, 4);
  WROPT(7, value, 1);
  EXPECT_EQ(value, 2);
  value = 0;
  WROPT(0, value, 0);  // lasting into current
  WROPT(7, value, 0);
  EXPECT_EQ(value, 2);
  value = 1;
  WROPT(-1, value, 1);
  WROPT(1, value, 0);
  EXPECT_EQ(value, 1);
  int page = 0;
  PGOPT(1, page);
  EXPECT_EQ(page, 78);
  PGOPT(2, page);
  EXPECT_EQ(page, 60);
  page = 100;
  PGOPT(-1, page);
  PGOPT(1, page);
  EXPECT_EQ(page, 100);
  resetPrinterOptions();
  PGOPT(1, page);
  EXPECT_EQ(page, 78);
}

TEST(PrinterOptionChecks, ReportTheirCodes) {
  const struct {
    int iopt;
    int iset;
    int iscope;
    bool page;
    const char* expected;
  } cases[] = {
      {17, 0, 0, false, "TERMINAL ERROR 1 from WROPT.  IABS(IOPT) = 17."},
      {-6, 6, 0, false, "TERMINAL ERROR 2 from WROPT.  ISET = 6."},
      {-3, -3, 0, false, "TERMINAL ERROR 2 from WROPT.  ISET = -3.  ISET must be greater than or"},
      {-13, 0, 1, false, "TERMINAL ERROR 2 from WROPT.  ISET = 0."},
      {4, 0, 2, false, "TERMINAL ERROR 3 from WROPT.  ISCOPE = 2."},
      {3, 0, 0, true, "TERMINAL ERROR 1 from PGOPT.  IABS(IOPT) = 3."},
      {-1, 9, 0, true, "TERMINAL ERROR 2 from PGOPT.  IPAGE = 9.  Page width must be greater"},
      {-2, 5, 0, true, "TERMINAL ERROR 3 from PGOPT.  IPAGE = 5.  Page length must be greater"},
  };
  for (const auto& c : cases) {
    testing::ConsoleCapture capture;
    int iset = c.iset;
    if (c.page) {
      EXPECT_THROW(PGOPT(c.iopt, iset), RunStopped);
    } else {
      EXPECT_THROW(WROPT(c.iopt, iset, c.iscope), RunStopped);
    }
    EXPECT_NE(capture.text().find(c.expected), std::string::npos) << capture.text();
  }
  testing::ConsoleCapture capture;
  int page = 0;
  PGOPT(1, page);
  EXPECT_EQ(page, 78) << "a refused setting changes nothing";
}

// Every option at the ends of the range its contract gives: the lowest and
// the highest value are accepted and read back, the values one beyond are
// refused (code 2) and change nothing. Options without an upper bound take
// a large value.
TEST(PrinterOptionChecks, EveryOptionAcceptsTheEndsOfItsRange) {
  constexpr int kNoUpperBound = 1000000000;
  struct Range {
    int option;
    int low;
    int high;
  };
  const Range ranges[] = {{1, 0, 1},
                          {2, 0, kNoUpperBound},
                          {3, -2, kNoUpperBound},
                          {4, 0, 3},
                          {5, 0, 1},
                          {6, 0, 5},
                          {7, 0, 5},
                          {8, 0, 255},
                          {9, 0, 10},
                          {10, 0, 50},
                          {11, 0, 255},
                          {12, 0, 50},
                          {13, 1, 50},
                          {14, 0, 1},
                          {15, 0, 1},
                          {16, 0, 1}};
  for (const Range& r : ranges) {
    SCOPED_TRACE(r.option);
    for (int value : {r.low, r.high}) {
      testing::ConsoleCapture capture;
      int set = value;
      EXPECT_NO_THROW(WROPT(-r.option, set, 1));
      int current = -99;
      int lasting = -99;
      WROPT(r.option, current, 0);
      WROPT(r.option, lasting, 1);
      EXPECT_EQ(current, value);
      EXPECT_EQ(lasting, value);
      EXPECT_EQ(capture.text(), "");
    }
    std::vector<int> refused = {r.low - 1};
    if (r.high != kNoUpperBound) refused.push_back(r.high + 1);
    for (int value : refused) {
      testing::ConsoleCapture capture;
      int before = -99;
      WROPT(r.option, before, 0);
      int set = value;
      EXPECT_THROW(WROPT(-r.option, set, 0), RunStopped) << value;
      EXPECT_NE(
          capture.text().find("TERMINAL ERROR 2 from WROPT.  ISET = " + std::to_string(value)),
          std::string::npos)
          << capture.text();
      resetErrorState();
      int after = -99;
      WROPT(r.option, after, 0);
      EXPECT_EQ(after, before) << value;
    }
  }
}

}  // namespace
}  // namespace pctdiff
