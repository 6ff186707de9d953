#include "analysis/console_reader.h"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace pctdiff {

namespace {

bool isSeparator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\f';
}

std::string quoted(std::string_view token) {
  return "\"" + std::string(token) + "\"";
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

bool parseReal(std::string_view token, double& value, bool& outOfRange) {
  outOfRange = false;
  std::string text(token);
  if (!text.empty() && text.front() == '+') {
    text.erase(0, 1);
    if (text.empty() || text.front() == '+' || text.front() == '-') return false;
  }
  if (text.empty()) return false;
  bool digitSeen = false;
  for (char& c : text) {
    if (c >= '0' && c <= '9') {
      digitSeen = true;
    } else if (c == 'd' || c == 'D') {
      c = 'e';  // the double-precision exponent letter reads like E
    } else if (c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E') {
      return false;  // rules out nan, inf and any other word
    }
  }
  if (!digitSeen) return false;
  double wide = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), wide);
  if (end != text.data() + text.size()) return false;
  if (error == std::errc::result_out_of_range) {
    // from_chars reports underflow the same way; a tiny magnitude reads as 0.
    const double magnitude = std::fabs(std::strtod(text.c_str(), nullptr));
    if (magnitude < 1.0) {
      value = 0.0;
      return true;
    }
    outOfRange = true;
    return false;
  }
  if (error != std::errc()) return false;
  if (!std::isfinite(wide)) {
    outOfRange = true;
    return false;
  }
  value = wide;
  return true;
}

bool parseReal(std::string_view token, float& value, bool& outOfRange) {
  double wide = 0.0;
  if (!parseReal(token, wide, outOfRange)) return false;
  // Magnitudes up to half a unit beyond the largest finite single-precision
  // number round to it ("3.4028235E+38" is how that number is printed); from
  // that midpoint on they would round to infinity.
  constexpr double kRoundsToInfinity = 0x1.ffffffp+127;
  if (std::fabs(wide) >= kRoundsToInfinity) {
    outOfRange = true;
    return false;
  }
  value = static_cast<float>(wide);
  return true;
}

bool FreeFormReader::nextToken(std::string& token) {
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
  token = line_.substr(start, position_ - start);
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
