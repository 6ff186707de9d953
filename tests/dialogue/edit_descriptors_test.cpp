#include "dialogue/edit_descriptors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace pctdiff {
namespace {

struct RealCase {
  char kind;
  int w;
  int d;
  int scale;
  double value;
  const char* expected;
};

TEST(EditDescriptors, RealConversionsFollowTheFormattedOutputRules) {
  const RealCase cases[] = {
      // F: rounding of the exact binary value, leading zero only with room.
      {'F', 8, 3, 0, 3.14159, "   3.142"},
      {'F', 8, 3, 0, -3.14159, "  -3.142"},
      {'F', 6, 3, 0, 0.5, " 0.500"},
      {'F', 5, 3, 0, 0.5, "0.500"},
      {'F', 4, 3, 0, 0.5, ".500"},
      {'F', 5, 3, 0, -0.5, "-.500"},
      {'F', 4, 3, 0, -0.5, "****"},
      {'F', 6, 2, 0, 2.675, "  2.67"},  // 2.675 is stored just below 2.675
      {'F', 6, 2, 0, 0.125, "  0.12"},  // exact tie, rounded to even by the library
      {'F', 5, 0, 0, 3.0, "   3."},
      {'F', 5, 0, 0, 0.3, "   0."},
      {'F', 5, 1, 0, 12345.0, "*****"},
      {'F', 12, 3, 0, 0.045, "       0.045"},
      // Negative values that show as zero are written without the sign.
      {'F', 7, 3, 0, -0.0001, "  0.000"},
      {'F', 7, 3, 0, -0.0, "  0.000"},
      // E with scale factor 0 and 1.
      {'E', 12, 4, 0, 1234.5678, "  0.1235E+04"},
      {'E', 12, 4, 0, -0.00012346, " -0.1235E-03"},
      {'E', 10, 4, 0, 1234.5678, "0.1235E+04"},
      {'E', 9, 4, 0, 1234.5678, ".1235E+04"},
      {'E', 12, 4, 0, 0.0, "  0.0000E+00"},
      {'E', 12, 5, 1, 1234.5678, " 1.23457E+03"},
      {'E', 12, 5, 1, -1.0, "-1.00000E+00"},
      {'E', 12, 5, 1, 0.0, " 0.00000E+00"},
      {'E', 12, 5, 1, 9.999996, " 1.00000E+01"},
      {'E', 12, 3, 1, 1.0e-5, "   1.000E-05"},
      {'E', 12, 5, 1, 1.0e-120, " 1.00000-120"},
      {'E', 12, 5, 1, 1.5e150, " 1.50000+150"},
      {'E', 11, 5, 1, -1.0, "***********"},
      // D: as E with the letter D.
      {'D', 12, 5, 1, 1234.5678, " 1.23457D+03"},
      {'D', 12, 4, 0, 0.5, "  0.5000D+00"},
      // G: fixed form in w-4 positions plus 4 blanks for magnitudes in [0.1, 10^d).
      {'G', 18, 7, 0, -12.345678, "     -12.34568    "},
      {'G', 18, 7, 0, 0.1, "     0.1000000    "},
      {'G', 18, 7, 0, 0.0999999996, "     0.1000000    "},
      {'G', 18, 7, 0, 0.09999, "     0.9999000E-01"},
      {'G', 18, 7, 0, 1234567.4, "      1234567.    "},
      {'G', 18, 7, 0, 9999999.6, "     0.1000000E+08"},
      {'G', 12, 4, 0, 0.0, "   0.000    "},
      {'G', 12, 4, 0, 99.996, "   100.0    "},
      {'G', 12, 4, 1, 12345.0, "  1.2345E+04"},
      // G boundaries: the magnitude rounded to d significant digits decides.
      {'G', 18, 7, 0, 0.09999999, "     0.9999999E-01"},
      {'G', 18, 7, 0, 0.0999999951, "     0.1000000    "},
      {'G', 18, 7, 0, 9999999.4, "      9999999.    "},
      {'G', 18, 7, 0, 9999999.5, "     0.1000000E+08"},
      {'G', 18, 7, 0, -0.0999999951, "    -0.1000000    "},
      // A fixed-point part too wide for w - 4 positions fills the whole field.
      {'G', 10, 7, 0, 0.1234567, "**********"},
      {'G', 10, 7, 0, -1234567.0, "**********"},
      {'G', 4, 2, 0, 0.0, "****"},
      // Values not exact in binary are rounded at the last digit shown, never
      // truncated: 0.12996 is 0.130, 12.996 is 13.0.
      {'F', 10, 3, 0, 0.12996, "     0.130"},
      {'F', 8, 4, 0, -0.12996, " -0.1300"},
      {'E', 12, 4, 0, 0.12996, "  0.1300E+00"},
      {'D', 12, 3, 1, 0.12996, "   1.300D-01"},
      {'G', 12, 3, 0, 12.996, "    13.0    "},
      // F and E values whose rounding adds a digit or changes the exponent.
      {'F', 6, 3, 0, 9.9996, "10.000"},
      {'F', 6, 3, 0, -9.9996, "******"},
      {'F', 6, 3, 0, -0.0004, " 0.000"},
      {'E', 12, 4, 0, 9.99996, "  0.1000E+02"},
      {'E', 12, 4, 0, 0.099996, "  0.1000E+00"},
      {'E', 12, 4, 1, -0.999996, " -1.0000E+00"},
  };
  for (const RealCase& c : cases) {
    const EditDescriptor descriptor{c.kind, c.w, c.d, c.scale};
    EXPECT_EQ(editValue(c.value, descriptor), c.expected)
        << c.kind << c.w << "." << c.d << " scale " << c.scale << " of " << c.value;
  }
}

// For each kind, the narrowest field that holds the text and the one a
// position narrower: the last width that fits, and the first that does not.
TEST(EditDescriptors, NarrowestFieldThatFitsAndOneNarrower) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {editF(-2.75, 5, 2), "-2.75"},
      {editF(-2.75, 4, 2), "****"},
      {editF(-0.4, 4, 2), "-.40"},
      {editF(-0.4, 3, 2), "***"},
      {editF(0.4, 3, 2), ".40"},
      {editF(0.4, 2, 2), "**"},
      {editF(99.5, 4, 0), "100."},
      {editF(99.5, 3, 0), "***"},
      {editI(42, 2), "42"},
      {editI(42, 1), "*"},
      {editI(-42, 3), "-42"},
      {editI(-42, 2), "**"},
      {editI(7, 3, 3), "007"},
      {editI(7, 2, 3), "**"},
      {editE(-1.0, 11, 5, 0), "-.10000E+01"},
      {editE(-1.0, 10, 5, 0), "**********"},
      {editE(-1.0, 11, 4, 1), "-1.0000E+00"},
      {editE(-1.0, 10, 4, 1), "**********"},
      // A negative number of decimals counts as none; no width, no text.
      {editF(2.75, 5, -1), "   3."},
      {editF(2.75, 0, 2), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(EditDescriptors, DirectEntriesAgreeWithEditValue) {
  EXPECT_EQ(editF(1.5, 6, 2), "  1.50");
  EXPECT_EQ(editE(1.5, 10, 3, 0), " 0.150E+01");
  EXPECT_EQ(editD(1.5, 10, 3, 1), " 1.500D+00");
  EXPECT_EQ(editG(1.5, 10, 3, 0), "  1.50    ");
}

TEST(EditDescriptors, IntegerConversionRoundsAndGuardsTheRange) {
  EXPECT_EQ(editI(42, 5), "   42");
  EXPECT_EQ(editI(-42, 3), "-42");
  EXPECT_EQ(editI(-42, 2), "**");
  EXPECT_EQ(editI(0, 1), "0");
  EXPECT_EQ(editI(std::numeric_limits<int>::min(), 11), "-2147483648");
  EXPECT_EQ(editI(-7, 5, 3), " -007");
  const EditDescriptor i6{'I', 6, 0, 0};
  EXPECT_EQ(editValue(2.5, i6), "     3");
  EXPECT_EQ(editValue(-2.5, i6), "    -3");
  EXPECT_EQ(editValue(-2.4, i6), "    -2");
  EXPECT_EQ(editValue(3.0e9, i6), "******");
  const EditDescriptor i6m3{'I', 6, 3, 0};
  EXPECT_EQ(editValue(7.0, i6m3), "   007");
  EXPECT_EQ(editValue(-7.0, i6m3), "  -007");
  EXPECT_EQ(editValue(std::numeric_limits<double>::quiet_NaN(), i6), "******");
}

TEST(EditDescriptors, FreeFormRealsTakeFifteenCharacters) {
  const struct {
    float value;
    const char* expected;
  } cases[] = {
      {50.0f, "   50.00000    "},
      {0.0f, "  0.0000000E+00"},
      {-0.0f, "  0.0000000E+00"},
      {0.5f, "  0.5000000    "},
      {1234.5f, "   1234.500    "},
      {-1234.5f, "  -1234.500    "},
      {0.1f, "  0.1000000    "},
      {0.0625f, "  6.2500000E-02"},
      {-0.0625f, " -6.2500000E-02"},
      {0.05f, "  5.0000001E-02"},  // the eighth digit shows the stored binary value
      {9999999.0f, "   9999999.    "},
      // Rounded at the seventh digit: 12.99996 is stored as 12.9999599...
      {12.99996f, "   12.99996    "},
      {-0.012996f, " -1.2996000E-02"},
      {10000000.0f, "  1.0000000E+07"},
      {1.0e-30f, "  1.0000000E-30"},
      // The bounds 0.1 and 10^7 apply to the value taken to 7 digits.
      {0.099999994f, "  9.9999994E-02"},
      {0.09999999f, "  9.9999987E-02"},
      {-0.099999994f, " -9.9999994E-02"},
      {9999999.7f, "  1.0000000E+07"},  // stored as 10^7
      {-9999999.0f, "  -9999999.    "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(editFreeReal(c.value), c.expected) << c.value;
  }
}

}  // namespace
}  // namespace pctdiff
