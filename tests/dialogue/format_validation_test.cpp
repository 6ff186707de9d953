/*
 * Checks which matrix print formats the real and the integer parser take, what they store in a
 * MatrixFormat, and what they record and print when they refuse one. Refused formats sit in tables
 * of Rejection rows. expectRejected runs one row at a time: it opens an error level, parses,
 * compares the recorded severity and code and the printed text, and closes the level again.
 * Printed messages are wrapped over several lines, so the two text helpers first bring them to one
 * line with single blanks. Accepted formats are parsed directly, without an error level of their
 * own.
 */
#include "dialogue/format_validation.h"

#include <gtest/gtest.h>

#include <string>

#include "dialogue/error_stack.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

// Runs of blanks become one blank, so that wrapped messages compare as one line.
std::string singleBlanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The newline becomes a blank before the test for a run, so a line break next to blanks merges
    // with them: "a \n b" gives "a b". One leading blank survives, because out is still empty when
    // it arrives.
    if (c == '\n') c = ' ';
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

// The printed message as one line: continuation prefixes are removed.
std::string joinedMessage(std::string text) {
  // The marker has to be removed before singleBlanks runs. That function would turn the newline
  // into a blank and shrink the blanks after the asterisks, and the marker would no longer be
  // found.
  const std::string continuation = "\n ***          ";
  for (std::size_t pos = text.find(continuation); pos != std::string::npos;
       pos = text.find(continuation, pos)) {
    // The next search starts at pos again. The blank put there cannot begin another match, since
    // the marker starts with a newline, so the loop ends.
    text.replace(pos, continuation.size(), " ");
  }
  return singleBlanks(text);
}

struct Rejection {
  const char* format;
  int code;
  const char* text;  // the message or a distinctive part of it
};

// Runs the validator at the level of a printer and returns the recorded code
// and the printed message.
void expectRejected(bool integerOnly, const Rejection& r) {
  // The capture has to exist before the parser is called, because the message is printed during
  // the parse and not when the level is closed.
  testing::ConsoleCapture capture;
  // The message names the routine on top of the error stack, so this name must agree with the one
  // in the header built below. It serves for integer formats too.
  E1PSH("W2RRL");
  MatrixFormat format;
  const bool ok = integerOnly ? parseIntegerMatrixFormat(r.format, format)
                              : parseRealMatrixFormat(r.format, format);
  EXPECT_FALSE(ok) << r.format;
  // A refusal is more than the false return value: severity 5, printed as TERMINAL, and the code
  // stay on record at this level. Both are read before E1POP closes it.
  EXPECT_EQ(N1RTY(0), 5) << r.format;
  EXPECT_EQ(N1RCD(0), r.code) << r.format;
  const std::string message = joinedMessage(capture.text());
  const std::string header = "TERMINAL ERROR " + std::to_string(r.code) + " from W2RRL. ";
  EXPECT_NE(message.find(header), std::string::npos) << r.format << "\n" << message;
  EXPECT_NE(message.find(singleBlanks(r.text)), std::string::npos) << r.format << "\n" << message;
  // The parser itself returns normally; the run is stopped only when the level is closed, as
  // RunStopped. The checks above are EXPECT and not ASSERT, so a failed one still reaches this pop
  // and leaves no open level for the next row.
  EXPECT_THROW(E1POP("W2RRL"), RunStopped);
}

