// Fuzzes the free-form console reader: the token conversions on their own,
// checked against the C library's conversions, and sequences of integer,
// real and token reads from a fuzzed input text.
//
// Input layout: one byte choosing the mode, then either a token or a list
// of read requests followed by the input text.

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dialogue/console_reader.h"
#include "fuzz_input.h"

namespace {

using pctdiff::fuzz::FuzzInput;
using pctdiff::fuzz::invariantFailed;

// Guards against spellings that strtod takes but a plain decimal does not need, such as "nan" or
// the hexadecimal "0x10": agreement with strtod alone would let them through.
bool onlyNumberCharacters(const std::string& token) {
  for (char c : token) {
    const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' ||
                         c == 'E' || c == 'd' || c == 'D';
    if (!allowed) return false;
  }
  return true;
}

// The check is one-sided: a refused token returns early, so an integer that strtoll could read but
// parseInteger refuses is not reported.
void checkInteger(const std::string& token) {
  int value = 12345;
  bool outOfRange = false;
  const bool ok = pctdiff::parseInteger(token, value, outOfRange);
  if (ok && outOfRange) invariantFailed("integer accepted and out of range");
  if (!ok) return;
  // An accepted token is a complete decimal integer with the same value.
  errno = 0;
  char* end = nullptr;
  // Reading into the wider long long exposes a wrapped value: 2147483648 stays as it is here, and
  // no int can equal it.
  const long long expected = std::strtoll(token.c_str(), &end, 10);
  if (token.empty() || end != token.c_str() + token.size() || errno != 0) {
    invariantFailed("integer accepted that strtoll does not read whole");
  }
  // strtoll skips leading white space, so " 7" would pass the whole-token test above.
  if (token.find_first_of(" \t\n\r\f\v") != std::string::npos)
    invariantFailed("integer with blanks");
  if (expected != value) invariantFailed("integer value differs from strtoll");
}

// Tokens accepted and tokens reported out of range must both be well-formed numbers; a token
// refused without the range flag is not examined.
void checkReal(const std::string& token) {
  float value = 12345.0f;
  bool outOfRange = false;
  const bool ok = pctdiff::parseReal(token, value, outOfRange);
  if (ok && outOfRange) invariantFailed("real accepted and out of range");
  if (ok && !std::isfinite(value)) invariantFailed("real accepted but not finite");
  if (!ok && !outOfRange) return;
  if (!onlyNumberCharacters(token)) invariantFailed("real accepted with a foreign character");
  std::string text = token;
  // strtod does not know the exponent letter d, so "1d3" is compared as "1e3", that is 1000. The
  // swap keeps the length, so the end test still covers the whole token.
  for (char& c : text) {
    if (c == 'd' || c == 'D') c = 'e';
  }
  errno = 0;
  char* end = nullptr;
  const double expected = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size())
    invariantFailed("real accepted that strtod does not read whole");
  if (ok) {
    // Same value as the C library's conversion taken to single precision,
    // a tiny magnitude reading as zero.
    const float narrowed = static_cast<float>(expected);
    // Below FLT_MIN the two may differ: for "1e-40" strtod's value narrows to a subnormal float,
    // while a parsed 0 is accepted too.
    if (narrowed != value && !(std::fabs(expected) < FLT_MIN && std::fabs(value) < FLT_MIN)) {
      invariantFailed("real value differs from strtod");
    }
  } else if (std::fabs(expected) <= FLT_MAX) {
    // The flag is right only beyond FLT_MAX: "1e39" passes, as does "1e400", which strtod returns
    // as infinity, while "1e38" flagged as out of range fails.
    invariantFailed("real in range reported out of range");
  }
}

void readSequence(FuzzInput& in) {
  const int requests = in.small(1, 12);
  std::vector<std::pair<int, int>> plan;
  plan.reserve(static_cast<std::size_t>(requests));
  for (int r = 0; r < requests; ++r) plan.emplace_back(in.small(0, 2), in.small(1, 14));
  // The requests must all be drawn before this point, because the remaining input becomes the text
  // they read.
  std::istringstream stream{std::string(in.rest())};
  pctdiff::FreeFormReader reader(stream);
  static constexpr std::string_view kNames[] = {"NOBS1", "NOBS2"};
  for (const auto& [kind, count] : plan) {
    // The try block sits inside the loop, so an input error ends one request only and the next
    // continues on the same reader, exercising its state after a failure.
    try {
      if (kind == 0) {
        std::vector<int> values(static_cast<std::size_t>(count));
        // kNames has two entries, so it is passed only when two integers are requested.
        reader.readIntegers(count, values.data(), count == 2 ? kNames : nullptr, "NEF");
      } else if (kind == 1) {
        std::vector<float> values(static_cast<std::size_t>(count));
        reader.readReals(count, values.data(), "covariate value");
        for (float v : values) {
          if (!std::isfinite(v)) invariantFailed("read a real that is not finite");
        }
      } else {
        std::string token;
        // The count is tested first, so no token beyond the requested number is consumed.
        for (int i = 0; i < count && reader.nextToken(token); ++i) {
          if (token.empty()) invariantFailed("empty token");
          if (token.find_first_of(" \t,\n") != std::string::npos)
            invariantFailed("separator in token");
          checkInteger(token);
          checkReal(token);
        }
        reader.endRead();
      }
    } catch (const pctdiff::InputError& error) {
      const std::string message = error.what();
      if (message.rfind("input error: ", 0) != 0) invariantFailed("input error message form");
      if (message.find('\n') != std::string::npos)
        invariantFailed("input error message with a line break");
    }
  }
}

}  // namespace

// An odd first byte sends the rest as one token, blanks and line breaks included, which reach the
// conversions only this way because tokens from the reader must not contain them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  if (in.byte() & 1) {
    const std::string token(in.rest());
    checkInteger(token);
    checkReal(token);
  } else {
    readSequence(in);
  }
  return 0;
}
