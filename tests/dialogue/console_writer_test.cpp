/*
 * Checks the exact layout of console output. FreeFormRecord collects text and reals through
 * chained calls, breaks them into lines of at most 80 positions and is closed by finish(), while
 * the fixed-layout helpers return single fields of a given width. A ConsoleCapture must exist
 * before the output is written; its records() gives the printed lines for comparison, including
 * their trailing blanks.
 */
#include "dialogue/console_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using testing::ConsoleCapture;

TEST(FreeFormRecord, PercentileLabelCarriesTheLevelAsA15CharacterReal) {
  ConsoleCapture console;
  FreeFormRecord()
      .text("The")
      .real(50.0f)
      .text("th percentile survival times for group1 and group2 are")
      .finish();
  FreeFormRecord()
      .text("The")
      .real(75.0f)
      .text("th percentile survival times for group1 and group2 are")
      .finish();
  const auto lines = console.records();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " The   50.00000     th percentile survival times for group1 and group2 are");
  // One leading blank, 3 for "The", 15 for the number, one blank between number and text, and 54
  // of text make 74.
  EXPECT_EQ(lines[0].size(), 74u);
  EXPECT_EQ(lines[1], " The   75.00000     th percentile survival times for group1 and group2 are");
}

TEST(FreeFormRecord, CovariateLineWrapsAfterFourValuesThenFive) {
  ConsoleCapture console;
  FreeFormRecord record;
  record.text("COVARIATES VALUES:");
  for (float value : {1.0f, 0.0f, -2.5f, 1234567.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f}) {
    record.real(value);
  }
  record.finish();
  const auto lines = console.records();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            " COVARIATES VALUES:   1.000000      0.0000000E+00  -2.500000       1234567.    ");
  // One blank, 18 characters of text and four numbers of 15 make 79; a fifth number would need 94.
  EXPECT_EQ(lines[0].size(), 79u);
  // A continuation line gets no extra leading blank: five numbers take 75 positions and a sixth
  // would reach 90.
  EXPECT_EQ(lines[1].size(), 75u);
  EXPECT_EQ(lines[1].substr(0, 15), "   5.000000    ");
  EXPECT_EQ(lines[2], "   10.00000    ");
}

TEST(FreeFormRecord, ANumberThatEndsExactlyAtTheLineLimitStaysOnTheLine) {
  // One blank and a text of 64 leave exactly 15 of the 80 positions; one more
  // character of text sends the number to the next line.
  ConsoleCapture console;
  FreeFormRecord().text(std::string(64, 'a')).real(2.5f).finish();
  FreeFormRecord().text(std::string(65, 'b')).real(2.5f).finish();
  const auto lines = console.records();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], " " + std::string(64, 'a') + "   2.500000    ");
  // 1 + 64 + 15 = 80, so the limit itself is still allowed.
  EXPECT_EQ(lines[0].size(), FreeFormRecord::kLineLimit);
  EXPECT_EQ(lines[1], " " + std::string(65, 'b'));
  EXPECT_EQ(lines[2], "   2.500000    ");
}

TEST(FreeFormRecord, TextItemsAreNotSeparatedAndSpacerIsTwoBlanks) {
  ConsoleCapture console;
  // Adjacent texts are joined as they are, unlike a text after a number, so the gap between the
  // two headings must be part of the items: 1 + 20 + 10 + 14 = 45.
  FreeFormRecord().text("      95% (LCI, UCI)").text(",         ").text("90% (LCI, UCI)").finish();
  writeSpacerLine();
  const auto lines = console.records();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "       95% (LCI, UCI),         90% (LCI, UCI)");
  EXPECT_EQ(lines[0].size(), 45u);
  EXPECT_EQ(lines[1], "  ");
}

TEST(FixedLayout, FieldsAndMessages) {
  EXPECT_EQ(textField(",", 4), "   ,");
  // Text is set to the right: its 28 characters in a field of 30 get two blanks in front.
  EXPECT_EQ(textField("difference (group1- group2)=", 30), "  difference (group1- group2)=");
  // The digits are those of the stored float, which is nearer to 999.999878 than to the 999.9999
  // written here.
  EXPECT_EQ(fixedField(999.9999f, 10, 6), "999.999878");
  // 1000.000000 needs 11 characters, so the field of 10 is filled with asterisks instead of being
  // widened; the sign brings -100.000000 to the same length.
  EXPECT_EQ(fixedField(1000.0f, 10, 6), "**********");
  EXPECT_EQ(fixedField(-100.0f, 10, 6), "**********");
  EXPECT_EQ(fixedField(-99.5f, 10, 6), "-99.500000");
  // Rounded at the last decimal: 0.12996 to three decimals is 0.130.
  EXPECT_EQ(fixedField(0.12996f, 10, 3), "     0.130");
  EXPECT_EQ(fixedField(-0.0129996f, 10, 6), " -0.013000");
  ConsoleCapture console;
  writeMessageWithEmptyLine("Dimension limits exceeded");
  EXPECT_EQ(console.text(), " Dimension limits exceeded\n\n");
}

}  // namespace
}  // namespace pctdiff
