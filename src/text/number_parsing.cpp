#include "text/number_parsing.h"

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
#include <limits>
#include <string>
#include <type_traits>

namespace pctdiff::text {

namespace {

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Powers of ten that a double holds exactly.
constexpr std::array<double, 16> kExactPowersOfTen = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
// Powers of ten, and integers of up to seven digits, that a float holds
// exactly.
constexpr int kSingleExactDigits = 7;
constexpr std::array<float, 8> kSingleExactPowersOfTen = {
    1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
// The most digits read this way: their integer is below 2^53, so a double
// holds it exactly.
constexpr int kShortDecimalDigits = 15;

// -MAGNITUDE when NEGATIVE, else MAGNITUDE (which is +0 or more), by its sign
// bit: a branch on the sign, which varies from one number to the next, is
// mispredicted too often.
template <class Real>
Real withSign(Real magnitude, bool negative) {
  using Bits = std::conditional_t<sizeof(Real) == 8, std::uint64_t, std::uint32_t>;
  constexpr int kSignBit = 8 * sizeof(Real) - 1;
  return std::bit_cast<Real>(std::bit_cast<Bits>(magnitude) |
                             (static_cast<Bits>(negative) << kSignBit));
}

}  // namespace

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
int eightByteDecimal(const char* at, std::size_t available, float& value) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  // The characters of a plain decimal lie in '-'..'9' (0x2D..0x39) and every
  // separator below them, so the token ends at the first byte outside that
  // range. The high bit of each byte inside it: b > 0x2C, b < 0x3A and b
  // below 0x80, each formed on the low seven bits without a carry between
  // bytes.
  constexpr std::uint64_t kLowSeven = kOnes * 0x7Fu;
  const std::uint64_t low = word & kLowSeven;
  const std::uint64_t inside =
      (kOnes * (0x7Fu + 0x3Au) - low) & ~word & (low + kOnes * (0x7Fu - 0x2Cu)) & kHigh;
  // countr_zero gives 64 when every byte is inside: the token fills the eight.
  const std::size_t length =
      std::min(static_cast<std::size_t>(std::countr_zero(~inside & kHigh) / 8), available);
  if (length == 8 && available > 8) return 0;  // the token may go on

  const int sign = static_cast<int>((word & 0xFFu) == '-');
  const int n = static_cast<int>(length) - sign;  // bytes of the number, 0..8
  if (n == 0) return 0;
  // The number's bytes as digit values: 0..9 for the digits, 0x1D..0x1F for
  // '-', '.' and '/', the only other characters of the range.
  const std::uint64_t digitsAndMarks =
      ((word >> (8 * sign)) ^ (kOnes * '0')) & (~std::uint64_t{0} >> (64 - 8 * n));
  const std::uint64_t marks = digitsAndMarks & (kOnes * 0x10u);
  // One mark at most, and that one the point; its position is n without one.
  const std::uint64_t past = n < 8 ? std::uint64_t{0x10} << (8 * n) : 0;
  const int point = std::countr_zero(marks | past) / 8;
  const bool hasPoint = point < n;
  const bool pointIsDot = ((digitsAndMarks >> ((8 * point) & 63)) & 0xFFu) == ('.' ^ '0');
  const int count = n - static_cast<int>(hasPoint);
  if ((marks & (marks - 1)) != 0 || (hasPoint && !pointIsDot) || count == 0) return 0;
  // The digits without the point, the first one in the lowest byte, moved up
  // so that leading zeros make eight; then pairs, fours and the eight are
  // combined by multiplication.
  const std::uint64_t below =
      point >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * point)) - 1;
  const std::uint64_t digits = (digitsAndMarks & below) | ((digitsAndMarks >> 8) & ~below);
  std::uint64_t v = digits << (8 * (8 - count));
  v = v * 10 + (v >> 8);
  constexpr std::uint64_t kPairs = 0x000000FF000000FFu;
  v = (((v & kPairs) * 0x000F424000000064u) + (((v >> 16) & kPairs) * 0x0000271000000001u)) >> 32;
  const auto decimals = static_cast<std::size_t>(hasPoint ? n - 1 - point : 0);
  const auto integer = static_cast<std::uint32_t>(v);
  // Up to seven digits the integer and the power of ten are exact in single
  // precision, and the single-precision quotient is the double one rounded
  // to single (a double carries more than twice the digits, so rounding
  // twice gives the once-rounded quotient); it is found sooner.
  float magnitude = 0.0f;
  if (count <= kSingleExactDigits) {
    magnitude = static_cast<float>(integer) / kSingleExactPowersOfTen[decimals];
  } else {
    magnitude = static_cast<float>(static_cast<double>(integer) / kExactPowersOfTen[decimals]);
  }
  value = withSign(magnitude, sign != 0);
  return static_cast<int>(length);
}

namespace {

// The value of TOKEN when all of it is a short plain decimal.
bool parseShortDecimal(std::string_view token, double& value) {
  const char* const last = token.data() + token.size();
  return scanShortDecimal(token.data(), last, value) == last;
}

}  // namespace

bool parseWholeNumber(std::string_view token, std::uint64_t& value, bool& outOfRange) {
  outOfRange = false;
  if (token.empty()) return false;
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t number = 0;
  bool tooLarge = false;
  for (const char c : token) {
    const auto digit = static_cast<unsigned>(c - '0');
    if (digit > 9u) return false;
    // Every digit is looked at, so that a long token with a letter late in
    // it is not a number rather than a large one.
    tooLarge = tooLarge || number > (kLargest - digit) / 10;
    if (!tooLarge) number = number * 10 + digit;
  }
  if (tooLarge) {
    outOfRange = true;
    return false;
  }
  value = number;
  return true;
}

bool parseInteger(std::string_view token, int& value, bool& outOfRange) {
  outOfRange = false;
  bool negative = false;
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
    negative = token.front() == '-';
    token.remove_prefix(1);
  }
  std::uint64_t magnitude = 0;
  if (!parseWholeNumber(token, magnitude, outOfRange)) return false;
  // INT_MIN's magnitude is one more than INT_MAX's.
  const std::uint64_t largest = static_cast<std::uint64_t>(INT_MAX) + (negative ? 1u : 0u);
  if (magnitude > largest) {
    outOfRange = true;
    return false;
  }
  value = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude))
                   : static_cast<int>(magnitude);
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

}  // namespace pctdiff::text
