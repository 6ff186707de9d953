#pragma once

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "text/number_parsing.h"

namespace pctdiff {

using text::parseInteger;
using text::parseReal;
using text::parseWholeNumber;

// An input the program cannot use: a value that is not the number expected,
// the end of the input during a read, a data file that cannot be opened or
// ends early. The message is one complete line that says what was expected
// and where; the driver writes it and ends the run with status 1.
class InputError : public std::runtime_error {
 public:
  explicit InputError(const std::string& message) : std::runtime_error(message) {}
};

// Free-form reads from a line-oriented stream. Values are separated by
// blanks, tabs, commas or line ends. Each read starts on a fresh line,
// consumes as many lines as it needs to obtain all its values, and discards
// whatever follows its last value on the last line it consumed.
class FreeFormReader {
 public:
  explicit FreeFormReader(std::istream& in) : in_(in) {}

  // Reads COUNT 32-bit integers into VALUES(1..COUNT). NAMES(i), when given,
  // names value i in an error message ("NOBS1"); otherwise `what` is used.
  void readIntegers(int count, int* values, const std::string_view* names, std::string_view what);
  // Reads COUNT reals into VALUES(1..COUNT); `what` names the quantity read
  // ("covariate value", "p"); value i is called "what i" when COUNT > 1.
  void readReals(int count, float* values, std::string_view what);

  // The next token of the current read, or false at the end of the input.
  // Used by readers that keep their own count of values (the data file).
  bool nextToken(std::string& token);
  // The same as a view into the reader's line, valid until the next call.
  bool nextToken(std::string_view& token);
  // The next token as nextToken gives it, and whether it is a real number
  // (isReal), with its value and outOfRange as parseReal gives them; false
  // at the end of the input. The data file's reader, in one walk over the
  // characters of a plain decimal.
  bool nextReal(std::string_view& token, float& value, bool& isReal, bool& outOfRange);
  // The next COUNT tokens as reals, as nextReal reads them, into VALUES(1),
  // VALUES(1 + STRIDE), ...; returns how many were read. Fewer than COUNT
  // means that the input ended (TOKEN is then empty) or that TOKEN is not a
  // real number (OUTOFRANGE as parseReal gives it).
  int nextReals(int count, float* values, int stride, std::string_view& token, bool& outOfRange);
  // Ends the current read: the rest of the line is discarded.
  void endRead() { line_.clear(), length_ = 0, position_ = 0; }

 private:
  // Moves to the start of the next token, reading lines as needed; false
  // at the end of the input.
  bool tokenStart();
  // The token from the current position to LAST, which becomes the
  // position.
  std::string_view takeToken(const char* last);

  // Bytes after each line that the word-at-a-time reads may look at; they
  // belong to no token.
  static constexpr std::size_t kLinePadding = 8;

  std::istream& in_;
  std::string line_;        // the current line, then kLinePadding zero bytes
  std::size_t length_ = 0;  // the line's own length
  std::size_t position_ = 0;
};

}  // namespace pctdiff
