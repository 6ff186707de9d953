/*
 * Chooses a Fortran-style format for a value or a matrix and turns single values into text. FMTRR
 * scans the selected part of the matrix, settles for an integer format if it can, and otherwise
 * lets FMTX plan for the largest magnitude, then reads that format back with
 * descriptorOfChosenFormat to trim decimals and width. valueText prints under such a descriptor,
 * while CVTSI goes the other way, from digits to an integer. Routines that register with E1PSH
 * must reach the matching E1POP on every return.
 */
#include "dialogue/number_format.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "dialogue/argument_checks.h"
#include "dialogue/error_stack.h"
#include "numeric/column_major.h"
#include "numeric/machine.h"

namespace pctdiff {

namespace {

// Significant digits that a single-precision value can show: the integer
// part of 0.05 - log10(2^-23).
int maxSignificantDigits() {
  // This is 0.05 + 6.92 = 6.97, cut to 6.
  return static_cast<int>(0.05 - std::log10(static_cast<double>(FLT_EPSILON)));
}

std::string fixedFormat(int w, int d) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "(0PF%2d.%2d)", w, d);
  return buffer;
}

std::string exponentFormat(int w, int d) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "(1PE%2d.%2d)", w, d);
  return buffer;
}

std::string integerFormat(int w) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "(I%d)", w);
  std::string text(buffer);
  // Padding with blanks gives the integer form the same ten characters as the F and E forms.
  text.resize(10, ' ');
  return text;
}

// The rows of column j that the triangle option selects.
void triangleRows(int ITRING, int NRA, int j, int& first, int& last) {
  // For column 3 of a matrix with 5 rows, option 1 gives rows 1..3, 2 gives 1..2, -1 gives 3..5
  // and -2 gives 4..5. A column with nothing selected comes out with first > last, which the
  // caller's loop skips.
  switch (ITRING) {
    case 1:
      first = 1;
      last = std::min(j, NRA);
      break;
    case 2:
      first = 1;
      last = std::min(j - 1, NRA);
      break;
    case -1:
      first = std::max(j, 1);
      last = NRA;
      break;
    case -2:
      first = j + 1;
      last = NRA;
      break;
    default:
      first = 1;
      last = NRA;
      break;
  }
}

// Calls visit(x) for every value inside the triangle that is a number.
template <class Visit>
void forEachNumber(int NRA, int NCA, const float* A, int LDA, int ITRING, Visit visit) {
  if (A == nullptr) return;
  ColMajor<const float> a(A, LDA);
  for (int j = 1; j <= NCA; ++j) {
    int first = 1;
    int last = 0;
    triangleRows(ITRING, NRA, j, first, last);
    for (int i = first; i <= last; ++i) {
      const float x = a(i, j);
      if (!IFNAN(x)) visit(x);
    }
  }
}

// Decimals that x needs under d decimals: d minus the run of trailing zero
// digits of x * 10^d rounded to a whole number (in single precision).
int decimalsNeeded(float x, int d) {
  const double shift = std::pow(10.0, d);
  // The half moves the value away from zero so that dropping the fraction rounds it. For x = 2.5
  // and d = 4, y is 25000.5; three zero digits are stripped before the 5 is met, so one decimal is
  // needed. Zero strips all d digits and needs none.
  float y = static_cast<float>(x >= 0.0f ? x * shift + 0.5 : x * shift - 0.5);
  int zeros = 0;
  while (zeros < d) {
    const int units = static_cast<int>(std::fmod(y, 10.0f));
    if (units != 0) break;
    ++zeros;
    y = y / 10.0f;
  }
  return d - zeros;
}

}  // namespace

EditDescriptor descriptorOfChosenFormat(std::string_view FMT) {
  EditDescriptor descriptor;
  std::string compact;
  for (char c : FMT) {
    if (c != ' ' && c != '(' && c != ')') compact += c;
  }
  // Forms: 0PFw.d, 1PEw.d, Iw.
  std::size_t pos = 0;
  // "(0PF12. 4)" is compacted to "0PF12.4", giving scale 0, kind F, w 12 and d 4. "(I12)" has no P
  // in second place, so it keeps the default scale and gets d = 0.
  if (compact.size() >= 2 && compact[1] == 'P') {
    descriptor.scale = compact[0] - '0';
    pos = 2;
  }
  if (pos >= compact.size()) return descriptor;
  descriptor.kind = compact[pos++];
  const std::size_t point = compact.find('.', pos);
  descriptor.w = std::atoi(
      compact.substr(pos, point == std::string::npos ? std::string::npos : point - pos).c_str());
  descriptor.d = point == std::string::npos ? 0 : std::atoi(compact.c_str() + point + 1);
  return descriptor;
}