TEST(FormatValidation, RealFormatsAreRejectedWithTheirCodes) {
  // Codes 10, 12 and 14 belong to V and W, 16 to 19 to F, 20 and 21 to I, and 22 to 26 to D, E and
  // G. Code 13 is shared: 'I10.x' gives it just as 'V12.4x' does.
  const Rejection cases[] = {
      {"F12.4)", 6, "The first non-blank position of FMT must be a left parenthesis."},
      {"  (F12.4", 7, "The last non-blank position of FMT must be a right parenthesis."},
      {"(*F12.4)",
       8,
       "The following format in FMT contains an invalid character for the repeat "
       "specification: '*F12.4'"},
      {"(2.F12.4)", 8, "invalid character for the repeat specification: '2.F12.4'"},
      {"(0F12.4)",
       9,
       "The following format in FMT contains an invalid repeat specification: "
       "'0F12.4'"},
      {"(W12)", 10, "The following format in FMT contains an invalid V or W format: 'W12'"},
      {"(V12.)", 10, "invalid V or W format: 'V12.'"},
      {"(F1x.4)",
       11,
       "The following format in FMT contains an invalid character for the field "
       "width: 'F1x.4'"},
      {"(w2.0)", 12, "invalid field width for a V or W format: 'w2.0'"},
      {"(W41.4)", 12, "invalid field width for a V or W format: 'W41.4'"},
      {"(V12.4x)", 13, "invalid character for the number of significant digits: 'V12.4x'"},
      {"(I10.x)", 13, "invalid character for the number of significant digits: 'I10.x'"},
      {"(W12.11)", 14, "invalid number of significant digits for a V or W format: 'W12.11'"},
      {"(1.5PE12.4)", 15, "invalid character for the scale factor: '1.5PE12.4'"},
      {"(1PF12.4)", 15, "invalid character for the scale factor: '1PF12.4'"},
      {"(2PE12.4)", 15, "invalid character for the scale factor: '2PE12.4'"},
      {"(F.4)", 16, "FMT contains the following invalid F format: 'F.4'"},
      {"(F12)", 16, "FMT contains the following invalid F format: 'F12'"},
      {"(F0.0)", 17, "invalid field width for an F format: 'F0.0'"},
      {"(F41.2)", 17, "invalid field width for an F format: 'F41.2'"},
      {"(F12.4x)",
       18,
       "invalid character for the number of digits in the fractional part: "
       "'F12.4x'"},
      {"(F5.5)", 19, "invalid number of digits in the fractional part for an F format: 'F5.5'"},
      {"(I0)", 20, "invalid field width for an I format: 'I0'"},
      {"(I5.6)",
       21,
       "invalid number of digits (including leading zeros) to be printed for an I "
       "format: 'I5.6'"},
      {"(E12)", 22, "FMT contains the following invalid E format: 'E12'"},
      {"(g.4)", 22, "FMT contains the following invalid G format: 'g.4'"},
      {"(D50.4)", 23, "invalid field width for the D format: 'D50.4'"},
      {"(E12.4Ex)",
       24,
       "The following format contains an invalid character for the number of "
       "digits for the exponent: 'E12.4Ex'"},
      {"(E12.4E3)", 25, "invalid number of digits for the exponent: 'E12.4E3'"},
      {"(G12.0)",
       26,
       "FMT contains an invalid number of digits for the fractional part for the "
       "following G format: 'G12.0'"},
      {"(F10.2,A10)",
       33,
       "An invalid character is in FMT:  'A10'  Only D, E, F, G, I, V and W "
       "edit descriptors are allowed in this routine."},
      {"(1X,F10.2)", 33, "An invalid character is in FMT:  '1X'"},
      {"(  )", 34, "A null string is encountered in FMT: '(  )'"},
      {"(F10.2,,F10.2)", 34, "A null string is encountered in FMT: '(F10.2,,F10.2)'"},
      {"(2(F10.2))", 35, "FMT is an invalid FORTRAN format: '(2(F10.2))'"},
      {"(12)", 35, "FMT is an invalid FORTRAN format: '12'"},
      // The first fault found is the one reported.
      {"(F10.2, F0.2, Q)", 17, "invalid field width for an F format: 'F0.2'"},
  };
  for (const Rejection& r : cases) expectRejected(false, r);
}

