#include "dialogue/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "dialogue/error_stack.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using testing::ErrorStateTest;

using testing::kInf;
using testing::kNaN;

std::string fmtx(float value, int w, int s) {
  std::string fmt;
  FMTX(fmt, value, w, s);
  return fmt;
}

class NumberFormat : public ErrorStateTest {};

TEST_F(NumberFormat, FmtxChoosesFixedOrExponentForm) {
  const struct {
    float value;
    int w;
    int s;
    const char* expected;
  } cases[] = {
      {12.3456f, 12, 4, "(0PF12. 2)"},
      {99.996f, 12, 4, "(0PF12. 1)"},
      {0.05f, 12, 4, "(0PF12. 5)"},
      {0.1f, 12, 4, "(0PF12. 4)"},
      {0.0f, 12, 4, "(0PF12. 4)"},
      {0.0005f, 12, 4, "(1PE12. 3)"},
      {12345678.0f, 12, 4, "(1PE12. 3)"},
      {-12.3456f, 12, 4, "(0PF12. 2)"},
      // The bounds of the fixed-point range.
      {0.001f, 12, 4, "(0PF12. 6)"},
      {0.0009999f, 12, 4, "(1PE12. 3)"},
      {9999999.0f, 12, 4, "(0PF12. 1)"},
      {10000000.0f, 12, 4, "(1PE12. 3)"},
      // Rounding to d decimals that reaches the next power of ten.
      {0.099996f, 12, 4, "(0PF12. 4)"},
      {0.99996f, 12, 4, "(0PF12. 3)"},
      // More than 6 significant digits count as 6.
      {1.234567f, 12, 9, "(0PF12. 5)"},
      {1.234567f, 12, 6, "(0PF12. 5)"},
      {0.0005f, 12, 9, "(1PE12. 5)"},
      // Narrow fields never use exponent form: decimals go, then digits.
      {123.456f, 6, 4, "(0PF 6. 1)"},
      {12345.6f, 6, 4, "(0PF 6. 0)"},
      {123456.0f, 6, 4, "(0PF 6. 0)"},
      {0.0001234f, 6, 4, "(0PF 6. 3)"},
      // Not a number, and the exponent width limit d <= w - 7.
      {kNaN, 6, 4, "(0PF 6. 0)"},
      {kNaN, 12, 4, "(1PE12. 3)"},
      {1.0e-9f, 9, 6, "(1PE 9. 2)"},
      {kInf, 12, 4, "(1PE12. 3)"},
      // Each decision at its boundary, both sides:
      // A whole number gets one decimal while the digits and 2 leave room
      // (p + 2 < w), and none when they fill the field.
      {12345.6f, 8, 4, "(0PF 8. 1)"},
      {12345.6f, 7, 4, "(0PF 7. 0)"},
      {999.0f, 6, 3, "(0PF 6. 1)"},
      {999.0f, 5, 3, "(0PF 5. 0)"},
      // Fields of 7 or more take exponent form when the digits do not fit,
      // fields of 6 or fewer drop digits instead.
      {1234567.0f, 7, 4, "(1PE 7. 0)"},
      {1234567.0f, 6, 4, "(0PF 6. 0)"},
      // Rounding to s digits that carries into the next power of ten.
      {9.99949f, 12, 4, "(0PF12. 3)"},
      {9.9995f, 12, 4, "(0PF12. 2)"},
      // The smallest field and one significant digit.
      {1.0f, 3, 1, "(0PF 3. 0)"},
      {0.01f, 12, 1, "(0PF12. 2)"},
      {0.01f, 12, 2, "(0PF12. 3)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fmtx(c.value, c.w, c.s), c.expected) << c.value << " w=" << c.w << " s=" << c.s;
  }
}

TEST_F(NumberFormat, FmtxReportsItsArgumentChecks) {
  const struct {
    int w;
    int s;
    const char* expected;
  } cases[] = {
      {2, 1, "TERMINAL ERROR 1 from FMTX.  NWIDTH = 2."},
      {41, 4, "TERMINAL ERROR 1 from FMTX.  NWIDTH = 41."},
      {12, 0, "TERMINAL ERROR 2 from FMTX.  NSIG = 0."},
      {12, 11, "TERMINAL ERROR 3 from FMTX.  NSIG = 11 and NWIDTH-2 = 10."},
  };
  for (const auto& c : cases) {
    testing::ConsoleCapture capture;
    std::string fmt = "unchanged";
    EXPECT_THROW(FMTX(fmt, 1.0f, c.w, c.s), RunStopped);
    EXPECT_NE(capture.text().find(c.expected), std::string::npos) << capture.text();
    EXPECT_EQ(fmt, "unchanged");
  }
}

std::string fmtrr(const std::vector<float>& a, int nra, int nca, int itring, int w, int s) {
  std::string fmt;
  FMTRR(fmt, nra, nca, a.data(), nra > 0 ? nra : 1, itring, w, s);
  return fmt;
}

TEST_F(NumberFormat, FmtrrDetectsIntegersTrimsZerosAndNarrows) {
  const struct {
    std::vector<float> values;
    int nra;
    int nca;
    int itring;
    int w;
    int s;
    const char* expected;
  } cases[] = {
      // The worked example of the automatic format: V behaviour, width at most 10.
      {{1.5f, -22.25f, 0.125f}, 3, 1, 0, -10, -4, "(0PF 6. 2)"},
      // Whole numbers: (I w) under W with a positive width, fixed point under V.
      {{1.0f, 2.0f, 3.0f}, 3, 1, 0, 12, 4, "(I12)     "},
      {{1.0f, 2.0f, 3.0f}, 3, 1, 0, 12, -4, "(0PF12. 3)"},
      {{1.0f, -20.0f, 3.0f}, 3, 1, 0, -10, 4, "(I3)      "},
      {{1.0f, 2.0f}, 2, 1, 0, -10, 4, "(I2)      "},
      // Whole numbers too wide for the integer test fall back to FMTX.
      {{1.0e6f}, 1, 1, 0, 6, 4, "(0PF 6. 0)"},
      // W trimming: 1.50 and 2.25 keep 2 decimals, 1.5 and 2.5 keep 1.
      {{1.5f, 2.25f}, 2, 1, 0, 12, 4, "(0PF12. 2)"},
      {{1.5f, 2.5f}, 2, 1, 0, 12, 4, "(0PF12. 1)"},
      {{1.5f, 2.5f}, 2, 1, 0, 12, -4, "(0PF12. 3)"},
      // The coefficient table: four significant digits for 3.0, 0.045 needs 3.
      {{0.5f, -1.5f, 0.25f, 0.5f, 2.0f, -3.0f, 0.045f, 0.003f}, 2, 4, 0, 12, 4, "(0PF12. 3)"},
      // Values not exact in binary: 0.12996 shows as 0.1300 under 4 decimals
      // and as 0.130 under 3, so two decimals are enough (truncating the
      // scaled value would keep all four, or three).
      {{0.12996f}, 1, 1, 0, 12, 4, "(0PF12. 2)"},
      {{0.12996f, 1.5f}, 2, 1, 0, 12, 4, "(0PF12. 2)"},
      // 99.996 shows as 100.0: narrowing keeps room for the third digit.
      {{99.996f}, 1, 1, 0, -10, -4, "(0PF 6. 1)"},
      // Trimming down to no decimals at all.
      {{3.0f, 20.5f}, 2, 1, 0, 12, 4, "(0PF12. 1)"},
      {{0.25f, 20.0f, kNaN, 3.0f}, 4, 1, -2, 12, 4, "(I12)     "},
      // Values that are not numbers are ignored; only NaN gives FMTX's NaN format.
      {{kNaN, 2.5f}, 2, 1, 0, 12, 4, "(0PF12. 1)"},
      {{kNaN, kNaN}, 2, 1, 0, 12, 4, "(1PE12. 3)"},
      {{kNaN}, 1, 1, 0, -6, -4, "(0PF 6. 0)"},
      // Triangles: only the selected part counts (lower strict ignores the 0.125).
      {{1.0f, 2.0f, 0.125f, 4.0f}, 2, 2, -2, 12, 4, "(I12)     "},
      {{1.0f, 0.125f, 3.0f, 4.0f}, 2, 2, 1, 12, 4, "(I12)     "},
      {{1.0f, 0.125f, 3.0f, 4.0f}, 2, 2, -1, 12, 4, "(0PF12. 3)"},
      // Narrowing with m <= 1 uses d + 3.
      {{0.5f, 0.25f}, 2, 1, 0, -10, -4, "(0PF 7. 4)"},
      // An infinite value: exponent form, or in a narrow field FMTX's fixed
      // point with no decimals, which is not narrowed.
      {{kInf, 1.5f}, 2, 1, 0, -10, -4, "(1PE10. 3)"},
      {{-kInf, 1.5f}, 2, 1, 0, -6, -4, "(0PF 6. 0)"},
      {{kInf, 1.5f}, 2, 1, 0, 6, 4, "(0PF 6. 0)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fmtrr(c.values, c.nra, c.nca, c.itring, c.w, c.s), c.expected)
        << "first value " << c.values[0] << " w=" << c.w << " s=" << c.s << " tri=" << c.itring;
  }
}

// Each decision of the automatic formats at its boundary, both sides.
TEST_F(NumberFormat, FmtrrAtTheBoundariesOfItsDecisions) {
  const struct {
    std::vector<float> values;
    int w;
    int s;
    const char* expected;
  } cases[] = {
      // The integer test takes -10^(w-1) < v < 10^w.
      {{999.0f}, 3, 1, "(I3)      "},
      {{1000.0f}, 3, 1, "(0PF 3. 0)"},
      {{-99.0f}, 3, 1, "(I3)      "},
      {{-100.0f}, 3, 1, "(0PF 3. 0)"},
      // Narrowed integer formats: the digits of the largest magnitude and 2.
      {{9.0f}, -10, 4, "(I2)      "},
      {{10.0f}, -10, 4, "(I3)      "},
      {{-10.0f}, -10, 4, "(I3)      "},
      {{0.0f}, -10, 4, "(I2)      "},
      {{0.0f}, 10, 4, "(I10)     "},
      // Trailing zeros are trimmed from 2 decimals or more, never to fewer
      // than none: 20.0001 and 10.0002 are 20.00 and 10.00, so no decimal,
      // though their scaled values 2000 and 1000 end in three zeros.
      {{20.0001f, 10.0002f}, 12, 4, "(0PF12. 0)"},
      {{20.0001f}, 12, 4, "(0PF12. 0)"},
      {{0.5f, 20.0001f}, 12, 4, "(0PF12. 1)"},
      // One decimal is kept as FMTX chose it.
      {{99.0001f}, 12, 3, "(0PF12. 1)"},
      // Narrowing: the digits of the largest magnitude, the decimals and 3.
      {{1.0f, 0.5f}, -10, -4, "(0PF 6. 3)"},
      {{10.5f, 0.5f}, -10, -4, "(0PF 6. 2)"},
      {{1.25f}, -6, -4, "(0PF 6. 3)"},
      {{1.25f}, -5, -3, "(0PF 5. 2)"},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.values.size());
    EXPECT_EQ(fmtrr(c.values, n, 1, 0, c.w, c.s), c.expected)
        << "first value " << c.values[0] << " of " << n << " w=" << c.w << " s=" << c.s;
  }
}

TEST_F(NumberFormat, FmtrrReportsItsArgumentChecks) {
  const float a[4] = {1, 2, 3, 4};
  const struct {
    int nra;
    int nca;
    int lda;
    int w;
    int s;
    const char* expected;
  } cases[] = {
      {-1, 1, 1, 12, 4, "TERMINAL ERROR 1 from FMTRR.  NRA = -1."},
      {1, 1, 0, 12, 4, "TERMINAL ERROR 2 from FMTRR.  LDA = 0."},
      {3, 1, 2, 12, 4, "TERMINAL ERROR 3 from FMTRR.  NRA = 3 and LDA = 2."},
      {1, -1, 1, 12, 4, "TERMINAL ERROR 4 from FMTRR.  NCA = -1."},
      {1, 1, 1, -41, 4, "TERMINAL ERROR 5 from FMTRR.  IABS(NWIDTH) = 41."},
      {1, 1, 1, 6, -9, "TERMINAL ERROR 6 from FMTRR.  NSIG-2 = 7 and NWIDTH = 6."},
  };
  for (const auto& c : cases) {
    testing::ConsoleCapture capture;
    std::string fmt = "unchanged";
    EXPECT_THROW(FMTRR(fmt, c.nra, c.nca, a, c.lda, 0, c.w, c.s), RunStopped);
    EXPECT_NE(capture.text().find(c.expected), std::string::npos) << capture.text();
    EXPECT_EQ(fmt, "unchanged");
  }
  // NRA may exceed LDA when there are no columns.
  std::string fmt;
  EXPECT_NO_THROW(FMTRR(fmt, 3, 0, a, 2, 0, 12, 4));
}

TEST_F(NumberFormat, CvtsiReadsIntegersAndReportsFailures) {
  int num = -7;
  CVTSI("12", num);
  EXPECT_EQ(num, 12);
  CVTSI(" 1 2 ", num);
  EXPECT_EQ(num, 12);
  CVTSI("-40", num);
  EXPECT_EQ(num, -40);
  CVTSI("2147483647", num);
  EXPECT_EQ(num, 2147483647);
  const struct {
    const char* text;
    const char* expected;
  } failures[] = {
      {"", "TERMINAL ERROR 4 from CVTSI.  The input string '' cannot be converted"},
      {"x1", "TERMINAL ERROR 4 from CVTSI.  The input string 'x1' cannot be converted"},
      {"12a", "TERMINAL ERROR 1 from CVTSI.  The string '12a' contains a nonnumeric"},
      // The position counts the blanks and is that of the offending character.
      {"-5-", "position 3"},
      {" 1 2x", "position 5"},
      {"2147483648", "TERMINAL ERROR 2 from CVTSI.  The string '2147483648' is too large"},
  };
  for (const auto& f : failures) {
    testing::ConsoleCapture capture;
    num = 5;
    EXPECT_THROW(CVTSI(f.text, num), RunStopped);
    EXPECT_EQ(num, 5);
    EXPECT_NE(capture.text().find(f.expected), std::string::npos) << capture.text();
  }
}

TEST(ValueText, SpecialValuesFollowTheDisplayOption) {
  const EditDescriptor f8{'F', 8, 2, 0};
  const EditDescriptor f3{'F', 3, 0, 0};
  const EditDescriptor i4{'I', 4, 0, 0};
  const struct {
    float value;
    EditDescriptor descriptor;
    int option;
    const char* expected;
  } cases[] = {
      {kNaN, f8, 0, "........"},
      {kNaN, f8, 1, "        "},
      {kNaN, f8, 2, "     NaN"},
      {kNaN, f8, 3, "        "},
      {kInf, f8, 0, "++++++++"},
      {kInf, f8, 1, "++++++++"},
      {kInf, f8, 2, "     Inf"},
      {kInf, f8, 3, "     Inf"},
      {-kInf, f8, 0, "--------"},
      {-kInf, f8, 1, "--------"},
      {-kInf, f8, 2, "    -Inf"},
      {-kInf, f8, 3, "    -Inf"},
      {-kInf, f3, 2, "Inf"},
      {1.255f, f8, 2, "    1.25"},
      // Rounded, not truncated, at the last decimal.
      {0.12996f, f8, 2, "    0.13"},
      {-0.12996f, EditDescriptor{'E', 12, 3, 1}, 2, "  -1.300E-01"},
      {0.12996f, EditDescriptor{'G', 12, 4, 0}, 2, "  0.1300    "},
      {-2.5f, i4, 2, "  -3"},
      {3.0e9f, i4, 2, "****"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(valueText(c.value, c.descriptor, c.option), c.expected)
        << c.value << " option " << c.option;
  }
}

TEST(ChosenFormats, DescriptorsAreReadBack) {
  const EditDescriptor f = descriptorOfChosenFormat("(0PF 6. 2)");
  EXPECT_EQ(f.kind, 'F');
  EXPECT_EQ(f.w, 6);
  EXPECT_EQ(f.d, 2);
  const EditDescriptor e = descriptorOfChosenFormat("(1PE12. 5)");
  EXPECT_EQ(e.kind, 'E');
  EXPECT_EQ(e.scale, 1);
  EXPECT_EQ(e.w, 12);
  EXPECT_EQ(e.d, 5);
  const EditDescriptor i = descriptorOfChosenFormat("(I12)     ");
  EXPECT_EQ(i.kind, 'I');
  EXPECT_EQ(i.w, 12);
}

}  // namespace
}  // namespace pctdiff
