#include "analysis/console_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace pctdiff {

namespace {

// The separators of free-form input (the line end is one too), and the
// same looked up by character code: the reads test every character of the
// data file.
constexpr std::array<char, 5> kSeparatorCharacters = {' ', '\t', ',', '\r', '\f'};
constexpr std::array<bool, 256> kSeparators = [] {
  std::array<bool, 256> table{};
  for (const char c : kSeparatorCharacters) table[static_cast<unsigned char>(c)] = true;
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

// -MAGNITUDE when NEGATIVE, else MAGNITUDE (which is +0 or more), by its sign
// bit: a branch on the sign, which varies from one number to the next, is
// mispredicted too often.
double withSign(double magnitude, bool negative) {
  constexpr int kSignBit = 63;
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) |
                               (static_cast<std::uint64_t>(negative) << kSignBit));
}

// Reads a short plain decimal at FIRST: an optional minus sign, then digits
// with at most one point, at least one digit and at most
// kShortDecimalDigits of them ("-12.345", ".5", "7."). Returns where it
// ends, that is the first character that does not continue it, with VALUE
// the correctly rounded double that the general conversion gives: the
// digits' integer and the power of ten are exact doubles, and one division
// of exact operands is correctly rounded. Returns nullptr where no such
// decimal stands (no digit, or too many). Data files are made of such
// numbers.
const char* scanShortDecimal(const char* first, const char* last, double& value) {
  const char* at = first;
  const bool negative = at < last && *at == '-';
  if (negative) ++at;
  auto isDigit = [](char c) { return static_cast<unsigned>(c - '0') < 10u; };
  // Unsigned: a token with too many digits wraps here and is then refused.
  std::uint64_t digits = 0;
  const char* const integerStart = at;
  for (; at < last && isDigit(*at); ++at) digits = digits * 10 + static_cast<unsigned>(*at - '0');
  std::ptrdiff_t count = at - integerStart;
  std::ptrdiff_t decimals = 0;
  if (at < last && *at == '.') {
    const char* const fractionStart = ++at;
    for (; at < last && isDigit(*at); ++at) digits = digits * 10 + static_cast<unsigned>(*at - '0');
    decimals = at - fractionStart;
    count += decimals;
  }
  if (count == 0 || count > kShortDecimalDigits) return nullptr;
  const double magnitude =
      static_cast<double>(digits) / kExactPowersOfTen[static_cast<std::size_t>(decimals)];
  value = withSign(magnitude, negative);
  return at;
}