TEST(FormatValidation, IntegerFormatsAreRejectedWithTheirCodes) {
  // Codes 6 to 9 mean the same as in the real parser, but from 10 on the numbering is separate. A
  // zero width, (I0), is 20 there and 10 here; an empty list is 34 there and 15 here.
  const Rejection cases[] = {
      {"I10)", 6, "The first non-blank position of FMT must be a left parenthesis."},
      {"(I10", 7, "The last non-blank position of FMT must be a right parenthesis."},
      {"(#I10)", 8, "invalid character for the repeat specification: '#I10'"},
      {"(0I10)", 9, "invalid repeat specification: '0I10'"},
      {"(I0)",
       10,
       "The following format in FMT contains an invalid field width for an I "
       "format: 'I0'"},
      {"(I)", 10, "invalid field width for an I format: 'I'"},
      {"(I1a)", 11, "invalid character for the field width: 'I1a'"},
      {"(I3.4)", 12, "invalid number of significant digits for an I format: 'I3.4'"},
      {"(I3.)", 13, "invalid character for the number of significant digits: 'I3.'"},
      {"(F10.2)",
       14,
       "An invalid character is in FMT:  'F10.2'  Only an I edit descriptor is "
       "allowed in this routine."},
      {"(1PI10)", 14, "An invalid character is in FMT:  '1PI10'"},
      {"()", 15, "A null string is encountered in FMT: '()'"},
      {"((I10))", 16, "FMT is an invalid FORTRAN format: '((I10))'"},
  };
  for (const Rejection& r : cases) expectRejected(true, r);
}

TEST(FormatValidation, AcceptedFormatsAreReadIntoDescriptors) {
  testing::ConsoleCapture capture;
  // One MatrixFormat is reused for the whole test, so each parse has to replace the items and the
  // flag left by the one before. The flag, for example, must go back to false after it was true
  // for (1V10.3).
  MatrixFormat format;
  ASSERT_TRUE(parseRealMatrixFormat("(g18.7)", format));
  ASSERT_EQ(format.items.size(), 1u);
  EXPECT_EQ(format.items[0].kind, 'G');
  EXPECT_EQ(format.items[0].w, 18);
  EXPECT_EQ(format.items[0].d, 7);
  EXPECT_FALSE(format.wholeMatrixChooser);

  // The flag is set for a single V or W item that stands alone. Blanks outside the parentheses and
  // an explicit repeat count of 1 do not change that.
  ASSERT_TRUE(parseRealMatrixFormat(" (w12.4) ", format));
  ASSERT_EQ(format.items.size(), 1u);
  EXPECT_EQ(format.items[0].kind, 'W');
  EXPECT_TRUE(format.wholeMatrixChooser);
  ASSERT_TRUE(parseRealMatrixFormat("(1V10.3)", format));
  EXPECT_TRUE(format.wholeMatrixChooser);
  // A repeat count or other items make the choice per column.
  ASSERT_TRUE(parseRealMatrixFormat("(2W10.3)", format));
  EXPECT_FALSE(format.wholeMatrixChooser);
  EXPECT_EQ(format.items.size(), 2u);
  ASSERT_TRUE(parseRealMatrixFormat("(F8.1, w12.4)", format));
  EXPECT_FALSE(format.wholeMatrixChooser);

  // Blanks are insignificant; scale factors and repeats are expanded.
  ASSERT_TRUE(parseRealMatrixFormat("(0PF12. 4, 1p2e12.5, I5, D10.3E2)", format));
  // Four descriptors give five items, since the repeat count in 1p2e12.5 stores the E item twice.
  // Letters are stored in upper case, and the scale factor 1 goes with the E item.
  ASSERT_EQ(format.items.size(), 5u);
  EXPECT_EQ(format.items[0].kind, 'F');
  EXPECT_EQ(format.items[0].w, 12);
  EXPECT_EQ(format.items[0].d, 4);
  EXPECT_EQ(format.items[1].kind, 'E');
  EXPECT_EQ(format.items[1].scale, 1);
  EXPECT_EQ(format.items[2].kind, 'E');
  EXPECT_EQ(format.items[2].d, 5);
  EXPECT_EQ(format.items[3].kind, 'I');
  EXPECT_EQ(format.items[4].kind, 'D');

  // After a leading V or W the remaining items are not examined.
  ASSERT_TRUE(parseRealMatrixFormat("(W12.4, F0.2)", format));
  // F0.2 would be refused with code 17 if it were read, yet the format passes with one item. The
  // flag is still false, so the text after the comma does count for the choice between whole
  // matrix and column.
  EXPECT_EQ(format.items.size(), 1u);
  EXPECT_FALSE(format.wholeMatrixChooser);

  ASSERT_TRUE(parseIntegerMatrixFormat("(I1)", format));
  EXPECT_EQ(format.items[0].w, 1);
  ASSERT_TRUE(parseIntegerMatrixFormat("(3i10.2)", format));
  ASSERT_EQ(format.items.size(), 3u);
  EXPECT_EQ(format.items[2].d, 2);
  EXPECT_EQ(N1RTY(0), 0);
  EXPECT_EQ(capture.text(), "");
}

