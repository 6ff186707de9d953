#include "text/shortest_text.h"

#include <charconv>
#include <cmath>

namespace pctdiff::text {

namespace {

// Room for the longest text: a float in fixed notation has up to 39 digits
// before the point, and a subnormal one 45 after it.
constexpr int kTextRoom = 128;
// The same for a double in fixed notation, some 330 characters at most.
constexpr std::size_t kFixedTextRoom = 400;

// The shortest fixed-point text of `value`, as a float when
// `singlePrecision`.
std::string fixedText(double value, bool singlePrecision) {
  if (std::isnan(value)) return "nan";
  char text[kFixedTextRoom];
  const std::to_chars_result result =
      singlePrecision
          ? std::to_chars(
                text, text + sizeof text, static_cast<float>(value), std::chars_format::fixed)
          : std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, result.ptr);
}

}  // namespace

// Without a format the conversion chooses the shorter notation.
std::string shortestText(float value) {
  char text[kTextRoom];
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string shortestText(double value) {
  char text[kTextRoom];
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string shortestText(double value, bool singlePrecision) {
  return singlePrecision ? shortestText(static_cast<float>(value)) : shortestText(value);
}

std::string shortestFixedText(float value) {
  return fixedText(static_cast<double>(value), true);
}

std::string shortestFixedText(double value) {
  return fixedText(value, false);
}

}  // namespace pctdiff::text