void FMTX(std::string& FMT, float VALUE, int NWIDTH, int NSIG) {
  E1PSH("FMTX");
  int ICODE = 1;
  CHKRNG(NWIDTH, "NWIDTH", 3, 40, ICODE);
  CHKRNG(NSIG, "NSIG", 1, -1, ICODE);
  if (N1RTY(0) == 0) CHKORD(NSIG, "NSIG", NWIDTH - 2, "NWIDTH-2", ICODE);
  if (N1RTY(0) != 0) {
    E1POP("FMTX");
    return;
  }

  const int w = NWIDTH;
  const int s = std::min(NSIG, maxSignificantDigits());
  const bool small = w < 7;
  const double a = std::fabs(static_cast<double>(VALUE));
  // The E form shows one digit before the point, hence s - 1 decimals; sign, digit, point and a
  // four-character exponent take the other 7 positions. For w = 12 and s = 4 this is min(3, 5) =
  // 3. Below width 7 the result is meaningless, and the branches below use it only when the field
  // is not small.
  const std::string exponentForm = exponentFormat(w, std::min(s - 1, w - 7));

  if (IFNAN(VALUE) || std::isinf(a)) {
    // Infinities have no digits to plan for; they are treated like NaN.
    FMT = small ? fixedFormat(w, 0) : exponentForm;
    E1POP("FMTX");
    return;
  }
  if (!small && ((a > 0.0 && a < 0.001) || a >= 1.0e7)) {
    FMT = exponentForm;
    E1POP("FMTX");
    return;
  }

  int p = 1;
  int d = 0;
  // Zero must be handled before the logarithms below.
  if (a == 0.0) {
    FMT = fixedFormat(w, s);
    E1POP("FMTX");
    return;
  }
  if (a < 1.0) {
    const double minusLog = -std::log10(a);
    const int k = static_cast<int>(minusLog);
    p = 1;
    d = s + k;
    const double t = std::log10(a + 0.5 * std::pow(10.0, -d));
    // k counts the zeros after the point, except when the value is a power of ten or rounds up to
    // one; then a decimal is dropped to keep s digits. For 0.09999 with s = 3, k = 1 and d = 4,
    // but rounding gives 0.100, so d becomes 3.
    if (minusLog == k || t > 0.0 || static_cast<int>(-t) < k) --d;
  } else {
    const int e = static_cast<int>(std::log10(a));
    p = e + 1;
    d = s - p;
    // Rounding can add an integer digit: 99.996 with s = 4 starts as p = 2, d = 2, but rounds to
    // 100.0, so p = 3 and d = 1.
    if (d > 0 && static_cast<int>(std::log10(a + 0.5 * std::pow(10.0, -d))) > e) {
      --d;
      ++p;
    }
  }
  if (d < 0) d = 0;
  if (d == 0 && p + 2 < w) d = 1;
  // The field holds a sign, p integer digits, the point and d decimals. Wide fields switch to the
  // E form rather than lose digits; small ones give up decimals first, and p is then lowered only
  // to end the loop, as the format does not carry it.
  while (p + d + 2 > w) {
    if (!small) {
      FMT = exponentForm;
      E1POP("FMTX");
      return;
    }
    if (d > 0) {
      --d;
    } else {
      --p;
    }
  }
  FMT = fixedFormat(w, d);
  E1POP("FMTX");
}

