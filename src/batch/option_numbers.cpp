/*
 * Turns the text of a command-line number into a value or a precise complaint: whole numbers throw
 * the finished message, while reals hand back only its ending.
 */
#include "batch/option_numbers.h"

#include "batch/batch_error.h"
#include "text/number_parsing.h"

namespace pctdiff::batch {

std::uint64_t wholeNumberOption(std::string_view option,
                                const std::string& text,
                                std::uint64_t lowest,
                                std::uint64_t highest,
                                std::string_view rangeNote) {
  const std::string culprit = std::string(option) + ": " + quoted(text) + " ";
  const std::string range = std::to_string(lowest) + " to " + std::to_string(highest) +
                            (rangeNote.empty() ? "" : ", " + std::string(rangeNote));
  // Has to precede the sign check below, since text.front() needs at least one character.
  if (text.empty()) throw UsageProblem(culprit + "is empty");
  std::uint64_t value = 0;
  bool outOfRange = false;
  if (!text::parseWholeNumber(text, value, outOfRange) && !outOfRange) {
    // A minus sign before a whole number other than 0 ("-0" is no negative
    // number, only a badly written one).
    std::uint64_t magnitude = 0;
    // Set when the digits after the minus overflow: "-5" (magnitude 5) and a minus with thirty
    // digits both count as negative, while "-x" falls through to the next throw.
    bool large = false;
    if (text.front() == '-' &&
        (text::parseWholeNumber(std::string_view(text).substr(1), magnitude, large) ? magnitude > 0
                                                                                    : large)) {
      throw UsageProblem(culprit + "is negative (the range is " + range + ")");
    }
    throw UsageProblem(culprit + "is not a whole number (decimal digits only)");
  }
  // Digits too large for 64 bits get the same message as a value outside the limits; both limits
  // themselves are accepted.
  if (outOfRange || value < lowest || value > highest) {
    throw UsageProblem(culprit + "is not in the range " + range);
  }
  return value;
}

// An empty result means success, so check it before using `value`.
std::optional<std::string> realNumberProblem(const std::string& text, double& value) {
  if (text.empty()) return "is empty";
  bool outOfRange = false;
  if (text::parseReal(text, value, outOfRange)) return std::nullopt;
  return outOfRange ? "is beyond the range of double precision" : "is not a number";
}

}  // namespace pctdiff::batch
