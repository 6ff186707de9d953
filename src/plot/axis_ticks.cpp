#include "plot/axis_ticks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace pctdiff::plot {

namespace {

// The multipliers of a power of ten that make a nice step, in rising order.
constexpr double kNiceMultipliers[] = {1.0, 2.0, 5.0, 10.0};

// Relative slack with which a multiple of the step still counts as lying
// on an end of the range despite rounding in the division.
constexpr double kEndSlack = 1e-9;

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

}  // namespace

AxisTicks niceTicks(double lo, double hi, int maxTicks, bool widen) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    lo = 0.0;
    hi = 1.0;
  }
  if (lo > hi) std::swap(lo, hi);
  if (lo == hi) {
    const double unit = lo == 0.0 ? 1.0 : std::pow(10.0, std::floor(std::log10(std::fabs(lo))));
    lo -= unit;
    hi += unit;
  }
  maxTicks = std::max(maxTicks, 2);

  AxisTicks axis;
  const double raw = (hi - lo) / (maxTicks - 1);
  double power = std::pow(10.0, std::floor(std::log10(raw)));
  long long first = 0;
  long long last = 0;
  // Try 1, 2, 5 and 10 times the power below the raw step, then the next
  // decade, until the ticks fit; rounding may push a step one place on.
  for (int attempt = 0;; ++attempt) {
    const double multiplier = kNiceMultipliers[attempt % 4];
    if (attempt > 0 && attempt % 4 == 0) power *= 10.0;
    const double step = multiplier * power;
    if (step < raw * (1.0 - kEndSlack)) continue;
    first = static_cast<long long>(widen ? std::floor(lo / step + kEndSlack)
                                         : std::ceil(lo / step - kEndSlack));
    last = static_cast<long long>(widen ? std::ceil(hi / step - kEndSlack)
                                        : std::floor(hi / step + kEndSlack));
    if (last - first + 1 <= maxTicks) {
      axis.step = step;
      break;
    }
  }
  axis.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(axis.step) + kEndSlack)));
  for (long long k = first; k <= last; ++k)
    axis.ticks.push_back(static_cast<double>(k) * axis.step);
  axis.lo = widen ? static_cast<double>(first) * axis.step : lo;
  axis.hi = widen ? static_cast<double>(last) * axis.step : hi;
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

std::string shortestText(float value) {
  if (!std::isfinite(value)) return valueText(value);
  char text[64];
  const std::to_chars_result result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, result.ptr);
}

std::string complementText(float p) {
  const std::string text = shortestText(p);
  const std::size_t point = text.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
  return printed("%.*f", decimals, 1.0 - static_cast<double>(p));
}

}  // namespace pctdiff::plot