// Every bound of the grammar at exact equality: the last accepted value of
// each width, digit count, repeat count and scale factor, and the first
// refused one with its code.
TEST(FormatValidation, EveryBoundOfTheGrammarAtItsLastAcceptedAndFirstRefusedValue) {
  const char* accepted[] = {"(F1.0)",
                            "(F40.39)",
                            "(F5.4)",
                            "(E2.1)",
                            "(E40.39)",
                            "(E5.4)",
                            "(G2.1)",
                            "(D2.1)",
                            "(V3.1)",
                            "(V40.38)",
                            "(V5.3)",
                            "(W3.0)",
                            "(1F5.1)",
                            "(1PE10.3)",
                            "(0PF10.3)",
                            "(I1)",
                            "(I40)",
                            "(I5.5)",
                            "(E10.3E2)"};
  for (const char* format : accepted) {
    // A new capture for each format ties an unexpected message to the format that caused it.
    testing::ConsoleCapture capture;
    MatrixFormat parsed;
    EXPECT_TRUE(parseRealMatrixFormat(format, parsed)) << format;
    EXPECT_EQ(capture.text(), "") << format;
  }
  // Rows step just past a bound: F5.5 after F5.4, V5.4 after V5.3, 2PE after 1PE. The exponent
  // field must have exactly two digits, so both E1 and E3 fail. The text here is only the
  // descriptor; the code shows which rule refused it.
  const Rejection refused[] = {
      {"(F41.2)", 17, "F41.2"},     {"(F0.0)", 17, "F0.0"},       {"(F5.5)", 19, "F5.5"},
      {"(E41.5)", 23, "E41.5"},     {"(E5.0)", 26, "E5.0"},       {"(E5.5)", 26, "E5.5"},
      {"(G5.5)", 26, "G5.5"},       {"(D5.5)", 26, "D5.5"},       {"(G41.3)", 23, "G41.3"},
      {"(V2.0)", 12, "V2.0"},       {"(V41.3)", 12, "V41.3"},     {"(V5.4)", 14, "V5.4"},
      {"(W5.4)", 14, "W5.4"},       {"(0F5.1)", 9, "0F5.1"},      {"(2PE10.3)", 15, "2PE10.3"},
      {"(1PF10.3)", 15, "1PF10.3"}, {"(I41)", 20, "I41"},         {"(I0)", 20, "I0"},
      {"(I5.6)", 21, "I5.6"},       {"(E10.3E3)", 25, "E10.3E3"}, {"(E10.3E1)", 25, "E10.3E1"},
  };
  for (const Rejection& r : refused) expectRejected(false, r);

  const char* integers[] = {"(I1)", "(I40)", "(I5.5)", "(1I3)"};
  for (const char* format : integers) {
    testing::ConsoleCapture capture;
    MatrixFormat parsed;
    EXPECT_TRUE(parseIntegerMatrixFormat(format, parsed)) << format;
  }
  const Rejection refusedIntegers[] = {
      {"(I41)", 10, "I41"}, {"(I0)", 10, "I0"}, {"(I5.6)", 12, "I5.6"}, {"(0I3)", 9, "0I3"}};
  for (const Rejection& r : refusedIntegers) expectRejected(true, r);
}

}  // namespace
}  // namespace pctdiff
