/*
 * Checks the number parsers and FreeFormReader, which cuts a stream into tokens at blanks, commas
 * and line ends and converts them. The parsers return whether a token is accepted and use a
 * separate flag for numbers too large for the type. On top of the same tokens, readReals and
 * readIntegers throw InputError at a bad one, while nextReal and nextReals report it through their
 * outputs and let the caller go on. The last test runs both of these over one random input and
 * compares them with parseReal.
 */
#include "dialogue/console_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace pctdiff {
namespace {

// value has a meaning only when ok is true. outOfRange marks a well-formed number that is too
// large, so it goes with ok false.
struct RealCase {
  const char* token;
  bool ok;
  bool outOfRange;
  float value;
};

TEST(ParseReal, AcceptsSignsPointsAndExponents) {
  // A result too small becomes zero and is accepted, while one too large is refused. The limit
  // applies after rounding: 3.40282356e38 is above FLT_MAX but still rounds to it, whereas
  // 3.4028236e38 lies past the halfway point and is out of range. The words nan and inf are
  // malformed, not out of range.
  const RealCase cases[] = {
      {"56.17", true, false, 56.17f},
      {"-3", true, false, -3.0f},
      {"+0.25", true, false, 0.25f},
      {".5", true, false, 0.5f},
      {"5.", true, false, 5.0f},
      {"1.5E+02", true, false, 150.0f},
      {"2.5e-3", true, false, 0.0025f},
      {"1.0D2", true, false, 100.0f},
      {"-0", true, false, -0.0f},
      {"1e-60", true, false, 0.0f},
      {"abc", false, false, 0},
      {"1.2.3", false, false, 0},
      {"nan", false, false, 0},
      {"inf", false, false, 0},
      {"", false, false, 0},
      {"+-1", false, false, 0},
      {"3x", false, false, 0},
      {"3.4028235E+38", true, false, FLT_MAX},
      {"-3.40282356e38", true, false, -FLT_MAX},
      {"3.4028236e38", false, true, 0},
      {"1e39", false, true, 0},
      {"-4e38", false, true, 0},
      {"1e400", false, true, 0},
  };
  for (const RealCase& c : cases) {
    // No case expects -99, so an accepted token whose value was never stored fails the comparison.
    float value = -99.0f;
    bool outOfRange = false;
    EXPECT_EQ(parseReal(c.token, value, outOfRange), c.ok) << c.token;
    EXPECT_EQ(outOfRange, c.outOfRange) << c.token;
    if (c.ok) {
      EXPECT_FLOAT_EQ(value, c.value) << c.token;
    }
  }
}

TEST(ParseInteger, AcceptsSignedWholeNumbersThatFit32Bits) {
  struct Case {
    const char* token;
    bool ok;
    bool outOfRange;
    int value;
  };
  // The range is not symmetric: 2147483648 is refused but -2147483648 fits. Twenty digits are
  // still reported as out of range rather than malformed. A leading blank is refused, so the token
  // must be cut before the call, and 2.0 and 1e3 are refused although their values are whole.
  const Case cases[] = {
      {"13", true, false, 13},
      {"-1", true, false, -1},
      {"+7", true, false, 7},
      {"2147483647", true, false, 2147483647},
      {"2147483648", false, true, 0},
      {"-2147483648", true, false, INT_MIN},
      {"-2147483649", false, true, 0},
      {"-", false, false, 0},
      {"--4", false, false, 0},
      {" 4", false, false, 0},
      {"-99999999999999999999", false, true, 0},
      {"2.0", false, false, 0},
      {"x", false, false, 0},
      {"+-4", false, false, 0},
      {"1e3", false, false, 0},
  };
  for (const Case& c : cases) {
    int value = -5;
    bool outOfRange = false;
    EXPECT_EQ(parseInteger(c.token, value, outOfRange), c.ok) << c.token;
    EXPECT_EQ(outOfRange, c.outOfRange) << c.token;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.token;
    }
  }
}

