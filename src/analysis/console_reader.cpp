#include "analysis/console_reader.h"

#include <array>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

namespace pctdiff {

namespace {

// The separators of free-form input, looked up by character code: the
// reads test every character of the data file.
constexpr std::array<bool, 256> kSeparators = [] {
  std::array<bool, 256> table{};
  for (const char c : {' ', '\t', ',', '\r', '\f'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool isSeparator(char c) {
  return kSeparators[static_cast<unsigned char>(c)];
}

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string quoted(std::string_view token) {
  return "\"" + std::string(token) + "\"";
}

// Powers of ten that a double holds exactly.
constexpr std::array<double, 16> kExactPowersOfTen = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
// The most digits read this way: their integer is below 2^53, so a double
// holds it exactly.
constexpr int kShortDecimalDigits = 15;

// The value of a short plain decimal, "-12.345", ".5" or "7." (an optional
// minus sign, then digits with at most one point, at most
// kShortDecimalDigits of them and at least one), as the correctly rounded
// double that the conversion of any other number gives: the digits' integer
// and the power of ten are exact doubles, and one division of exact
// operands is correctly rounded. Returns false for any other token, which
// the general conversion then reads. Data files are made of such numbers.
bool parseShortDecimal(std::string_view token, double& value) {
  std::size_t at = 0;
  const bool negative = !token.empty() && token.front() == '-';
  if (negative) ++at;
  std::int64_t digits = 0;
  int count = 0;
  int decimals = 0;
  bool point = false;
  for (; at < token.size(); ++at) {
    const char c = token[at];
    if (c >= '0' && c <= '9') {
      if (++count > kShortDecimalDigits) return false;
      digits = digits * 10 + (c - '0');
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (count == 0) return false;
  const double magnitude =
      static_cast<double>(digits) / kExactPowersOfTen[static_cast<std::size_t>(decimals)];
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

bool parseInteger(std::string_view token, int& value, bool& outOfRange) {
  outOfRange = false;
  if (!token.empty() && token.front() == '+') {
    token.remove_prefix(1);
    if (token.empty() || token.front() == '+' || token.front() == '-') return false;
  }
  if (token.empty()) return false;
  long long wide = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), wide);
  if (end != token.data() + token.size()) return false;
  if (error == std::errc::result_out_of_range || wide < INT_MIN || wide > INT_MAX) {
    outOfRange = true;
    return false;
  }
  if (error != std::errc()) return false;
  value = static_cast<int>(wide);
  return true;
}

bool parseReal(std::string_view token, float& value, bool& outOfRange) {
  outOfRange = false;
  if (!token.empty() && token.front() == '+') {
    token.remove_prefix(1);
    if (token.empty() || token.front() == '+' || token.front() == '-') return false;
  }
  if (token.empty()) return false;
  double shortValue = 0.0;
  if (parseShortDecimal(token, shortValue)) {
    value = static_cast<float>(shortValue);
    return true;
  }
  // A number is digits with a point and an exponent where it has them, all
  // of which the conversion checks; its spellings of infinity and NaN, the
  // only words it takes, begin with a letter (after a minus sign).
  const std::size_t first = token.front() == '-' ? 1 : 0;
  if (first < token.size() && isLetter(token[first])) return false;
  // The double-precision exponent letter reads like E; only a token that
  // has one is copied to replace it.
  bool doubleExponent = false;
  for (const char c : token) doubleExponent |= (c == 'd' || c == 'D');
  std::string replaced;
  if (doubleExponent) {
    replaced.assign(token);
    for (char& c : replaced) {
      if (c == 'd' || c == 'D') c = 'e';
    }
    token = replaced;
  }
  double wide = 0.0;
  const char* last = token.data() + token.size();
  const auto [end, error] = std::from_chars(token.data(), last, wide);
  if (end != last) return false;
  if (error == std::errc::result_out_of_range) {
    // from_chars reports underflow the same way; a tiny magnitude reads as 0.
    const double magnitude = std::fabs(std::strtod(std::string(token).c_str(), nullptr));
    if (magnitude < 1.0) {
      value = 0.0f;
      return true;
    }
    outOfRange = true;
    return false;
  }
  if (error != std::errc()) return false;
  // Magnitudes up to half a unit beyond the largest finite single-precision
  // number round to it ("3.4028235E+38" is how that number is printed); from
  // that midpoint on they would round to infinity.
  constexpr double kRoundsToInfinity = 0x1.ffffffp+127;
  if (!std::isfinite(wide) || std::fabs(wide) >= kRoundsToInfinity) {
    outOfRange = true;
    return false;
  }
  value = static_cast<float>(wide);
  return true;
}

bool FreeFormReader::nextToken(std::string_view& token) {
  for (;;) {
    while (position_ < line_.size() && isSeparator(line_[position_])) ++position_;
    if (position_ < line_.size()) break;
    if (!std::getline(in_, line_)) {
      line_.clear();
      position_ = 0;
      return false;
    }
    position_ = 0;
  }
  const std::size_t start = position_;
  while (position_ < line_.size() && !isSeparator(line_[position_])) ++position_;
  token = std::string_view(line_).substr(start, position_ - start);
  return true;
}

bool FreeFormReader::nextToken(std::string& token) {
  std::string_view view;
  if (!nextToken(view)) return false;
  token.assign(view);
  return true;
}

void FreeFormReader::readIntegers(int count,
                                  int* values,
                                  const std::string_view* names,
                                  std::string_view what) {
  std::string token;
  for (int i = 0; i < count; ++i) {
    const std::string name = names ? std::string(names[i]) : std::string(what);
    if (!nextToken(token)) {
      throw InputError("input error: the input ended while an integer was expected for " + name);
    }
    bool outOfRange = false;
    if (!parseInteger(token, values[i], outOfRange)) {
      throw InputError("input error: " + quoted(token) + " is not " +
                       (outOfRange ? "a 32-bit integer" : "an integer") +
                       "; an integer was expected for " + name);
    }
  }
  endRead();
}

void FreeFormReader::readReals(int count, float* values, std::string_view what) {
  std::string token;
  for (int i = 0; i < count; ++i) {
    const std::string name =
        count > 1 ? std::string(what) + " " + std::to_string(i + 1) : std::string(what);
    if (!nextToken(token)) {
      throw InputError("input error: the input ended while a real number was expected for " + name);
    }
    bool outOfRange = false;
    if (!parseReal(token, values[i], outOfRange)) {
      throw InputError("input error: " + quoted(token) + " is not " +
                       (outOfRange ? "within the single-precision range" : "a real number") +
                       "; a real number was expected for " + name);
    }
  }
  endRead();
}

}  // namespace pctdiff