void FMTRR(
    std::string& FMT, int NRA, int NCA, const float* A, int LDA, int ITRING, int NWIDTH, int NSIG) {
  E1PSH("FMTRR");
  int ICODE = 1;
  CHKRNG(NRA, "NRA", 0, -1, ICODE);
  CHKRNG(LDA, "LDA", 1, -1, ICODE);
  if (NCA != 0 && LDA >= 1) {
    CHKORD(NRA, "NRA", LDA, "LDA", ICODE);
  } else {
    // The code advances although the comparison is skipped, so that the checks below keep their
    // numbers.
    ++ICODE;
  }
  CHKRNG(NCA, "NCA", 0, -1, ICODE);
  CHKRNG(std::abs(NWIDTH), "IABS(NWIDTH)", 3, 40, ICODE);
  CHKORD(std::abs(NSIG) - 2, "NSIG-2", std::abs(NWIDTH), "NWIDTH", ICODE);
  if (N1RTY(0) != 0) {
    E1POP("FMTRR");
    return;
  }

  const int w = std::abs(NWIDTH);
  const double largestInteger = static_cast<double>(IMACH(5));

  // Integer test; it needs at least one number to pass.
  bool allIntegers = NSIG >= 0;
  bool anyNumber = false;
  double largest = 0.0;
  // A minus sign costs one position: width 4 admits -999 to 9999. From width 39 on, these powers
  // pass the single-precision range and the integer limits take over.
  double lower = -std::pow(10.0, w - 1);
  double upper = std::pow(10.0, w);
  if (w >= std::log10(static_cast<double>(FLT_MAX))) {
    lower = -largestInteger;
    upper = largestInteger;
  }
  forEachNumber(NRA, NCA, A, LDA, ITRING, [&](float x) {
    anyNumber = true;
    const double v = x;
    // The maximum is kept up even after the integer test has failed, since FMTX needs it later.
    largest = std::max(largest, std::fabs(v));
    if (allIntegers) {
      const bool whole = std::isfinite(v) && v == std::trunc(v);
      if (!whole || std::fabs(v) > largestInteger || !(v > lower && v < upper)) {
        allIntegers = false;
      }
    }
  });
  allIntegers = allIntegers && anyNumber;

  if (allIntegers && NWIDTH > 0) {
    FMT = integerFormat(w);
    E1POP("FMTRR");
    return;
  }
  if (!anyNumber) {
    FMTX(FMT, AMACH(6), w, std::abs(NSIG));
    E1POP("FMTRR");
    return;
  }
  if (allIntegers) {
    // One position per digit and one for a sign: 250 gives 2 + 2 = 4.
    const int digits = largest >= 1.0 ? static_cast<int>(std::log10(largest)) + 2 : 2;
    FMT = integerFormat(std::max(2, digits));
    E1POP("FMTRR");
    return;
  }

  // Working on a copy leaves FMT untouched if FMTX records an error.
  std::string chosen = FMT;
  FMTX(chosen, static_cast<float>(largest), w, std::abs(NSIG));
  if (N1RTY(1) != 0) {
    E1POP("FMTRR");
    return;
  }
  EditDescriptor descriptor = descriptorOfChosenFormat(chosen);
  if (descriptor.kind == 'F') {
    int d = descriptor.d;
    int width = descriptor.w;
    // Infinities never reach decimalsNeeded, because FMTX gives them either the E form or 0
    // decimals. With 2.5 and 10.25 under F12.3, the values need 1 and 2 decimals, so d becomes 2.
    if (NSIG > 0 && d >= 2) {
      int needed = 0;
      forEachNumber(NRA, NCA, A, LDA, ITRING, [&](float x) {
        needed = std::max(needed, decimalsNeeded(x, descriptor.d));
      });
      d = needed;
    }
    // An infinite largest magnitude (a narrow field makes FMTX choose fixed
    // point for it) has no width to narrow to.
    if (NWIDTH < 0 && std::isfinite(largest)) {
      // The 3 covers the sign, the point and the first integer digit. For 10.25 with d = 2 the sum
      // is 6.01, cut to 6, the length of "-10.25"; the added 0.51 units of the last decimal allow
      // for rounding up to a further digit.
      const int neededWidth =
          largest <= 1.0
              ? d + 3
              : static_cast<int>(d + std::log10(largest + 0.51 * std::pow(10.0, -d)) + 3);
      if (neededWidth < w) width = neededWidth;
    }
    chosen = fixedFormat(width, d);
  }
  FMT = chosen;
  E1POP("FMTRR");
}

void CVTSI(std::string_view STR, int& NUM) {
  E1PSH("CVTSI");
  // Blanks are insignificant, as inside a format. The position of every
  // character kept is remembered for the messages.
  std::string text;
  std::vector<int> position;
  for (std::size_t i = 0; i < STR.size(); ++i) {
    if (STR[i] == ' ') continue;
    text += STR[i];
    position.push_back(static_cast<int>(i) + 1);
  }
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') {
    E1PARL(1, STR);
    E1MES(5, 4, "The input string '%(L1)' cannot be converted to an integer.");
    E1POP("CVTSI");
    return;
  }
  long long magnitude = 0;
  for (std::size_t i = pos; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') {
      E1PARL(1, STR);
      // In "1 2x4" the x is the third character kept but is reported at position 4 of the original
      // string.
      E1PARI(1, position[i]);
      E1MES(5, 1, "The string '%(L1)' contains a nonnumeric character at position %(I1)");
      E1POP("CVTSI");
      return;
    }
    magnitude = magnitude * 10 + (c - '0');
    // Testing after each digit keeps the wider type from overflowing on long input. The extra 1
    // admits -2147483648, whose magnitude has no positive int.
    if (magnitude > static_cast<long long>(std::numeric_limits<int>::max()) + (negative ? 1 : 0)) {
      E1PARL(1, STR);
      E1MES(5, 2, "The string '%(L1)' is too large to be converted to an integer.");
      E1POP("CVTSI");
      return;
    }
  }
  NUM = static_cast<int>(negative ? -magnitude : magnitude);
  E1POP("CVTSI");
}

std::string valueText(float value, const EditDescriptor& descriptor, int displayOption) {
  const int w = std::max(descriptor.w, 0);
  auto aligned = [w](const std::string& text) {
    // Text that does not fit becomes asterisks, as in Fortran output, so the result is still w
    // characters.
    if (static_cast<int>(text.size()) > w) return std::string(w, '*');
    return std::string(w - text.size(), ' ') + text;
  };
  if (IFNAN(value)) {
    if (displayOption == 0) return std::string(w, '.');
    if (displayOption == 2) return aligned("NaN");
    return std::string(w, ' ');
  }
  if (std::isinf(value)) {
    const bool positive = value > 0.0f;
    if (displayOption == 0 || displayOption == 1) return std::string(w, positive ? '+' : '-');
    // Below width 4 there is no room for the sign, so negative infinity also prints as "Inf".
    if (positive || w < 4) return aligned("Inf");
    return aligned("-Inf");
  }
  return editValue(value, descriptor);
}

}  // namespace pctdiff