TEST(ParseWholeNumber, TakesDecimalDigitsOnlyAndNeverWraps) {
  // Size is judged by value, not by length: 28 characters with leading zeros give 42, while
  // UINT64_MAX plus one is out of range. A letter after too many digits makes the text malformed,
  // so the digits have to be checked to the end even after an overflow.
  const struct {
    const char* text;
    bool ok;
    bool outOfRange;
    std::uint64_t value;
  } cases[] = {
      {"0", true, false, 0},
      {"0000000000000000000000000042", true, false, 42},
      {"18446744073709551615", true, false, UINT64_MAX},
      {"18446744073709551616", false, true, 0},
      {"99999999999999999999", false, true, 0},
      {"184467440737095516150", false, true, 0},
      {"", false, false, 0},
      {"-1", false, false, 0},
      {"+1", false, false, 0},
      {"1 ", false, false, 0},
      {"0x1", false, false, 0},
      {"1e3", false, false, 0},
      {"99999999999999999999x", false, false, 0},
  };
  for (const auto& c : cases) {
    std::uint64_t value = 7;
    bool outOfRange = false;
    EXPECT_EQ(parseWholeNumber(c.text, value, outOfRange), c.ok) << c.text;
    EXPECT_EQ(outOfRange, c.outOfRange) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(FreeFormReader, AReadSpansLinesAndDiscardsTheRestOfItsLastLine) {
  // A read counts values, not lines: its four values come from three lines, and the fourth ends in
  // the middle of the third line.
  std::istringstream in("1 2\n3\n4, 5 6 7\n8\n");
  FreeFormReader reader(in);
  float first[4] = {};
  reader.readReals(4, first, "covariate value");
  EXPECT_FLOAT_EQ(first[3], 4.0f);
  float second = 0;
  reader.readReals(1, &second, "p");  // 5 6 7 were discarded with the line
  EXPECT_FLOAT_EQ(second, 8.0f);
}

TEST(FreeFormReader, CommasBlanksAndLinesGiveTheSameValues) {
  // A comma with blanks or tabs around it is one separator. None of the texts ends with a newline,
  // so the end of the input must close the last token.
  const char* inputs[] = {"1.5,2.5,-3", "1.5 2.5 -3", "1.5\n2.5\n-3", "  1.5 ,\t2.5,  -3  "};
  for (const char* text : inputs) {
    std::istringstream in(text);
    FreeFormReader reader(in);
    float values[3] = {};
    reader.readReals(3, values, "covariate value");
    EXPECT_FLOAT_EQ(values[0], 1.5f) << text;
    EXPECT_FLOAT_EQ(values[1], 2.5f) << text;
    EXPECT_FLOAT_EQ(values[2], -3.0f) << text;
  }
}

TEST(FreeFormReader, BlankLinesAreSkippedWithinARead) {
  std::istringstream in("\n\n13\n\n 26\n");
  FreeFormReader reader(in);
  int sizes[2] = {};
  // No array of names is passed here, so the label is the only description given for the two
  // values.
  reader.readIntegers(2, sizes, nullptr, "NOBS");
  EXPECT_EQ(sizes[0], 13);
  EXPECT_EQ(sizes[1], 26);
}

TEST(FreeFormReader, ErrorsNameWhatWasExpected) {
  // One name for each value, picked by position: a failure at the second token is reported for
  // NOBS2, one at the first for NOBS1.
  const std::string_view names[2] = {"NOBS1", "NOBS2"};
  struct Case {
    const char* input;
    const char* expectedMessage;
  };
  const Case cases[] = {
      {"13 abc\n", "input error: \"abc\" is not an integer; an integer was expected for NOBS2"},
      {"13\n", "input error: the input ended while an integer was expected for NOBS2"},
      {"99999999999 1\n",
       "input error: \"99999999999\" is not a 32-bit integer; an integer was expected for NOBS1"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    FreeFormReader reader(in);
    int sizes[2] = {};
    try {
      reader.readIntegers(2, sizes, names, "");
      // Reached only if nothing was thrown; without it a missing error would pass unnoticed.
      ADD_FAILURE() << "no error for " << c.input;
    } catch (const InputError& error) {
      EXPECT_EQ(std::string(error.what()), c.expectedMessage);
    }
  }
  // Reals are given a single label, and the message adds the position counted from 1: x is the
  // second token, hence "covariate value 2".
  std::istringstream in("0.5 x\n");
  FreeFormReader reader(in);
  float z[2] = {};
  try {
    reader.readReals(2, z, "covariate value");
    ADD_FAILURE() << "no error";
  } catch (const InputError& error) {
    EXPECT_EQ(std::string(error.what()),
              "input error: \"x\" is not a real number; a real number was expected for covariate "
              "value 2");
  }
}

// The data file's reads: every token as nextToken cuts it, and its value as
// the correctly rounded double of its text rounded to single precision,
// found here by the standard conversion: plain decimals of every length
// around eight bytes and fifteen digits, with and without sign and point,
// exponents of both letters, and tokens that are no number, on lines that
// end anywhere.
TEST(FreeFormReader, NextRealGivesTheTokensAndTheirCorrectlyRoundedValues) {
  std::mt19937 random(4242);
  // A count of zero gives an empty string, so the cases below that join two parts with a point can
  // also produce "." and "-.".
  auto digits = [&](int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  std::string input;
  std::vector<std::string> tokens;
  for (int k = 0; k < 4000; ++k) {
    std::string token;
    switch (random() % 6) {
      case 0:
        token = digits(1 + static_cast<int>(random() % 9));
        break;
      case 1:
        token = "-" + digits(static_cast<int>(random() % 8)) + "." +
                digits(static_cast<int>(random() % 9));
        break;
      case 2:
        token =
            digits(static_cast<int>(random() % 12)) + "." + digits(static_cast<int>(random() % 12));
        break;
      case 3:
        // Exponents reach 99 in either direction, so these tokens include results beyond single
        // precision and results that round to zero.
        token = digits(1 + static_cast<int>(random() % 4)) + ((random() % 2) ? "e" : "D") +
                ((random() % 2) ? "-" : "") + digits(1 + static_cast<int>(random() % 2));
        break;
      case 4:
        // 16 to 19 digits are more than a double is sure to hold exactly, which puts the rounding
        // to the test.
        token = digits(16 + static_cast<int>(random() % 4));
        break;
      default: {
        const char* words[] = {"-", ".", "-.", "1.2.3", "1-2", "+5", "7/8", "12x", "nan", "1,"};
        token = words[random() % 10];
      }
    }
    tokens.push_back(token);
    // A carriage return before the newline must not become part of a token. The token "1," can be
    // followed by the comma separator, so two commas in a row must not give an empty token.
    const char* separators[] = {" ", "\t", ",", "\n", "  ", " \r\n"};
    input += token + separators[random() % 6];
  }
  // The token "1," ends at its comma.
  std::vector<std::string> expectedTokens;
  for (const std::string& token : tokens) {
    expectedTokens.push_back(token == "1," ? "1" : token);
  }

  std::istringstream in(input);
  FreeFormReader reader(in);
  std::string_view token;
  float value = 0.0f;
  bool isReal = false;
  bool outOfRange = false;
  for (const std::string& expected : expectedTokens) {
    // The return value says only that a token was found; whether it is a number is told by isReal.
    // A bad token therefore does not end the loop.
    ASSERT_TRUE(reader.nextReal(token, value, isReal, outOfRange)) << expected;
    ASSERT_EQ(token, expected);
    float parsed = 0.0f;
    bool parsedOutOfRange = false;
    EXPECT_EQ(isReal, parseReal(expected, parsed, parsedOutOfRange)) << expected;
    EXPECT_EQ(outOfRange, parsedOutOfRange) << expected;
    // std::from_chars does not know the exponent letter D, so tokens with an exponent are compared
    // with parseReal for acceptance and range only.
    if (!isReal || expected.find_first_of("eEdD") != std::string::npos) continue;
    // The standard conversion takes no plus sign.
    const std::string_view number = std::string_view(expected).substr(expected[0] == '+' ? 1 : 0);
    double reference = 0.0;
    // The reference is rounded to double first and to float afterwards. Converting straight to
    // float could differ in the last bit for some long decimals.
    std::from_chars(number.data(), number.data() + number.size(), reference);
    // Comparing bits also tells -0 from +0, which compare equal as floats.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(value),
              std::bit_cast<std::uint32_t>(static_cast<float>(reference)))
        << expected;
  }
  EXPECT_FALSE(reader.nextReal(token, value, isReal, outOfRange));

  // nextReals reads the same values in runs, stopping at each token that is
  // no number and at the end.
  std::istringstream again(input);
  FreeFormReader runs(again);
  std::size_t next = 0;
  while (next < expectedTokens.size()) {
    const int count = 1 + static_cast<int>(random() % 9);
    // With a stride of 2 the values go to the even elements, and the odd ones must keep their -1.
    std::vector<float> values(2 * static_cast<std::size_t>(count), -1.0f);
    // Returns how many values were stored before the run stopped. On a short run, token holds the
    // text that was refused, or is empty at the end of the input.
    const int read = runs.nextReals(count, values.data(), 2, token, outOfRange);
    for (int k = 0; k < read; ++k, ++next) {
      float expected = 0.0f;
      bool expectedOutOfRange = false;
      ASSERT_TRUE(parseReal(expectedTokens[next], expected, expectedOutOfRange))
          << expectedTokens[next];
      EXPECT_EQ(std::bit_cast<std::uint32_t>(values[2 * static_cast<std::size_t>(k)]),
                std::bit_cast<std::uint32_t>(expected))
          << expectedTokens[next];
      EXPECT_EQ(values[2 * static_cast<std::size_t>(k) + 1], -1.0f) << "stride";
    }
    if (read < count && token.empty()) break;  // the end of the input
    if (read < count) {
      ASSERT_LT(next, expectedTokens.size());
      EXPECT_EQ(token, expectedTokens[next]);
      float ignored = 0.0f;
      bool expectedOutOfRange = false;
      EXPECT_FALSE(parseReal(expectedTokens[next], ignored, expectedOutOfRange));
      EXPECT_EQ(outOfRange, expectedOutOfRange);
      // The refused token has been consumed, so the next run starts behind it.
      ++next;
    }
  }
  // The loop can also end at the break, so this confirms that no token was left when the end was
  // reported.
  EXPECT_EQ(next, expectedTokens.size());
  float last[3] = {};
  // Asking again at the end of the input is allowed and keeps giving zero values and an empty
  // token.
  EXPECT_EQ(runs.nextReals(3, last, 1, token, outOfRange), 0);
  EXPECT_TRUE(token.empty());
}

}  // namespace
}  // namespace pctdiff
