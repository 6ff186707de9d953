/*
 * Checks a FORTRAN-style matrix format and turns it into a list of edit descriptors. The text is
 * trimmed, stripped of its parentheses and split at commas; each item is then read from left to
 * right by a small hand-written scanner that stops at its first fault. Faults are kept apart from
 * message codes, because the real and the integer entry points share the scanner but number their
 * errors differently. A fault is normally raised on the error stack and returned as false, but one
 * that follows a leading V or W item just ends the list.
 */
#include "dialogue/format_validation.h"

#include <cctype>
#include <string>

#include "dialogue/error_stack.h"
#include "dialogue/number_format.h"

namespace pctdiff {

namespace {

// The kinds of fault a format can have; each validator maps them onto its
// own codes and messages.
enum class Fault {
  LeftParenthesis,
  RightParenthesis,
  RepeatCharacter,
  Repeat,
  ChooserForm,
  WidthCharacter,
  ChooserWidth,
  DigitsCharacter,
  ChooserDigits,
  ScaleFactor,
  FixedForm,
  FixedWidth,
  DecimalsCharacter,
  FixedDecimals,
  IntegerWidth,
  IntegerDigits,
  ExponentialForm,
  ExponentialWidth,
  ExponentCharacter,
  ExponentDigits,
  ExponentialDecimals,
  Descriptor,
  NullString,
  Invalid,
};

// The text may contain %(L1), filled with the offending format, and %(L2), filled with the
// descriptor letter; parseFormat sets both before it raises the message.
struct FaultMessage {
  int code;
  const char* text;
};

FaultMessage realMessage(Fault fault) {
  switch (fault) {
    case Fault::LeftParenthesis:
      return {6, "The first non-blank position of FMT must be a left parenthesis."};
    case Fault::RightParenthesis:
      return {7, "The last non-blank position of FMT must be a right parenthesis."};
    case Fault::RepeatCharacter:
      return {8,
              "The following format in FMT contains an invalid character for the repeat "
              "specification: '%(L1)'"};
    case Fault::Repeat:
      return {9, "The following format in FMT contains an invalid repeat specification: '%(L1)'"};
    case Fault::ChooserForm:
      return {10, "The following format in FMT contains an invalid V or W format: '%(L1)'"};
    case Fault::WidthCharacter:
      return {11,
              "The following format in FMT contains an invalid character for the field width: "
              "'%(L1)'"};
    case Fault::ChooserWidth:
      return {12,
              "The following format in FMT contains an invalid field width for a V or W format: "
              "'%(L1)'"};
    case Fault::DigitsCharacter:
      return {13,
              "The following format in FMT contains an invalid character for the number of "
              "significant digits: '%(L1)'"};
    case Fault::ChooserDigits:
      return {14,
              "The following format in FMT contains an invalid number of significant digits for a "
              "V or W format: '%(L1)'"};
    case Fault::ScaleFactor:
      return {15,
              "The following format in FMT contains an invalid character for the scale factor: "
              "'%(L1)'"};
    case Fault::FixedForm:
      return {16, "FMT contains the following invalid F format: '%(L1)'"};
    case Fault::FixedWidth:
      return {17,
              "The following format in FMT contains an invalid field width for an F format: "
              "'%(L1)'"};
    case Fault::DecimalsCharacter:
      return {18,
              "The following format in FMT contains an invalid character for the number of digits "
              "in the fractional part: '%(L1)'"};
    case Fault::FixedDecimals:
      return {19,
              "The following format in FMT contains an invalid number of digits in the fractional "
              "part for an F format: '%(L1)'"};
    case Fault::IntegerWidth:
      return {20,
              "The following format in FMT contains an invalid field width for an I format: "
              "'%(L1)'"};
    case Fault::IntegerDigits:
      return {21,
              "The following format in FMT contains an invalid number of digits (including "
              "leading zeros) to be printed for an I format: '%(L1)'"};
    case Fault::ExponentialForm:
      return {22, "FMT contains the following invalid %(L2) format: '%(L1)'"};
    case Fault::ExponentialWidth:
      return {23,
              "The following format in FMT contains an invalid field width for the %(L2) format: "
              "'%(L1)'"};
    case Fault::ExponentCharacter:
      return {24,
              "The following format contains an invalid character for the number of digits for "
              "the exponent: '%(L1)'"};
    case Fault::ExponentDigits:
      return {25,
              "The following format in FMT contains an invalid number of digits for the exponent: "
              "'%(L1)'"};
    case Fault::ExponentialDecimals:
      return {26,
              "FMT contains an invalid number of digits for the fractional part for the following "
              "%(L2) format: '%(L1)'"};
    case Fault::Descriptor:
      return {33,
              "An invalid character is in FMT:  '%(L1)'  Only D, E, F, G, I, V and W edit "
              "descriptors are allowed in this routine."};
    case Fault::NullString:
      return {34, "A null string is encountered in FMT: '%(L1)'"};
    case Fault::Invalid:
    default:
      return {35, "FMT is an invalid FORTRAN format: '%(L1)'"};
  }
}

// The first six faults keep the code and wording of the real validator. The others have their own
// codes here, and faults that belong to descriptors an integer format cannot contain fall through
// to the general code 16.
FaultMessage integerMessage(Fault fault) {
  switch (fault) {
    case Fault::LeftParenthesis:
    case Fault::RightParenthesis:
    case Fault::RepeatCharacter:
    case Fault::Repeat:
    case Fault::WidthCharacter:
    case Fault::DigitsCharacter:
      return realMessage(fault);
    case Fault::IntegerWidth:
      return {10,
              "The following format in FMT contains an invalid field width for an I format: "
              "'%(L1)'"};
    case Fault::IntegerDigits:
      return {12,
              "The following format in FMT contains an invalid number of significant digits for "
              "an I format: '%(L1)'"};
    case Fault::Descriptor:
    case Fault::ScaleFactor:
      return {14,
              "An invalid character is in FMT:  '%(L1)'  Only an I edit descriptor is allowed in "
              "this routine."};
    case Fault::NullString:
      return {15, "A null string is encountered in FMT: '%(L1)'"};
    default:
      return {16, "FMT is an invalid FORTRAN format: '%(L1)'"};
  }
}

// Strips blanks only, not tabs. Text that is empty or all blank gives an empty string, which the
// callers test for.
std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The value of a run of digits that has already been checked; runs longer
// than four digits are out of every range here and give a large value.
int digitValue(const std::string& digits) {
  // The limit counts characters, not size: "00012" has five digits and becomes 99999, so it is
  // refused as a width although its value would be 12.
  if (digits.size() > 4) return 99999;
  int value = 0;
  CVTSI(digits, value);
  return value;
}

// Reads one item (blanks removed, upper case). Returns true with the
// descriptor, the repeat count and whether the item was a V/W, or false with
// the fault and the descriptor letter (for the messages that name it).
bool readItem(const std::string& item,
              bool integerOnly,
              EditDescriptor& descriptor,
              int& repeat,
              Fault& fault,
              char& letter) {
  std::size_t pos = 0;
  repeat = 1;
  int scale = 0;
  bool scaled = false;

  auto takeRun = [&](auto accept) {
    std::string run;
    while (pos < item.size() && accept(item[pos])) run += item[pos++];
    return run;
  };
  // An empty run is valid and leaves the repeat count at 1. Signs and points get into the run
  // through numberLike and are refused here, so "-3F8.2" is reported as a bad repeat character.
  auto repeatRun = [&](const std::string& run) {
    for (char c : run) {
      if (!isDigit(c)) {
        fault = Fault::RepeatCharacter;
        return false;
      }
    }
    if (!run.empty()) {
      repeat = digitValue(run);
      // The length test is what refuses long runs, since digitValue gives them 99999, which passes
      // the lower bound. The largest count is therefore 9999.
      if (repeat < 1 || run.size() > 4) {
        fault = Fault::Repeat;
        return false;
      }
    }
    return true;
  };

  if (item.empty()) {
    fault = Fault::NullString;
    return false;
  }
  const auto numberLike = [](char c) { return isDigit(c) || c == '+' || c == '-' || c == '.'; };
  // Whether this run is a scale factor or a repeat count is not known until the character after it
  // is seen, so it is collected first and judged afterwards.
  std::string run = takeRun(numberLike);
  if (!integerOnly && pos < item.size() && item[pos] == 'P') {
    // A scale factor: an optionally signed whole number, then P.
    const std::size_t start = (!run.empty() && (run[0] == '+' || run[0] == '-')) ? 1 : 0;
    bool valid = run.size() > start;
    for (std::size_t i = start; i < run.size(); ++i) valid = valid && isDigit(run[i]);
    if (!valid) {
      fault = Fault::ScaleFactor;
      return false;
    }
    // Cutting the run to six characters keeps std::stoi within the range of int, so it cannot
    // throw for a long number. A leading plus sign is accepted.
    scale = std::stoi(run.substr(0, 6));
    scaled = true;
    ++pos;
    // A repeat count may follow the scale factor: "1P3E12.4" gives scale 1, then repeat 3 and the
    // letter E.
    run = takeRun(numberLike);
  }
  if (!repeatRun(run)) return false;
  if (pos >= item.size()) {
    fault = Fault::Invalid;
    return false;
  }
  if (!std::isalpha(static_cast<unsigned char>(item[pos]))) {
    fault = Fault::RepeatCharacter;
    return false;
  }
  // Stored before it is checked, so that the faults found from here on can name the letter.
  // Earlier faults leave the caller's 0 in place.
  letter = item[pos++];
  const std::string allowed = integerOnly ? "I" : "DEFGIVW";
  if (allowed.find(letter) == std::string::npos) {
    fault = Fault::Descriptor;
    return false;
  }
  const bool chooser = letter == 'V' || letter == 'W';
  const bool exponential = letter == 'E' || letter == 'G' || letter == 'D';
  if (scaled) {
    // F accepts only 0P, while D, E and G accept 0P or 1P. I, V and W take no scale factor, not
    // even 0P.
    const bool scaleAllowed =
        (letter == 'F' && scale == 0) || (exponential && scale >= 0 && scale <= 1);
    if (!scaleAllowed) {
      fault = Fault::ScaleFactor;
      return false;
    }
  }
  const Fault formFault = letter == 'F' ? Fault::FixedForm
                          : exponential ? Fault::ExponentialForm
                          : chooser     ? Fault::ChooserForm
                                        : Fault::IntegerWidth;
  const Fault widthFault = letter == 'F' ? Fault::FixedWidth
                           : exponential ? Fault::ExponentialWidth
                           : chooser     ? Fault::ChooserWidth
                                         : Fault::IntegerWidth;

  const std::string width = takeRun(isDigit);
  // After the width only a point or the end of the item may follow. "F8X" stops here as a bad
  // width character, while "F.2" passes this test and fails below as an invalid F format because
  // its width is empty.
  if (pos < item.size() && item[pos] != '.') {
    fault = Fault::WidthCharacter;
    return false;
  }
  if (width.empty()) {
    fault = formFault;
    return false;
  }
  const int w = digitValue(width);
  // Widths run from 1 to 40, but V and W start at 3, the smallest width that leaves room for their
  // limit of w - 2 digits to reach 1.
  const int lowestWidth = chooser ? 3 : 1;
  if (w < lowestWidth || w > 40) {
    fault = widthFault;
    return false;
  }
  descriptor = EditDescriptor{letter, w, 0, scale};

  if (letter == 'I') {
    if (pos < item.size()) {
      ++pos;  // the point
      const std::string digits = takeRun(isDigit);
      if (digits.empty() || pos < item.size()) {
        fault = Fault::DigitsCharacter;
        return false;
      }
      const int m = digitValue(digits);
      if (m > w) {
        fault = Fault::IntegerDigits;
        return false;
      }
      descriptor.d = m;
    }
    return true;
  }

  // From here on the point and the digits after it are required: "F8" and "F8." both end in the
  // form fault of their letter.
  if (pos >= item.size()) {
    fault = formFault;
    return false;
  }
  ++pos;  // the point
  const std::string decimals = takeRun(isDigit);
  // Only D, E and G may carry an exponent part, as in "E12.4E2". For the other letters an E at
  // this place is an invalid character.
  const bool exponentPart = exponential && pos < item.size() && item[pos] == 'E';
  if (pos < item.size() && !exponentPart) {
    fault = chooser ? Fault::DigitsCharacter : Fault::DecimalsCharacter;
    return false;
  }
  if (decimals.empty()) {
    fault = formFault;
    return false;
  }
  const int d = digitValue(decimals);
  // F allows 0 to w - 1 decimals, so "F8.7" passes and "F8.8" does not. D, E and G have the same
  // upper limit but need at least 1, and V and W stop at w - 2, so "W5.3" passes and "W5.4" does
  // not.
  if (letter == 'F' && d > w - 1) {
    fault = Fault::FixedDecimals;
    return false;
  }
  if (exponential && (d < 1 || d > w - 1)) {
    fault = Fault::ExponentialDecimals;
    return false;
  }
  if (chooser && d > w - 2) {
    fault = Fault::ChooserDigits;
    return false;
  }
  descriptor.d = d;
  if (exponentPart) {
    ++pos;  // the letter E
    const std::string exponent = takeRun(isDigit);
    if (exponent.empty() || pos < item.size()) {
      fault = Fault::ExponentCharacter;
      return false;
    }
    // An exponent width must equal 2, so "E2" and "E02" are both accepted. It is checked but not
    // stored in the descriptor.
    if (digitValue(exponent) != 2) {
      fault = Fault::ExponentDigits;
      return false;
    }
  }
  return true;
}

bool parseFormat(std::string_view FMT, bool integerOnly, MatrixFormat& FORMAT) {
  // Cleared before any check. When a later item fails, FORMAT still holds the items read before
  // it, so callers must go by the return value.
  FORMAT = MatrixFormat{};
  const std::string whole = trimmed(FMT);
  // Returns false on every call, so that a check can raise its message and leave with a single
  // return statement.
  auto report = [&](Fault fault, const std::string& offending, char letter) {
    const FaultMessage message = integerOnly ? integerMessage(fault) : realMessage(fault);
    E1PARL(1, offending);
    if (letter != 0) E1PARL(2, std::string(1, letter));
    E1MES(5, message.code, message.text);
    return false;
  };
  if (whole.empty() || whole.front() != '(') return report(Fault::LeftParenthesis, whole, 0);
  if (whole.size() < 2 || whole.back() != ')') return report(Fault::RightParenthesis, whole, 0);
  // Both parentheses have been found by now, so the text has at least two characters and the
  // subtraction cannot wrap around.
  const std::string inner = whole.substr(1, whole.size() - 2);
  // Nested groups such as "(2(F8.2))" are not supported and are refused as a whole.
  if (inner.find_first_of("()") != std::string::npos) return report(Fault::Invalid, whole, 0);
  if (trimmed(inner).empty()) return report(Fault::NullString, whole, 0);

  std::size_t start = 0;
  bool firstIsChooser = false;
  int itemCount = 0;
  // The comparison includes equality so that a trailing comma is noticed. In "(F8.2,)" the inner
  // text has five characters and start becomes 5 after the first item; one more pass then finds an
  // empty item and reports a null string.
  while (start <= inner.size()) {
    std::size_t comma = inner.find(',', start);
    if (comma == std::string::npos) comma = inner.size();
    const std::string written = trimmed(std::string_view(inner).substr(start, comma - start));
    start = comma + 1;
    ++itemCount;
    // The item is read without its blanks and in upper case, so "f 8.2" is read as "F8.2". The
    // text as written is kept for the message.
    std::string item;
    for (char c : written) {
      if (c != ' ') item += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EditDescriptor descriptor;
    int repeat = 1;
    Fault fault = Fault::Invalid;
    char letter = 0;
    if (!readItem(item, integerOnly, descriptor, repeat, fault, letter)) {
      // Items after a leading V or W are not examined: the list ends here.
      if (firstIsChooser) {
        // Reached only from the second item on. Valid items after the chooser have been appended
        // as usual; the first one that cannot be read ends the list without a message. "(W12.4,X)"
        // thus succeeds with the single item W12.4, but no longer counts as a whole-matrix
        // chooser.
        FORMAT.wholeMatrixChooser = false;
        break;
      }
      if (fault == Fault::NullString) return report(fault, whole, 0);
      // These are the faults whose real-format messages contain %(L2), so the letter is passed for
      // them alone.
      const bool namesLetter = fault == Fault::ExponentialForm ||
                               fault == Fault::ExponentialWidth ||
                               fault == Fault::ExponentialDecimals;
      return report(fault, written, namesLetter ? letter : 0);
    }
    if (itemCount == 1) {
      firstIsChooser = descriptor.kind == 'V' || descriptor.kind == 'W';
      // True only for a format that is one V or W item without repetition: "(W12.4)" qualifies,
      // while "(2W12.4)" and "(W12.4,F8.2)" do not.
      FORMAT.wholeMatrixChooser = firstIsChooser && repeat == 1;
    } else {
      FORMAT.wholeMatrixChooser = false;
    }
    // Repeat counts are expanded here, so "3F8.2" adds three equal descriptors and users of the
    // list need not know about repetition.
    FORMAT.items.insert(FORMAT.items.end(), repeat, descriptor);
    if (comma == inner.size()) break;
  }
  return true;
}

}  // namespace

bool parseRealMatrixFormat(std::string_view FMT, MatrixFormat& FORMAT) {
  return parseFormat(FMT, false, FORMAT);
}

// In this mode P is not read as a scale factor, so "1PI5" is reported as an invalid descriptor.
bool parseIntegerMatrixFormat(std::string_view FMT, MatrixFormat& FORMAT) {
  return parseFormat(FMT, true, FORMAT);
}

}  // namespace pctdiff
