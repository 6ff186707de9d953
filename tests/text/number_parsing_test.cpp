#include "text/number_parsing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace pctdiff::text {
namespace {

// Every plain decimal of one to eight bytes (digits, an optional leading
// minus sign, a point anywhere or nowhere), ended by the text's end or by
// a separator, and some tokens that are not such decimals: the word read
// of eight bytes gives what the character-by-character scanner gives.
std::vector<std::string> shortTokens() {
  std::vector<std::string> tokens;
  const std::string digits = "91827364";
  for (std::size_t length = 1; length <= 8; ++length) {
    for (const bool minus : {false, true}) {
      const std::size_t count = length - (minus ? 1 : 0);
      if (count == 0) continue;
      // The point at each place of the number, or none (count).
      for (std::size_t point = 0; point <= count; ++point) {
        std::string number;
        for (std::size_t k = 0; number.size() < count; ++k) {
          number += k == point ? '.' : digits[k % digits.size()];
        }
        if (number == ".") continue;
        tokens.push_back((minus ? "-" : "") + number);
      }
    }
  }
  for (const char* other : {"1.2.3",
                            "--1",
                            "1-2",
                            "1/2",
                            ".",
                            "-",
                            "-.",
                            "12/4",
                            "0",
                            "-0.",
                            "00000000",
                            "0.000001",
                            "9999999.",
                            ".9999999"}) {
    tokens.emplace_back(other);
  }
  return tokens;
}

TEST(EightByteDecimal, ReadsWhatTheScannerReads) {
  int read = 0;
  for (const std::string& token : shortTokens()) {
    for (const char* after : {"", " ", ",", "\n"}) {
      SCOPED_TRACE("\"" + token + "\" then \"" + after + "\"");
      const std::string line = token + after;
      char bytes[16];
      std::memset(bytes, ' ', sizeof bytes);
      std::memcpy(bytes, line.data(), line.size());
      float value = -1.0f;
      const int length = eightByteDecimal(bytes, std::min<std::size_t>(line.size(), 8), value);
      double scanned = 0.0;
      const char* end = scanShortDecimal(bytes, bytes + line.size(), scanned);
      const bool plain = end == bytes + token.size();
      if (length == 0) {
        // Left to the scanner only when it is no plain decimal, or one of
        // eight bytes with more text after it, which may go on.
        EXPECT_TRUE(!plain || (token.size() == 8 && line.size() > 8));
        continue;
      }
      ++read;
      EXPECT_EQ(length, static_cast<int>(token.size()));
      ASSERT_TRUE(plain);
      EXPECT_EQ(value, static_cast<float>(scanned));
      EXPECT_EQ(std::signbit(value), std::signbit(scanned));
    }
    // Eight bytes followed by a digit: the token goes on past the word.
    if (token.size() == 8) {
      const std::string line = token + "7";
      float value = 0.0f;
      EXPECT_EQ(eightByteDecimal(line.data(), line.size(), value), 0) << token;
    }
  }
  EXPECT_GT(read, 200);
}

}  // namespace
}  // namespace pctdiff::text
