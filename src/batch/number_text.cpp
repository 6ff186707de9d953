#include "batch/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pctdiff::batch {

namespace {

// Below this magnitude (and above kFixedUpTo) a readable number switches to
// exponent notation.
constexpr double kFixedFrom = 1e-4;
constexpr double kFixedUpTo = 1e15;

}  // namespace

std::string readableText(double value) {
  const double x = value;
  if (!std::isfinite(x)) return kNotFiniteText;
  char text[64];
  const double magnitude = std::fabs(x);
  if (magnitude != 0.0 && (magnitude < kFixedFrom || magnitude >= kFixedUpTo)) {
    std::snprintf(text, sizeof text, "%.*e", kReadableDigits - 1, x);
  } else {
    // Digits after the point so that kReadableDigits are significant.
    const int leading = magnitude == 0.0 ? 0 : static_cast<int>(std::floor(std::log10(magnitude)));
    const int decimals = std::max(0, kReadableDigits - 1 - leading);
    std::snprintf(text, sizeof text, "%.*f", decimals, x);
  }
  std::string shown = text;
  // Trailing zeros of the fraction carry no information.
  const auto exponent = shown.find('e');
  std::string mantissa = shown.substr(0, exponent);
  const std::string tail = exponent == std::string::npos ? "" : shown.substr(exponent);
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  if (mantissa == "-0") mantissa = "0";
  return mantissa + tail;
}

}  // namespace pctdiff::batch
