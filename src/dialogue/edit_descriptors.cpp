#include "dialogue/edit_descriptors.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace pctdiff {

namespace {

// Digits are produced by the C library's conversions, which round the exact
// binary value correctly; everything here only arranges them in a field.

std::string stars(int w) {
  return std::string(w > 0 ? w : 0, '*');
}

std::string rightAligned(const std::string& text, int w) {
  if (static_cast<int>(text.size()) > w) return stars(w);
  return std::string(w - text.size(), ' ') + text;
}

// True when the text has no nonzero digit (the value rounded to zero).
bool showsZero(const std::string& digits) {
  for (char c : digits) {
    if (c >= '1' && c <= '9') return false;
  }
  return true;
}

// The magnitude in scientific form with `decimals` digits after the point:
// the digit string (without point) and the decimal exponent.
void scientificDigits(double magnitude, int decimals, std::string& digits, int& exponent) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.*e", decimals, magnitude);
  const std::string text(buffer);
  const std::size_t ePos = text.find('e');
  digits.clear();
  for (std::size_t i = 0; i < ePos; ++i) {
    if (text[i] != '.') digits += text[i];
  }
  exponent = std::atoi(text.c_str() + ePos + 1);
}

// The exponent part: the letter and a signed two-digit exponent, or a signed
// three-digit exponent without the letter when its magnitude exceeds 99.
// Returns an empty text when even three digits do not suffice.
std::string exponentPart(char letter, int exponent) {
  const int magnitude = std::abs(exponent);
  if (magnitude > 999) return {};
  char buffer[16];
  if (magnitude > 99) {
    std::snprintf(buffer, sizeof buffer, "%c%03d", exponent < 0 ? '-' : '+', magnitude);
  } else {
    std::snprintf(buffer, sizeof buffer, "%c%c%02d", letter, exponent < 0 ? '-' : '+', magnitude);
  }
  return buffer;
}

std::string editExponent(double value, int w, int d, int scale, char letter) {
  if (w <= 0) return {};
  if (!std::isfinite(value)) return stars(w);
  const double magnitude = std::fabs(value);
  std::string digits;
  int exponent = 0;
  std::string mantissa;
  if (scale >= 1) {
    // One nonzero digit before the point and d after it.
    scientificDigits(magnitude, d < 0 ? 0 : d, digits, exponent);
    mantissa = digits.substr(0, 1) + "." + digits.substr(1);
    if (magnitude == 0.0) exponent = 0;
  } else {
    // 0.ddd with d significant digits; the exponent is one more than in
    // scientific form. With no digits requested nothing but the point shows.
    if (d >= 1) {
      scientificDigits(magnitude, d - 1, digits, exponent);
      exponent += 1;
    } else {
      digits.clear();
      exponent = 0;
    }
    if (magnitude == 0.0) exponent = 0;
    mantissa = "0." + digits;
  }
  const std::string expText = exponentPart(letter, exponent);
  if (expText.empty()) return stars(w);
  // A value that shows as zero is written without a minus sign.
  const bool negative = value < 0.0 && !showsZero(digits);
  std::string text = (negative ? "-" : "") + mantissa + expText;
  if (static_cast<int>(text.size()) > w && scale < 1) {
    // The leading zero of 0.ddd is optional and goes first when space is short.
    text = (negative ? "-" : "") + mantissa.substr(1) + expText;
  }
  return rightAligned(text, w);
}

}  // namespace

