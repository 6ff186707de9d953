/*
 * Splits input lines into tokens at separators and converts them to integers and reals. The reader
 * holds one line in line_, its true length in length_ and the next unread character in position_;
 * tokenStart refills them when a line is used up. Reals go through an eight-byte conversion first,
 * then a longer decimal scan, then parseReal on the whole token. Tokens handed out as views point
 * into line_, so they are valid only until another line is read.
 */
#include "dialogue/console_reader.h"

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

namespace pctdiff {

namespace {

// The separators of free-form input (the line end is one too), and the
// same looked up by character code: the reads test every character of the
// data file.
constexpr std::array<char, 5> kSeparatorCharacters = {' ', '\t', ',', '\r', '\f'};
// The comma (44) sits just below '-' (45), so it passes. Adding ';' (59) as a separator would stop
// the build here, because the eight-byte read would run past it.
static_assert(
    [] {
      for (const char c : kSeparatorCharacters) {
        if (c >= '-') return false;
      }
      return true;
    }(),
    "the word-at-a-time read of a decimal ends a token at the first byte below '-'");
constexpr std::array<bool, 256> kSeparators = [] {
  std::array<bool, 256> table{};
  for (const char c : kSeparatorCharacters) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool isSeparator(char c) {
  // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
  return kSeparators[static_cast<unsigned char>(c)];
}

// eightByteDecimal's decimal when a separator or the line's end follows it;
// 0 otherwise.
int decimalEndingAtSeparator(const char* at, std::size_t available, float& value) {
  const auto length = static_cast<std::size_t>(text::eightByteDecimal(at, available, value));
  // The test against available comes first, so at[length] is read only inside the line. In "2.5,7"
  // a length of 3 is accepted because a comma follows; in "2.5x" it would be refused. After a
  // result of 0 the caller must not use value.
  return length > 0 && (length == available || isSeparator(at[length])) ? static_cast<int>(length)
                                                                        : 0;
}

std::string quoted(std::string_view token) {
  return "\"" + std::string(token) + "\"";
}

}  // namespace

bool FreeFormReader::tokenStart() {
  for (;;) {
    // Both pointers are taken afresh on each pass because getline may move the buffer. Empty lines
    // and lines of separators simply lead to another pass.
    const char* const end = line_.data() + length_;
    const char* at = line_.data() + position_;
    while (at < end && isSeparator(*at)) ++at;
    position_ = static_cast<std::size_t>(at - line_.data());
    if (at < end) return true;
    if (!std::getline(in_, line_)) {
      endRead();
      return false;
    }
    // Taken before the padding is appended, so the zero bytes are not mistaken for data.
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
  // The separator that ended the token stays unread and is skipped by the next call. Runs of
  // separators count as one, so "1,,2" gives two tokens, not an empty one between them.
  token = takeToken(at);
  return true;
}

// Returns false only when the input has ended. A token that is not a usable real is still consumed
// and returned with isReal false, so the caller can report it.
bool FreeFormReader::nextReal(std::string_view& token,
                              float& value,
                              bool& isReal,
                              bool& outOfRange) {
  // The common case first, inline: a short decimal within eight bytes,
  // after the separators that follow the previous token on the same line.
  const char* const line = line_.data();
  const char* const end = line + length_;
  const char* at = line + position_;
  while (at < end && isSeparator(*at)) ++at;
  if (at < end) {
    const int length = decimalEndingAtSeparator(at, static_cast<std::size_t>(end - at), value);
    if (length > 0) {
      token = std::string_view(at, static_cast<std::size_t>(length));
      position_ = static_cast<std::size_t>(at + length - line);
      isReal = true;
      outOfRange = false;
      return true;
    }
  }
  double shortValue = 0.0;
  // tokenStart works from position_, so the progress of the local pointer is stored first. It may
  // load a new line, after which line, end and at must not be used.
  position_ = static_cast<std::size_t>(at - line);
  if (!tokenStart()) return false;
  // A longer short decimal, or anything else.
  const char* const start = line_.data() + position_;
  const char* const lineEnd = line_.data() + length_;
  const char* const stop = text::scanShortDecimal(start, lineEnd, shortValue);
  // A decimal that stops in the middle of a token is not accepted; position_ has not moved, so
  // nextToken below takes the whole token.
  if (stop != nullptr && (stop == lineEnd || isSeparator(*stop))) {
    token = takeToken(stop);
    value = static_cast<float>(shortValue);
    isReal = true;
    outOfRange = false;
    return true;
  }
  // The result needs no test, since tokenStart has already found a token on this line.
  nextToken(token);
  isReal = parseReal(token, value, outOfRange);
  return true;
}

// Returns how many reals were stored. When that is less than count, an empty token means the input
// ended and any other token is the one that could not be read. Value i, counted from 0, goes to
// values[i * stride], so a stride of 4 puts the third at index 8.
int FreeFormReader::nextReals(
    int count, float* values, int stride, std::string_view& token, bool& outOfRange) {
  int done = 0;
  while (done < count) {
    // The common case in a loop of its own: short decimals within eight
    // bytes, one after another on the same line.
    const char* const line = line_.data();
    // Fetched again in each round, because nextReal may have replaced the line.
    const char* const end = line + length_;
    const char* at = line + position_;
    for (; done < count; ++done) {
      while (at < end && isSeparator(*at)) ++at;
      if (at == end) break;
      const int length =
          decimalEndingAtSeparator(at,
                                   static_cast<std::size_t>(end - at),
                                   values[static_cast<std::ptrdiff_t>(done) * stride]);
      // The pointer stays at the start of the refused token, so nextReal reads it again from its
      // first character.
      if (length == 0) break;
      at += length;
    }
    position_ = static_cast<std::size_t>(at - line);
    if (done == count) break;
    // Anything else, one token.
    bool isReal = false;
    if (!nextReal(token, values[static_cast<std::ptrdiff_t>(done) * stride], isReal, outOfRange)) {
      token = {};
      return done;
    }
    if (!isReal) return done;
    ++done;
  }
  return done;
}

bool FreeFormReader::nextToken(std::string& token) {
  std::string_view view;
  if (!nextToken(view)) return false;
  // Copies the characters, so this token outlives the line it came from.
  token.assign(view);
  return true;
}

// Without names, each message uses the text in what. Values read before a failure stay stored, and
// a bad token throws before the closing endRead.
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
    // Values are numbered from 1 only when several are read, so the second of three is reported as
    // the text in what followed by 2.
    const std::string name =
        count > 1 ? std::string(what) + " " + std::to_string(i + 1) : std::string(what);
    if (!nextToken(token)) {
      throw InputError("input error: the input ended while a real number was expected for " + name);
    }
    bool outOfRange = false;
    // outOfRange only chooses the wording of the message; either kind of failure throws
    // InputError.
    if (!parseReal(token, values[i], outOfRange)) {
      throw InputError("input error: " + quoted(token) + " is not " +
                       (outOfRange ? "within the single-precision range" : "a real number") +
                       "; a real number was expected for " + name);
    }
  }
  endRead();
}

}  // namespace pctdiff
