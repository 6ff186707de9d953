#include "plot/axis_ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/shortest_text.h"

namespace pctdiff::plot {

namespace {

// The multipliers of a power of ten that make a nice step, in rising order.
constexpr double kNiceMultipliers[] = {1.0, 2.0, 5.0};

// Relative slack with which a multiple of the step still counts as lying
// on an end of the range despite rounding in the division.
constexpr double kEndSlack = 1e-9;

// The narrowest range drawn, relative to the magnitude of its ends.
constexpr double kNarrowestWidth = 1e-9;

std::string printed(const char* format, int digits, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, digits, value);
  std::string result(text);
  // A value that rounds to zero is written without its sign.
  if (result.front() == '-' && result.find_first_of("123456789") == std::string::npos) {
    result.erase(0, 1);
  }
  return result;
}

// The double nearest to the decimal number digits x 10^exponent, for whole
// `digits` below 2^53: a division by an exact power of ten rounds once.
double decimalValue(double digits, int exponent) {
  if (exponent >= 0) return digits * std::pow(10.0, exponent);
  return digits / std::pow(10.0, -exponent);
}

}  // namespace

AxisTicks niceTicks(double lo, double hi, int maxTicks, bool widen) {
  if (!std::isfinite(hi - lo)) {
    lo = 0.0;
    hi = 1.0;
  }
  if (lo > hi) std::swap(lo, hi);
  if (lo == hi) {
    const double unit = lo == 0.0 ? 1.0 : std::pow(10.0, std::floor(std::log10(std::fabs(lo))));
    lo -= unit;
    hi += unit;
  }
  // A range far narrower than its magnitude is widened to a width that
  // keeps the tick counts within a 64-bit integer.
  const double narrowest = kNarrowestWidth * std::max(std::fabs(lo), std::fabs(hi));
  if (hi - lo < narrowest) {
    const double middle = lo / 2 + hi / 2;
    lo = middle - narrowest / 2;
    hi = middle + narrowest / 2;
  }
  // A widened range that straddles zero needs a tick below, at and above it.
  maxTicks = std::max(maxTicks, widen ? 3 : 2);

  AxisTicks axis;
  // The smallest nice step whose ticks fit, searched upwards from a tenth
  // of the power of ten below the even spacing, where they never fit. The
  // step before the one found then put three or more ticks on the range,
  // and a range that holds three multiples of 1, 2 or 5 (times a power of
  // ten) holds a multiple of the next nice step, so the axis gets a tick.
  const double raw = (hi - lo) / (maxTicks - 1);
  int exponent = static_cast<int>(std::floor(std::log10(raw))) - 1;
  double multiplier = 1.0;
  long long first = 0;
  long long last = 0;
  for (int attempt = 0;; ++attempt) {
    if (attempt > 0 && attempt % 3 == 0) ++exponent;
    multiplier = kNiceMultipliers[attempt % 3];
    const double step = decimalValue(multiplier, exponent);
    first = static_cast<long long>(widen ? std::floor(lo / step + kEndSlack)
                                         : std::ceil(lo / step - kEndSlack));
    last = static_cast<long long>(widen ? std::ceil(hi / step - kEndSlack)
                                        : std::floor(hi / step + kEndSlack));
    if (last - first + 1 <= maxTicks) {
      axis.step = step;
      break;
    }
  }
  axis.decimals = std::max(0, -exponent);
  for (long long k = first; k <= last; ++k) {
    axis.ticks.push_back(decimalValue(static_cast<double>(k) * multiplier, exponent));
  }
  axis.lo = widen ? axis.ticks.front() : lo;
  axis.hi = widen ? axis.ticks.back() : hi;
  return axis;
}

std::string tickLabel(double value, int decimals) {
  return printed("%.*f", decimals, value);
}

std::string valueText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  const double magnitude = std::fabs(value);
  if (magnitude >= 1e5) return printed("%.*f", 0, value);
  if (magnitude != 0.0 && magnitude < 1e-4) return printed("%.*g", 5, value);
  // Five significant digits in fixed notation, trailing zeros removed.
  const int exponent = magnitude == 0.0 ? 0 : static_cast<int>(std::floor(std::log10(magnitude)));
  std::string text = printed("%.*f", std::max(0, 4 - exponent), value);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

std::string complementText(float p) {
  const std::string text = text::shortestFixedText(p);
  const std::size_t point = text.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
  return printed("%.*f", decimals, 1.0 - static_cast<double>(p));
}

}  // namespace pctdiff::plot