// The short plain decimal of scanShortDecimal, read from the eight bytes at
// AT as one word, without a branch per character: the token that starts at
// AT (AVAILABLE of the eight bytes belong to the line; all eight must be
// readable) when it fits in them and is such a decimal, with its length
// returned and VALUE as scanShortDecimal gives it; 0 otherwise, and the
// caller reads the token character by character. Data files are made of
// such tokens, and their lengths vary from one to the next, which a loop
// over the characters pays for in mispredicted branches.
int eightByteDecimal(const char* at, std::size_t available, double& value) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  constexpr std::uint64_t kZeros = kOnes * '0';
  constexpr std::uint64_t kAll = ~std::uint64_t{0};
  // Shifts by 0..64 bits, made of two halves so that 64 gives 0.
  auto shiftLeft = [](std::uint64_t x, int bits) { return (x << (bits / 2)) << (bits - bits / 2); };
  auto shiftRight = [](std::uint64_t x, int bits) {
    return (x >> (bits / 2)) >> (bits - bits / 2);
  };
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  // The high bit of every byte equal to C; the lowest one marked is one
  // (a higher one may be marked by the borrow of a lower match).
  auto bytesEqual = [word](char c) {
    const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return (x - kOnes) & ~x & kHigh;
  };
  static_assert(kSeparatorCharacters.size() == 5);
  const std::uint64_t separators =
      bytesEqual(kSeparatorCharacters[0]) | bytesEqual(kSeparatorCharacters[1]) |
      bytesEqual(kSeparatorCharacters[2]) | bytesEqual(kSeparatorCharacters[3]) |
      bytesEqual(kSeparatorCharacters[4]);
  // countr_zero gives 64 when there is none: the token fills the eight.
  const std::size_t length =
      std::min(static_cast<std::size_t>(std::countr_zero(separators) / 8), available);
  if (length == 8 && available > 8) return 0;  // the token may go on

  // Everything below is computed for every token and decided at the end,
  // with no branch on the shape of the number.
  const int sign = static_cast<int>((word & 0xFFu) == '-');
  const int n = static_cast<int>(length) - sign;  // bytes of the number, 0..8
  const std::uint64_t number = word >> (8 * sign);
  const std::uint64_t inNumber = ~shiftLeft(kAll, 8 * n);
  // The high bit of every byte of the number that is not a digit: with d =
  // byte ^ '0', d + 0x76 reaches 0x80 exactly when d > 9. A byte's carry can
  // only mark the byte above it, and only when the byte is not a digit
  // itself: no non-digit goes unmarked, and the lowest mark is a true one.
  const std::uint64_t offsets = number ^ kZeros;
  const std::uint64_t nonDigits = ((offsets + kOnes * 0x76u) | offsets) & kHigh & inNumber;
  // At most one point, with digits around it; its position is n when there
  // is none. The point's byte carries nothing into the next.
  const int point = std::countr_zero(nonDigits | shiftLeft(0x80u, 8 * n)) / 8;
  const std::uint64_t hasPoint = static_cast<std::uint64_t>(point < n);
  const std::uint64_t pointMark = shiftLeft(0x80u, 8 * point) & (0 - hasPoint);
  const std::uint64_t pointByte = shiftRight(number, 8 * point) & 0xFFu;
  const int count = n - static_cast<int>(hasPoint);
  const bool qualifies =
      ((pointByte == '.') | (hasPoint == 0)) & ((nonDigits & ~pointMark) == 0) & (count > 0);
  if (!qualifies) return 0;
  // The digits without the point, then leading zeros to make eight, the
  // first one in the lowest byte; pairs, fours and the eight are combined
  // by multiplication.
  const std::uint64_t below = ~shiftLeft(kAll, 8 * point);
  const std::uint64_t digits = (number & inNumber & below) | (((number & inNumber) >> 8) & ~below);
  const int decimals = (n - 1 - point) & -static_cast<int>(hasPoint);
  const std::uint64_t eight = shiftLeft(digits, 8 * (8 - count)) | shiftRight(kZeros, 8 * count);
  std::uint64_t v = eight - kZeros;
  v = v * 10 + (v >> 8);
  constexpr std::uint64_t kPairs = 0x000000FF000000FFu;
  v = (((v & kPairs) * 0x000F424000000064u) + (((v >> 16) & kPairs) * 0x0000271000000001u)) >> 32;
  const double magnitude = static_cast<double>(static_cast<std::uint32_t>(v)) /
                           kExactPowersOfTen[static_cast<std::size_t>(decimals)];
  value = withSign(magnitude, sign != 0);
  return static_cast<int>(length);
}

// The value of TOKEN when all of it is a short plain decimal.
bool parseShortDecimal(std::string_view token, double& value) {
  const char* const last = token.data() + token.size();
  return scanShortDecimal(token.data(), last, value) == last;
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
  if (!token.empty() && token.front() == '+') {
    token.remove_prefix(1);
    if (token.empty() || token.front() == '+' || token.front() == '-') return false;
  }
  if (token.empty()) return false;
  double shortValue = 0.0;
  if (parseShortDecimal(token, shortValue)) {
    value = shortValue;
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

bool FreeFormReader::tokenStart() {
  for (;;) {
    const char* const end = line_.data() + length_;
    const char* at = line_.data() + position_;
    while (at < end && isSeparator(*at)) ++at;
    position_ = static_cast<std::size_t>(at - line_.data());
    if (at < end) return true;
    if (!std::getline(in_, line_)) {
      endRead();
      return false;
    }
    length_ = line_.size();
    line_.append(kLinePadding, '\0');
    position_ = 0;
  }
}

std::string_view FreeFormReader::takeToken(const char* last) {
  const char* const start = line_.data() + position_;
  position_ = static_cast<std::size_t>(last - line_.data());
  return {start, static_cast<std::size_t>(last - start)};
}

bool FreeFormReader::nextToken(std::string_view& token) {
  if (!tokenStart()) return false;
  const char* const end = line_.data() + length_;
  const char* at = line_.data() + position_;
  while (at < end && !isSeparator(*at)) ++at;
  token = takeToken(at);
  return true;
}

bool FreeFormReader::nextReal(std::string_view& token,
                              float& value,
                              bool& isReal,
                              bool& outOfRange) {
  if (!tokenStart()) return false;
  // The common cases without the general conversion: a short decimal that
  // ends the token, within eight bytes or longer.
  const char* const at = line_.data() + position_;
  const char* const end = line_.data() + length_;
  double shortValue = 0.0;
  const int length = eightByteDecimal(at, length_ - position_, shortValue);
  const char* stop = length > 0 ? at + length : scanShortDecimal(at, end, shortValue);
  if (stop != nullptr && (stop == end || isSeparator(*stop))) {
    token = takeToken(stop);
    value = static_cast<float>(shortValue);
    isReal = true;
    outOfRange = false;
    return true;
  }
  nextToken(token);
  isReal = parseReal(token, value, outOfRange);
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