std::string editF(double value, int w, int d) {
  if (w <= 0) return {};
  if (!std::isfinite(value)) return stars(w);
  if (d < 0) d = 0;
  char buffer[512];
  // '#' keeps the decimal point when d is 0.
  const int length = std::snprintf(buffer, sizeof buffer, "%#.*f", d, std::fabs(value));
  if (length < 0 || length >= static_cast<int>(sizeof buffer)) return stars(w);
  std::string digits(buffer);
  // A value that shows as zero is written without a minus sign ("0.000", not
  // "-0.000"): the sign of something that prints as zero carries no meaning
  // for the reader.
  const bool negative = value < 0.0 && !showsZero(digits);
  std::string text = (negative ? "-" : "") + digits;
  if (static_cast<int>(text.size()) > w && digits.size() >= 2 && digits[0] == '0' &&
      digits[1] == '.') {
    // The 0 before the point is written only when the field has room for it.
    text = (negative ? "-" : "") + digits.substr(1);
  }
  return rightAligned(text, w);
}

std::string editE(double value, int w, int d, int scale) {
  return editExponent(value, w, d, scale, 'E');
}

std::string editD(double value, int w, int d, int scale) {
  return editExponent(value, w, d, scale, 'D');
}

std::string editG(double value, int w, int d, int scale) {
  if (w <= 0) return {};
  if (!std::isfinite(value)) return stars(w);
  if (d < 1) return editE(value, w, d, scale);
  // Fixed point in w - 4 positions followed by four blanks. A value too wide
  // for those positions fills the whole field with asterisks, like any value
  // too wide for its field.
  const auto fixedThenBlanks = [w](double shown, int decimals) {
    if (w <= 4) return stars(w);
    const std::string fixed = editF(shown, w - 4, decimals);
    if (fixed.find('*') != std::string::npos) return stars(w);
    return fixed + "    ";
  };
  const double magnitude = std::fabs(value);
  if (magnitude == 0.0) {
    // Zero is written in fixed form with d - 1 decimals.
    return fixedThenBlanks(0.0, d - 1);
  }
  // The decimal exponent of the magnitude rounded to d significant digits
  // decides between fixed and exponent form.
  std::string digits;
  int exponent = 0;
  scientificDigits(magnitude, d - 1, digits, exponent);
  if (exponent >= -1 && exponent <= d - 1) {
    return fixedThenBlanks(value, d - 1 - exponent);
  }
  return editE(value, w, d, scale);
}

std::string editI(long long value, int w, int m) {
  if (w <= 0) return {};
  if (m <= 0) return rightAligned(std::to_string(value), w);
  // Iw.m: at least m digits, with leading zeros.
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (static_cast<int>(digits.size()) < m) digits.insert(0, m - digits.size(), '0');
  return rightAligned((value < 0 ? "-" : "") + digits, w);
}

std::string editValue(double value, const EditDescriptor& descriptor) {
  const int w = descriptor.w;
  switch (descriptor.kind) {
    case 'F':
      return editF(value, w, descriptor.d);
    case 'E':
      return editE(value, w, descriptor.d, descriptor.scale);
    case 'D':
      return editD(value, w, descriptor.d, descriptor.scale);
    case 'G':
      return editG(value, w, descriptor.d, descriptor.scale);
    case 'I': {
      if (!std::isfinite(value)) return stars(w);
      // Nearest whole number, halves away from zero.
      const double rounded = std::round(value);
      if (std::fabs(rounded) > static_cast<double>(std::numeric_limits<int>::max())) {
        return stars(w);
      }
      return editI(static_cast<long long>(rounded), w, descriptor.d);
    }
    default:
      return stars(w);
  }
}

std::string editFreeReal(float value) {
  const double x = value;
  if (std::isfinite(x) && x != 0.0) {
    std::string digits;
    int exponent = 0;
    scientificDigits(std::fabs(x), 6, digits, exponent);
    if (exponent >= -1 && exponent <= 6) {
      return editF(x, 11, 6 - exponent) + "    ";
    }
  }
  if (!std::isfinite(x)) {
    // Not part of the dialogue's values; shown in the field as text.
    std::string text = std::isnan(x) ? "NaN" : (x > 0 ? "Infinity" : "-Infinity");
    return rightAligned(text, 15);
  }
  return editE(x, 15, 7, 1);
}

}  // namespace pctdiff
