/*
 * Checks the error stack through the text it prints, the outcomes it reports and the exceptions
 * that end a run. A routine pushes its name with E1PSH, records type, code and text with E1MES,
 * and leaves with E1POP; USER is level 1, so the routine the user calls sits at level 2. By
 * default types 3 and 4 wait until level 2 pops, types 5 to 7 print where they are recorded, and
 * types 4, 5 and 7 end in RunStopped. Levels, attributes and handed-over values are shared state
 * that outlives a call, so the order of calls matters.
 */
#include "dialogue/error_stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "numeric/error_hooks.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using Records = std::vector<std::string>;

// Some tests finish with routines still pushed or with RunStopped thrown half way, so every test
// needs the start state: level 1, default attributes and an empty value store.
class ErrorStack : public testing::ErrorStateTest {
 protected:
  // Header line of a type-6 message recorded by routine "T" at level 2 with
  // code 1: printed at once, no traceback, the run goes on.
  std::string printedAtOnce(const std::string& templateText) {
    // Older output has to go first, because the header is then found by position: record 0 is the
    // blank line before the message and record 1 is the header.
    console.clear();
    E1PSH("T");
    E1MES(6, 1, templateText);
    E1POP("T");
    const Records records = console.records();
    // With fewer than two records the result is an empty string, so a message that was not printed
    // shows up as a failed comparison and not as an access out of range.
    return records.size() >= 2 ? records[1] : std::string();
  }
};

// These three lines follow a message printed at level 3 or deeper, with one row per level below
// them, from the current routine down to USER. A message printed at level 2 has no traceback.
constexpr const char* kTraceHeading[] = {
    "     Here is a traceback of subprogram calls in reverse order:",
    "     Routine name                    Error type  Error code",
    "     ------------                    ----------  ----------",
};

// The warning is recorded at level 4 and handed down by each pop. It is printed when level 2 pops,
// which is why the header names PHGLM and not P3GLM, and why the console is still empty after
// P2GLM has returned.
TEST_F(ErrorStack, WarningFromDeepLevelPrintsOnceUnderUserCalledRoutine) {
  E1PSH("PHGLM");
  E1PSH("P2GLM");
  E1PSH("P3GLM");
  E1MES(3, 2, "Too many iterations.  Convergence assumed.");
  E1POP("P3GLM");
  E1POP("P2GLM");
  EXPECT_EQ(console.text(), "");
  E1POP("PHGLM");
  EXPECT_EQ(console.text(),
            "\n *** WARNING  ERROR 2 from PHGLM.  Too many iterations.  Convergence assumed.\n");
  // After the pop the current level is 1, so option 1 reads the level just left, where the type
  // and code of PHGLM remain. The clean call below overwrites them with 0.
  EXPECT_EQ(N1RTY(1), 3);
  EXPECT_EQ(N1RCD(1), 2);
  // The run goes on and a later call starts clean.
  console.clear();
  E1PSH("PHGLM");
  E1POP("PHGLM");
  EXPECT_EQ(console.text(), "");
  EXPECT_EQ(N1RTY(1), 0);
}

// Only the innermost living watch receives a message. The inner block sets the scope: when
// innerWatch is destroyed, the outer watch takes over again.
TEST_F(ErrorStack, AWatchGetsEachPrintedMessageAsDataThatRebuildsItsRecords) {
  std::vector<PrintedError> outer;
  std::vector<PrintedError> inner;
  const PrintedErrorWatch outerWatch([&outer](const PrintedError& m) { outer.push_back(m); });
  {
    const PrintedErrorWatch innerWatch([&inner](const PrintedError& m) { inner.push_back(m); });
    E1PSH("PHGLM");
    E1PARI(1, 12);
    E1MES(3,
          7,
          "A message long enough to be wrapped over more than one line of the message unit, "
          "naming %(I1) rows, and a forced break%/after it.");
    E1POP("PHGLM");
  }
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_TRUE(outer.empty());
  const PrintedError& message = inner[0];
  EXPECT_EQ(message.type, 3);
  EXPECT_EQ(message.code, 7);
  ASSERT_GE(message.lines.size(), 3u);
  // A printed message can be rebuilt from its parts: a blank record, then the marker, heading and
  // first line joined without a separator, then each further line after a 14-character marker.
  Records rebuilt = {"", " *** " + message.heading + message.lines[0]};
  for (std::size_t i = 1; i < message.lines.size(); ++i) {
    rebuilt.push_back(" ***          " + message.lines[i]);
  }
  EXPECT_EQ(console.records(), rebuilt);
  // The inner watch has ended: the outer one sees the next message.
  E1PSH("P3GLM");
  E1MES(3, 2, "Too many iterations.");
  E1POP("P3GLM");
  EXPECT_EQ(outer.size(), 1u);
  EXPECT_EQ(inner.size(), 1u);
}

// A type 5 message does not wait for level 2. It is printed inside E1MES, with a traceback because
// P2GLM is at level 3, and the run stops when P2GLM itself pops. The text before and after that
// pop is compared to show that the pop prints nothing more.
TEST_F(ErrorStack, TerminalErrorPrintsAtOnceWithTracebackAndStopsAtItsOwnPop) {
  E1PSH("PHGLM");
  E1PSH("P2GLM");
  E1PARR(1, -1.0f);
  E1MES(5, 11, "EPS = %(R1).  EPS must be greater than or equal to zero.");
  const Records expected = {
      "",
      " *** TERMINAL ERROR 11 from P2GLM.  EPS = -1.000000E+00.  EPS must be greater",
      " ***          than or equal to zero.",
      kTraceHeading[0],
      kTraceHeading[1],
      kTraceHeading[2],
      "     P2GLM                                5          11    (Called internally)",
      "     PHGLM                                0           0",
      "     USER                                 0           0",
  };
  EXPECT_EQ(console.records(), expected);
  const std::string before = console.text();
  EXPECT_THROW(E1POP("P2GLM"), RunStopped);
  EXPECT_EQ(console.text(), before);
}

TEST_F(ErrorStack, TracebackFieldsTooWideForSixColumnsShowAsterisks) {
  // A code of seven digits or more does not fit its I6 column; the row keeps
  // its columns and the record its 78 characters.
  E1PSH("PHGLM");
  E1PSH("P2GLM");
  // The ten-digit code is written in full in the header, which has no fixed column for it, but as
  // six asterisks in the traceback row.
  E1MES(5, 1886546286, "A code wider than its column.");
  const Records records = console.records();
  ASSERT_EQ(records.size(), 8u);
  EXPECT_EQ(records[1],
            " *** TERMINAL ERROR 1886546286 from P2GLM.  A code wider than its column.");
  EXPECT_EQ(records[5],
            "     P2GLM                                5      ******    (Called internally)");
  for (const std::string& record : records) EXPECT_LE(record.size(), 78u) << record;
  EXPECT_THROW(E1POP("P2GLM"), RunStopped);
  console.clear();
  // The smallest int is written as a subtraction because 2147483648 does not fit a 32-bit int
  // literal. Its eleven characters overflow the six-position field, so this directly written
  // message shows asterisks as well.
  EXPECT_THROW(IMACH(-2147483647 - 1), RunStopped);
  EXPECT_EQ(console.records().at(3), " ***          N = ******.");
}

// Types 1 and 2 are recorded and can be queried although nothing is printed. The first query reads
// the outcome of INNER from PHGLM's level, the second reads that of PHGLM from level 1.
TEST_F(ErrorStack, NotesAndAlertsAreNeverPrinted) {
  for (int type : {1, 2}) {
    E1PSH("PHGLM");
    E1PSH("INNER");
    E1MES(type, 4, "Deep message.");
    E1POP("INNER");
    EXPECT_EQ(N1RTY(1), type);
    E1MES(type, 5, "Own message.");
    E1POP("PHGLM");
    EXPECT_EQ(N1RTY(1), type);
  }
  EXPECT_EQ(console.text(), "");
}

// Option 0 reads the current level, here PHGLM after INNER has returned. A type 1 message leaves
// it at 0, while a type 2 message arrives there with its code 6.
TEST_F(ErrorStack, NoteIsNotPassedDownButAlertIs) {
  E1PSH("PHGLM");
  E1PSH("INNER");
  E1MES(1, 4, "A note.");
  E1POP("INNER");
  EXPECT_EQ(N1RTY(0), 0);
  E1PSH("INNER");
  E1MES(2, 6, "An alert.");
  E1POP("INNER");
  EXPECT_EQ(N1RTY(0), 2);
  EXPECT_EQ(N1RCD(0), 6);
  E1POP("PHGLM");
}

// Unlike type 5, a type 4 message recorded at level 3 neither prints nor stops at the pop of its
// own routine. Both happen at the pop of level 2, under that routine's name.
TEST_F(ErrorStack, FatalAtLevelThreePrintsAndStopsWhenUserCalledRoutineReturns) {
  E1PSH("PHGLM");
  E1PSH("P3GLM");
  E1MES(4, 7, "Singular information matrix.");
  EXPECT_NO_THROW(E1POP("P3GLM"));
  EXPECT_EQ(console.text(), "");
  EXPECT_THROW(E1POP("PHGLM"), RunStopped);
  EXPECT_EQ(console.text(), "\n *** FATAL    ERROR 7 from PHGLM.  Singular information matrix.\n");
}

// Each type 5 message is printed by its own E1MES call, so the second does not hide the first. The
// level keeps only the last code, 3, and the pop stops the run without printing either message
// again.
TEST_F(ErrorStack, SeveralTerminalMessagesPrintEachAndStopAtPop) {
  E1PSH("WRRRN");
  E1MES(5, 1, "First problem.");
  E1MES(5, 3, "Second problem.");
  const Records expected = {
      "",
      " *** TERMINAL ERROR 1 from WRRRN.  First problem.",
      "",
      " *** TERMINAL ERROR 3 from WRRRN.  Second problem.",
  };
  EXPECT_EQ(console.records(), expected);
  EXPECT_EQ(N1RCD(0), 3);
  EXPECT_THROW(E1POP("WRRRN"), RunStopped);
  EXPECT_EQ(console.records(), expected);
}

// A level holds one waiting message. The warning handed down by SECOND replaces the one from FIRST
// in PHGLM's level, so only code 9 and its text are left to print.
TEST_F(ErrorStack, TwoWarningsPrintOneMessageWithTheSecondText) {
  E1PSH("PHGLM");
  E1PSH("FIRST");
  E1MES(3, 1, "First warning.");
  E1POP("FIRST");
  E1PSH("SECOND");
  E1MES(3, 9, "Second warning.");
  E1POP("SECOND");
  E1POP("PHGLM");
  EXPECT_EQ(console.text(), "\n *** WARNING  ERROR 9 from PHGLM.  Second warning.\n");
}

TEST_F(ErrorStack, ClearingTheLevelCancelsTheWarning) {
  E1PSH("PHGLM");
  E1PSH("INNER");
  E1MES(3, 2, "Will be cleared.");
  E1POP("INNER");
  // Type 0 with code 0 clears the current level, including what a callee handed down. A caller
  // that has dealt with a warning does this before its own pop, or the warning would still be
  // printed.
  E1MES(0, 0, " ");
  EXPECT_EQ(N1RTY(0), 0);
  EXPECT_EQ(N1RCD(0), 0);
  E1POP("PHGLM");
  EXPECT_EQ(console.text(), "");
}

TEST_F(ErrorStack, BlankTextReRecordsTheDeeperMessageUnderOwnTypeAndCode) {
  E1PSH("PHGLM");
  E1PSH("INNER");
  E1MES(3, 2, "Deeper text.");
  E1POP("INNER");
  // A blank text leaves the stored text alone while the new type and code replace the old ones.
  // The warning 3/2 thus becomes fatal 4/8 with the words of INNER, and as type 4 it now stops the
  // run.
  E1MES(4, 8, " ");
  EXPECT_THROW(E1POP("PHGLM"), RunStopped);
  EXPECT_EQ(console.text(), "\n *** FATAL    ERROR 8 from PHGLM.  Deeper text.\n");
}

// Types 6 and 7 are the immediate forms of warning and fatal: same heading words, but printed
// inside E1MES with a traceback from level 3. The later pops must not print them a second time.
TEST_F(ErrorStack, ImmediateWarningAndFatalPrintWhereRecorded) {
  E1PSH("PHGLM");
  E1PSH("INNER");
  E1MES(6, 3, "Printed at once.");
  const Records expected = {
      "",
      " *** WARNING  ERROR 3 from INNER.  Printed at once.",
      kTraceHeading[0],
      kTraceHeading[1],
      kTraceHeading[2],
      "     INNER                                6           3    (Called internally)",
      "     PHGLM                                0           0",
      "     USER                                 0           0",
  };
  EXPECT_EQ(console.records(), expected);
  E1POP("INNER");
  EXPECT_NO_THROW(E1POP("PHGLM"));
  EXPECT_EQ(console.records(), expected);

  console.clear();
  E1PSH("PHGLM");
  E1PSH("INNER");
  E1MES(7, 4, "Fatal at once.");
  EXPECT_EQ(console.records()[1], " *** FATAL    ERROR 4 from INNER.  Fatal at once.");
  // Type 7 prints at once but stops late: the pop of INNER at level 3 returns normally and the pop
  // of PHGLM at level 2 throws. Type 6 above stops at neither.
  EXPECT_NO_THROW(E1POP("INNER"));
  EXPECT_THROW(E1POP("PHGLM"), RunStopped);
}

TEST_F(ErrorStack, AttributesSaveSilenceAndRestore) {
  // The value -9 lies outside the attribute range -1 to 2, so a query that failed to fill the
  // variable would be noticed.
  int print = -9;
  int stop = -9;
  // A negative severity reads the attributes of that type into the two arguments, a positive one
  // sets them from the arguments. Reading first and passing the same variables back later restores
  // the earlier setting.
  E1ATTR(-4, print, stop);
  EXPECT_EQ(print, 1);
  EXPECT_EQ(stop, 1);

  int silent = 0;
  int noStop = 0;
  E1ATTR(4, silent, noStop);
  E1PSH("PHGLM");
  E1MES(4, 5, "Silenced fatal.");
  EXPECT_NO_THROW(E1POP("PHGLM"));
  // Silencing affects printing and stopping only. The type is still recorded, so the caller can
  // find out about the failure by asking for it.
  EXPECT_EQ(N1RTY(1), 4);
  EXPECT_EQ(console.text(), "");

  E1ATTR(4, print, stop);
  E1PSH("PHGLM");
  E1MES(4, 5, "Fatal again.");
  EXPECT_THROW(E1POP("PHGLM"), RunStopped);
  EXPECT_EQ(console.text(), "\n *** FATAL    ERROR 5 from PHGLM.  Fatal again.\n");
}

TEST_F(ErrorStack, AttributeValuesForAllTypesAndDefaults) {
  int one = 1;
  int keep = -1;
  // Severity 0 addresses all seven types in one call. An argument of -1 leaves that attribute as
  // it is and 2 brings back its default, which is how the table is restored further down.
  E1ATTR(0, one, keep);  // print everything, stops unchanged
  const int defaultStop[] = {0, 0, 0, 1, 1, 0, 1};
  for (int t = 1; t <= 7; ++t) {
    int print = -9;
    int stop = -9;
    E1ATTR(-t, print, stop);
    EXPECT_EQ(print, 1) << "type " << t;
    EXPECT_EQ(stop, defaultStop[t - 1]) << "type " << t;
  }
  int restore = 2;
  E1ATTR(0, restore, restore);
  const int defaultPrint[] = {0, 0, 1, 1, 1, 1, 1};
  for (int t = 1; t <= 7; ++t) {
    int print = -9;
    int stop = -9;
    E1ATTR(-t, print, stop);
    EXPECT_EQ(print, defaultPrint[t - 1]) << "type " << t;
    EXPECT_EQ(stop, defaultStop[t - 1]) << "type " << t;
  }
  // Type 7 alone: its print attribute changes, type 6's stays.
  int off = 0;
  int unchanged = -1;
  E1ATTR(7, off, unchanged);
  for (const int t : {6, 7}) {
    int print = -9;
    int stop = -9;
    E1ATTR(-t, print, stop);
    EXPECT_EQ(print, t == 7 ? 0 : 1) << "type " << t;
    EXPECT_EQ(stop, defaultStop[t - 1]) << "type " << t;
  }
  E1ATTR(7, restore, restore);
  // Out-of-range severities change and return nothing.
  int zero = 0;
  // Severity 8 is ignored in both directions: the zeros passed here reach no type, as the check of
  // type 5 shows, and the query with -8 leaves print at -9. Neither call prints an error.
  E1ATTR(8, zero, zero);
  int print = -9;
  int stop = -9;
  E1ATTR(-8, print, stop);
  EXPECT_EQ(print, -9);
  E1ATTR(-5, print, stop);
  EXPECT_EQ(print, 1);
  EXPECT_EQ(stop, 1);
  EXPECT_EQ(console.text(), "");
}

// With printing turned on, a note is still not handed down, so the one from INNER disappears at
// its pop. The note PHGLM records at level 2 is printed when PHGLM pops.
TEST_F(ErrorStack, PrintedNoteAtUserCalledLevelOnly) {
  int on = 1;
  int keep = -1;
  E1ATTR(1, on, keep);
  E1PSH("PHGLM");
  E1PSH("INNER");
  E1MES(1, 2, "Deep note.");
  E1POP("INNER");
  E1MES(1, 3, "Own note.");
  E1POP("PHGLM");
  EXPECT_EQ(console.text(), "\n *** NOTE     ERROR 3 from PHGLM.  Own note.\n");
}

// Both arguments are checked, and each bad one gives its own terminal message under the routine
// that called E1ATTR. The attributes of type 3 keep their defaults 1 and 0, and CALLER's level now
// holds a type 5 error, so its pop stops the run.
TEST_F(ErrorStack, InvalidAttributesAreReportedAtTheCallersLevel) {
  int print = 3;
  int stop = -2;
  E1PSH("CALLER");
  E1ATTR(3, print, stop);
  const Records expected = {
      "",
      " *** TERMINAL ERROR 1 from CALLER.  Invalid value specified for print table",
      " ***          attribute.  IPATT must be -1, 0, 1, or 2.  IPATT = 3",
      "",
      " *** TERMINAL ERROR 1 from CALLER.  Invalid value specified for stop table",
      " ***          attribute.  ISATT must be -1, 0, 1, or 2.  ISATT = -2",
  };
  EXPECT_EQ(console.records(), expected);
  int savedPrint = -9;
  int savedStop = -9;
  E1ATTR(-3, savedPrint, savedStop);
  EXPECT_EQ(savedPrint, 1);
  EXPECT_EQ(savedStop, 0);
  EXPECT_THROW(E1POP("CALLER"), RunStopped);
}

// Option 1 looks one level above the current one. There -1 means that no callee has returned since
// that level was vacated, whereas 0 means that one returned without an error.
TEST_F(ErrorStack, OutcomeOfLevelAboveIsVacantUntilACalleeReturns) {
  E1PSH("PHGLM");
  EXPECT_EQ(N1RTY(1), -1);
  EXPECT_EQ(N1RCD(1), -1);
  E1PSH("INNER");
  E1POP("INNER");
  EXPECT_EQ(N1RTY(1), 0);
  EXPECT_EQ(N1RCD(1), 0);
  E1PSH("INNER");
  E1MES(3, 4, "Warned.");
  E1POP("INNER");
  EXPECT_EQ(N1RTY(1), 3);
  EXPECT_EQ(N1RCD(1), 4);
  // The warning from INNER has been handed down to PHGLM's level; without this call the pop would
  // print it.
  E1MES(0, 0, " ");
  E1POP("PHGLM");
  // PHGLM's own pop vacates the level of INNER.
  E1PSH("PHGLM");
  EXPECT_EQ(N1RTY(1), -1);
  E1POP("PHGLM");
}

TEST_F(ErrorStack, NegativeCodeAndTypeMinusOneKeepTheStoredValues) {
  E1PSH("PHGLM");
  E1MES(3, 6, "Kept.");
  // Each part is kept on its own terms: type -1 keeps the type, a negative code keeps the code and
  // a blank text keeps the text. The next call keeps only the type and replaces the other two.
  E1MES(-1, -5, " ");
  EXPECT_EQ(N1RTY(0), 3);
  EXPECT_EQ(N1RCD(0), 6);
  E1MES(-1, 9, "Replaced text.");
  EXPECT_EQ(N1RTY(0), 3);
  EXPECT_EQ(N1RCD(0), 9);
  E1POP("PHGLM");
  EXPECT_EQ(console.text(), "\n *** WARNING  ERROR 9 from PHGLM.  Replaced text.\n");
}

TEST_F(ErrorStack, PlaceholderSubstitution) {
  struct Case {
    const char* name;
    // Captureless lambdas convert to plain function pointers, so each row can carry its own calls.
    // They run before printedAtOnce pushes T, and the values stay in the store until the message
    // uses them.
    void (*handOver)();
    const char* templateText;
    const char* expected;
  };
  const Case cases[] = {
      {"never handed over", [] {}, "A = %(I2).", "A = %(I2)."},
      {"lower-case letter", [] { E1PARI(1, 50); }, "%(i1) and %(I1)", "50 and 50"},
      {"first value wins",
       [] {
         // A position already filled is not overwritten, so 7 remains. To change a value, the
         // store has to be emptied by a message or by clearing the level.
         E1PARI(1, 7);
         E1PARI(1, 8);
       },
       "N = %(I1)",
       "N = 7"},
      {"negative integer", [] { E1PARI(3, -3); }, "%(I3)", "-3"},
      {"kinds kept apart",
       [] {
         E1PARI(1, 1);
         E1PARL(1, "one");
         E1PARR(1, 1.0f);
       },
       "%(L1) %(I1) %(R1)",
       "one 1 1.000000E+00"},
      {"trailing blanks removed", [] { E1PARL(2, "NRA   "); }, "[%(L2)]", "[NRA]"},
      {"all blank keeps one", [] { E1PARL(2, "   "); }, "[%(L2)]", "[ ]"},
      {"negative position keeps blanks", [] { E1PARL(-2, "NRA  "); }, "[%(L2)]", "[NRA  ]"},
      {"positions outside 1..9 ignored",
       [] {
         // For character values the sign of the position only asks for trailing blanks to be kept;
         // the magnitude is the position. That makes -10 just as invalid as 10.
         E1PARI(0, 5);
         E1PARI(10, 5);
         E1PARL(-10, "x");
       },
       "%(I0)",
       "%(I0)"},
      {"incomplete placeholder at the end", [] { E1PARI(1, 4); }, "x %(I1", "x %(I1"},
      {"value that looks like a key",
       [] {
         // The value contains characters that resemble a stored entry for I2. It must neither be
         // found in place of the real I2 nor be searched for placeholders once inserted.
         E1PARL(1, "*I2*1%9");
         E1PARI(2, 5);
       },
       "%(L1) %(I2)",
       "*I2*1%9 5"},
  };
  for (const Case& c : cases) {
    c.handOver();
    EXPECT_EQ(printedAtOnce(c.templateText),
              std::string(" *** WARNING  ERROR 1 from T.  ") + c.expected)
        << c.name;
  }
}

// Reals are shown with seven significant digits, so 123.45678 becomes 1.234568E+02. Negative zero
// loses its sign, and values that are not finite are written as words.
TEST_F(ErrorStack, RealValueText) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {-1.0f, "-1.000000E+00"},
      {123.45678f, "1.234568E+02"},
      {1.0e-6f, "1.000000E-06"},
      {0.0f, "0.000000E+00"},
      {-0.0f, "0.000000E+00"},
      {-0.5f, "-5.000000E-01"},
      {std::numeric_limits<float>::max(), "3.402823E+38"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::numeric_limits<float>::infinity(), "Inf"},
      {-std::numeric_limits<float>::infinity(), "-Inf"},
  };
  for (const Case& c : cases) {
    E1PARR(1, c.value);
    EXPECT_EQ(printedAtOnce("%(R1)"), std::string(" *** WARNING  ERROR 1 from T.  ") + c.text)
        << c.value;
  }
}

TEST_F(ErrorStack, ValuesArePerMessage) {
  E1PARI(1, 4);
  // This first message uses up the value. The second has nothing to insert and shows its
  // placeholder unchanged.
  printedAtOnce("%(I1)");
  EXPECT_EQ(printedAtOnce("%(I1)"), " *** WARNING  ERROR 1 from T.  %(I1)");
  // Clearing a level also empties the store.
  E1PSH("T");
  E1PARI(1, 4);
  E1MES(0, 0, " ");
  E1POP("T");
  EXPECT_EQ(printedAtOnce("%(I1)"), " *** WARNING  ERROR 1 from T.  %(I1)");
}

TEST_F(ErrorStack, ParameterStoreDropsEntriesBeyondItsCapacity) {
  // The first entry takes 263 of the 300 characters (used length 264); a
  // second value fits when its length is at most 300 - 264 - 8 = 28.
  const std::string first(255, 'a');
  E1PARL(1, first);
  E1PARL(2, std::string(28, 'b'));
  EXPECT_EQ(printedAtOnce("%(L2)"), " *** WARNING  ERROR 1 from T.  " + std::string(28, 'b'));
  // The store was emptied by the message before, so the long first entry has to be put back for
  // each attempt. With 29 characters the second entry is one over the limit and is dropped whole,
  // not shortened.
  E1PARL(1, first);
  E1PARL(2, std::string(29, 'b'));
  EXPECT_EQ(printedAtOnce("%(L2)"), " *** WARNING  ERROR 1 from T.  %(L2)");
  // The limit counts trailing blanks that are then removed.
  E1PARL(1, first);
  // The value is 20 + 9 = 29 characters long as handed over, so it is dropped, although the 20
  // that remain without the blanks would fit.
  E1PARL(2, std::string(20, 'c') + std::string(9, ' '));
  EXPECT_EQ(printedAtOnce("%(L2)"), " *** WARNING  ERROR 1 from T.  %(L2)");
  // A character value keeps at most 255 characters.
  E1PARL(1, std::string(255, 'd') + "e");
  // The value runs over several records, so the whole console text is examined and not the
  // returned header. Neither d nor e occurs in the fixed part of the output, which makes the count
  // of 255 exact.
  printedAtOnce("%(L1)");
  const std::string text = console.text();
  EXPECT_EQ(std::count(text.begin(), text.end(), 'd'), 255);
  EXPECT_EQ(text.find('e'), std::string::npos);
}

// A value for a position outside 1..9 is dropped, taking none of the
// store's room: after it, a second value that just fits is still kept.
TEST_F(ErrorStack, ValuesForPositionsOutsideOneToNineAreDropped) {
  const std::string first(255, 'a');
  const std::string second(28, 'b');
  const std::function<void()> outside[] = {
      [] { E1PARL(10, "x"); },
      [] { E1PARL(-10, "x"); },
      [] { E1PARL(0, "x"); },
      [] { E1PARI(10, 7); },
      [] { E1PARI(0, 7); },
      [] { E1PARR(10, 7.0f); },
      [] { E1PARR(0, 7.0f); },
  };
  for (std::size_t k = 0; k < std::size(outside); ++k) {
    SCOPED_TRACE(k);
    E1PARL(1, first);
    // The second value fits with no room to spare, so if the rejected call stored anything at all,
    // the second value would be lost and its placeholder printed.
    outside[k]();
    E1PARL(2, second);
    EXPECT_EQ(printedAtOnce("%(L2)"), " *** WARNING  ERROR 1 from T.  " + second);
  }
}

// The text of each record after its fixed start (header or continuation
// marker), for checking that wrapping keeps every character.
std::string messageBody(const Records& records, std::size_t headerStart) {
  // Record 0 is the blank line and record 1 the header. Every later record must be a continuation
  // line, so this works only for messages printed without a traceback.
  std::string body = records.at(1).substr(headerStart);
  for (std::size_t i = 2; i < records.size(); ++i) {
    EXPECT_EQ(records[i].substr(0, 14), " ***          ");
    body += records[i].substr(14);
  }
  return body;
}

TEST_F(ErrorStack, WrappingAtBlanksWithTrailingBlankOnContinuationLines) {
  // Prefix " 1 from T" leaves 50 characters on the first line; the break at
  // the blank in position 44 starts a 64-character stretch at 45.
  E1PSH("T");
  // The text starts with a full stop and two blanks, so the x's end at position 43. After the
  // break, 30 + 1 + 40 = 71 characters exceed the 64 available, and the line is broken again after
  // the y's. The blank at the first break is dropped, the one at the second stays at the end of
  // its line.
  E1MES(6, 1, std::string(40, 'x') + " " + std::string(30, 'y') + " " + std::string(40, 'z'));
  const Records expected = {
      "",
      " *** WARNING  ERROR 1 from T.  " + std::string(40, 'x'),
      " ***          " + std::string(30, 'y') + " ",
      " ***          " + std::string(40, 'z'),
  };
  EXPECT_EQ(console.records(), expected);
}

TEST_F(ErrorStack, TextThatFillsItsLineExactlyIsNotBroken) {
  // Prefix " 1 from T" leaves 50 characters on the first line: a text of
  // exactly 50 stays whole, one of 51 breaks at its last blank. A
  // continuation line that ends exactly 64 characters past the previous
  // break is not broken either.
  const struct {
    std::string message;
    Records expected;
  } cases[] = {
      {std::string(41, 'x') + " " + std::string(5, 'y'),
       {"", " *** WARNING  ERROR 1 from T.  " + std::string(41, 'x') + " " + std::string(5, 'y')}},
      {std::string(41, 'x') + " " + std::string(6, 'y'),
       {"",
        " *** WARNING  ERROR 1 from T.  " + std::string(41, 'x'),
        " ***          " + std::string(6, 'y')}},
      {std::string(40, 'x') + " " + std::string(30, 'y') + " " + std::string(33, 'z'),
       {"",
        " *** WARNING  ERROR 1 from T.  " + std::string(40, 'x'),
        " ***          " + std::string(30, 'y') + " " + std::string(33, 'z')}},
      {std::string(40, 'x') + " " + std::string(30, 'y') + " " + std::string(34, 'z'),
       {"",
        " *** WARNING  ERROR 1 from T.  " + std::string(40, 'x'),
        " ***          " + std::string(30, 'y') + " ",
        " ***          " + std::string(34, 'z')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.size());
    console.clear();
    E1PSH("T");
    E1MES(6, 1, c.message);
    E1POP("T");
    EXPECT_EQ(console.records(), c.expected);
  }
}

TEST_F(ErrorStack, WordLongerThanTheRoomIsSplitWithoutLosingACharacter) {
  E1PSH("T");
  // The only blanks are the two after the full stop, so the header line breaks there and keeps one
  // of them. The word is then cut at the full 64 characters, leaving 120 - 64 = 56 for the last
  // line.
  E1MES(6, 1, std::string(120, 'a'));
  const Records expected = {
      "",
      " *** WARNING  ERROR 1 from T. ",
      " ***          " + std::string(64, 'a'),
      " ***          " + std::string(56, 'a'),
  };
  EXPECT_EQ(console.records(), expected);
}

TEST_F(ErrorStack, ForcedBreaks) {
  E1PSH("T");
  // Each break mark ends the current line wherever it stands. Two in a row give a continuation
  // record that holds only its marker.
  E1MES(6, 1, "First part.%/Second part.%/%/After an empty line.");
  const Records expected = {
      "",
      " *** WARNING  ERROR 1 from T.  First part.",
      " ***          Second part.",
      " ***          ",
      " ***          After an empty line.",
  };
  EXPECT_EQ(console.records(), expected);
}

TEST_F(ErrorStack, LongMessageIsCutAt1024CharactersAndNoRecordExceeds78) {
  std::string templateText;
  // Words of 1 to 11 letters put the blanks at varying distances, so the line breaks fall at many
  // different offsets.
  for (int word = 0; templateText.size() < 1100; ++word) {
    templateText += std::string(1 + word % 11, static_cast<char>('a' + word % 26)) + " ";
  }
  E1PSH("A_LONG_ROUTINE_NAME");
  E1PARI(1, 123456);
  // The ten-digit code and the long name make the fixed part of the header 55 characters long,
  // which leaves 78 - 55 = 23 for text on the first line.
  E1MES(6, 2147483647, templateText);
  const Records records = console.records();
  for (const std::string& record : records) EXPECT_LE(record.size(), 78u) << record;
  const std::string header = " *** WARNING  ERROR 2147483647 from A_LONG_ROUTINE_NAME";
  ASSERT_EQ(records.at(1).substr(0, header.size()), header);
  // Rebuild the composed text: blank breaks drop one blank on the first line
  // and skip one at the start of the next; keep the characters other than
  // blanks, which must be exactly those of the first 1021 template characters.
  std::string printed = messageBody(records, header.size());
  // The limit of 1024 applies to the composed text. The full stop and two blanks take three
  // characters, so 1021 of the template remain.
  std::string expected = ".  " + templateText.substr(0, 1021);
  auto nonBlank = [](const std::string& s) {
    std::string kept;
    for (char c : s)
      if (c != ' ') kept += c;
    return kept;
  };
  EXPECT_EQ(nonBlank(printed), nonBlank(expected));
}

// The first letter is shown as a capital only when it is a lower-case letter and the second
// character is a capital letter. Hence pHGLM changes, while phglm and p2GLM do not.
TEST_F(ErrorStack, NameCapitalisationInHeaderAndTraceback) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  const Case cases[] = {{"pHGLM", "PHGLM"},
                        {"phglm", "phglm"},
                        {"Phglm", "Phglm"},
                        {"p2GLM", "p2GLM"},
                        // Each end of both letter ranges, and the characters beside them.
                        {"aZGLM", "AZGLM"},
                        {"zAGLM", "ZAGLM"},
                        {"`AGLM", "`AGLM"},
                        {"{AGLM", "{AGLM"},
                        {"a@GLM", "a@GLM"},
                        {"a[GLM", "a[GLM"}};
  for (const Case& c : cases) {
    console.clear();
    // OUTER puts the tested name at level 3, which is what brings up the traceback. Record 5 is
    // then its first row, after the blank line, the header and three heading lines.
    E1PSH("OUTER");
    E1PSH(c.stored);
    E1MES(6, 1, "Text.");
    const Records records = console.records();
    EXPECT_EQ(records.at(1), std::string(" *** WARNING  ERROR 1 from ") + c.shown + ".  Text.");
    EXPECT_EQ(records.at(5).substr(0, 10), std::string("     ") + c.shown) << c.stored;
    // The capital exists only in the printed text. The stack keeps the name as it was pushed, and
    // the pop has to use that spelling.
    E1POP(c.stored);
    E1POP("OUTER");
  }
}

TEST_F(ErrorStack, HeaderNameIsCutAtItsFirstBlankAndStoredNamesAt32Characters) {
  const std::string longName = std::string(32, 'N') + "EXTRA";
  E1PSH("TWO WORDS");
  E1MES(6, 1, "Text.");
  EXPECT_EQ(console.records().at(1), " *** WARNING  ERROR 1 from TWO.  Text.");
  E1PSH(longName);
  E1MES(6, 1, "Text.");
  // The first message, at level 2, takes records 0 and 1, so the second header is record 3. The
  // name in the header is cut at a blank, but the pop below still needs the full TWO WORDS.
  EXPECT_EQ(console.records().at(3),
            " *** WARNING  ERROR 1 from " + std::string(32, 'N') + ".  Text.");
  E1POP(std::string(32, 'N'));  // compared after cutting to 32
  E1POP("TWO WORDS");
}

TEST_F(ErrorStack, FiftyLevelsThenPushIsTerminalWithFullTraceback) {
  for (int level = 2; level <= 50; ++level) E1PSH("R" + std::to_string(level));
  EXPECT_EQ(N1RTY(1), -1);
  EXPECT_EQ(console.text(), "");
  // This error is thrown by the push itself, without waiting for a pop, and is reported under R50
  // because R51 never got a level.
  EXPECT_THROW(E1PSH("R51"), RunStopped);
  const Records records = console.records();
  // One blank record, two of message text, three of heading and one row for each of the 50 levels
  // make 56. The rows start at index 6 with R50, so R3 is at 6 + 47 = 53 and USER at 55.
  ASSERT_EQ(records.size(), 1u + 2u + 3u + 50u);
  EXPECT_EQ(records[1],
            " *** TERMINAL ERROR 1 from R50.  Error condition in E1PSH.  Push would cause");
  EXPECT_EQ(records[2], " ***          stack level to exceed 50.");
  EXPECT_EQ(records[6],
            "     R50                                  5           1    (Called internally)");
  EXPECT_EQ(records[53],
            "     R3                                   0           0    (Called internally)");
  EXPECT_EQ(records[54], "     R2                                   0           0");
  EXPECT_EQ(records[55], "     USER                                 0           0");
}

TEST_F(ErrorStack, FiftyLevelsUnwindCleanly) {
  for (int level = 2; level <= 50; ++level) E1PSH("R" + std::to_string(level));
  for (int level = 50; level >= 2; --level) E1POP("R" + std::to_string(level));
  EXPECT_EQ(N1RTY(0), 0);
  EXPECT_EQ(console.text(), "");
}

// At level 1 there is no routine to pop, so the message is headed E1POP instead of a stored name.
// It is thrown at once and has no traceback.
TEST_F(ErrorStack, PopFromEmptyStackIsTerminalUnderE1POP) {
  EXPECT_THROW(E1POP("XYZ"), RunStopped);
  const Records expected = {
      "",
      " *** TERMINAL ERROR 1 from E1POP.  Error condition in E1POP.  Cannot pop from",
      " ***          XYZ because stack is empty.",
  };
  EXPECT_EQ(console.records(), expected);
}

// The mismatch is recorded against the level being popped, so header and traceback carry the
// stored name P2GLM; the name passed in appears only in the text.
TEST_F(ErrorStack, PopWithAnotherNameIsTerminalUnderTheStoredName) {
  E1PSH("PHGLM");
  E1PSH("P2GLM");
  EXPECT_THROW(E1POP("P3GLM"), RunStopped);
  const Records expected = {
      "",
      " *** TERMINAL ERROR 2 from P2GLM.  Error condition in E1POP.  P3GLM does not",
      " ***          match the name P2GLM in the stack.",
      kTraceHeading[0],
      kTraceHeading[1],
      kTraceHeading[2],
      "     P2GLM                                5           2    (Called internally)",
      "     PHGLM                                0           0",
      "     USER                                 0           0",
  };
  EXPECT_EQ(console.records(), expected);
}

TEST_F(ErrorStack, PopComparesNamesCaseSensitively) {
  E1PSH("PHGLM");
  EXPECT_THROW(E1POP("phglm"), RunStopped);
}

TEST_F(ErrorStack, OutcomeQueriesWithBadOptionPrintEvenWhenSilenced) {
  int silent = 0;
  int keep = -1;
  for (int option : {2, -1}) {
    E1ATTR(5, silent, keep);
    console.clear();
    E1PSH("CALLER");
    EXPECT_THROW(N1RTY(option), RunStopped);
    EXPECT_EQ(console.text(),
              "\n *** TERMINAL ERROR 1 from CALLER.  The argument passed to N1RTY must be 0 or\n"
              " ***          1.\n");
    // The throw leaves CALLER pushed with a terminal error on its level. The reset removes both
    // but also restores the attributes, so printing of type 5 has to be turned off again before
    // the second query is tried.
    resetErrorState();
    E1ATTR(5, silent, keep);
    console.clear();
    E1PSH("CALLER");
    EXPECT_THROW(N1RCD(option), RunStopped);
    EXPECT_EQ(console.text(),
              "\n *** TERMINAL ERROR 1 from CALLER.  The argument passed to N1RCD must be 0 or\n"
              " ***          1.\n");
    resetErrorState();
  }
}

// The values -2 and 8 lie just outside the accepted -1 to 7. The header is built from what the
// level already holds, which is type 0 and code 0 here, hence UNKNOWN and ERROR 0; the rejected
// type, code and text are not stored.
TEST_F(ErrorStack, IllegalMessageTypeKeepsTheLevelAndStops) {
  for (int type : {-2, 8}) {
    console.clear();
    E1PSH("CALLER");
    EXPECT_THROW(E1MES(type, 3, "Never shown."), RunStopped);
    EXPECT_EQ(console.text(),
              "\n *** UNKNOWN  ERROR 0 from CALLER.  Error from E1MES.  Illegal error type\n"
              " ***          specified.\n");
    EXPECT_EQ(N1RTY(0), 0);
    EXPECT_EQ(N1RCD(0), 0);
    resetErrorState();
  }
  E1PSH("CALLER");
  E1MES(3, 4, "Earlier warning.");
  console.clear();
  // With a warning already on the level, the same error appears under WARNING and code 4, left
  // over from the earlier call.
  EXPECT_THROW(E1MES(9, 3, "Never shown."), RunStopped);
  EXPECT_EQ(console.records().at(1),
            " *** WARNING  ERROR 4 from CALLER.  Error from E1MES.  Illegal error type");
}

TEST_F(ErrorStack, UnitNumbers) {
  int unit = 0;
  const int defaults[] = {5, 6, 6};
  for (int n = 1; n <= 3; ++n) {
    UMACH(n, unit);
    EXPECT_EQ(unit, defaults[n - 1]);
  }
  int newUnit = 9;
  // A negative index stores the given unit under its absolute value, a positive one reads it back.
  // The change lasts until it is set again or the state is reset.
  UMACH(-3, newUnit);
  UMACH(3, unit);
  EXPECT_EQ(unit, 9);
  resetErrorState();
  UMACH(3, unit);
  EXPECT_EQ(unit, 6);
}

// These messages bypass the stack: no level is recorded, the line breaks are fixed, and a blank
// record follows the text as well as preceding it. The throw comes straight from UMACH.
TEST_F(ErrorStack, UnitIndexOutOfRangeWritesDirectlyAndStops) {
  int unit = 0;
  EXPECT_THROW(UMACH(-4, unit), RunStopped);
  const Records expected = {
      "",
      " *** TERMINAL ERROR 5 from UMACH.  The absolute",
      " ***          value of the index variable must be",
      " ***          1, 2, or 3.  IABS(N) =      4.",
      "",
  };
  EXPECT_EQ(console.records(), expected);
  console.clear();
  EXPECT_THROW(UMACH(0, unit), RunStopped);
  EXPECT_EQ(console.records().at(3), " ***          1, 2, or 3.  IABS(N) =      0.");
}

TEST_F(ErrorStack, IntegerMachineConstants) {
  const int expected[] = {32, 4, 2, 31, 2147483647, 2, 24, -125, 128, 53, -1021, 1024};
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(IMACH(n), expected[n - 1]) << n;
  EXPECT_EQ(console.text(), "");
}

TEST_F(ErrorStack, IntegerMachineConstantOutOfRangeWritesDirectlyAndStops) {
  EXPECT_THROW(IMACH(13), RunStopped);
  const Records expected = {
      "",
      " *** TERMINAL ERROR 5 from IMACH.  The argument",
      " ***          must be between 1 and 12 inclusive.",
      " ***          N =     13.",
      "",
  };
  EXPECT_EQ(console.records(), expected);
  console.clear();
  EXPECT_THROW(IMACH(0), RunStopped);
  EXPECT_EQ(console.records().at(3), " ***          N =      0.");
}

// The report functions work on the same stack as the E1 routines, so values, levels and outcomes
// behave alike. The type 6 message is printed at level 3 under CHIIN, and its type can still be
// read from PHGLM after CHIIN has popped.
TEST_F(ErrorStack, NumericHooksReportThroughTheStack) {
  report::push("PHGLM");
  report::push("CHIIN");
  report::parR(1, 1.5f);
  report::parI(1, 2);
  report::parL(1, "P");
  report::mes(6, 1, "%(L1) = %(R1), N = %(I1).");
  EXPECT_EQ(report::rty(0), 6);
  report::pop("CHIIN");
  EXPECT_EQ(report::rty(1), 6);
  report::pop("PHGLM");
  EXPECT_EQ(console.records().at(1), " *** WARNING  ERROR 1 from CHIIN.  P = 1.500000E+00, N = 2.");
}

TEST_F(ErrorStack, ResetRestoresTheStartState) {
  int zero = 0;
  // Turning off printing and stopping for all types is one of the changes the reset must undo,
  // along with the two pushed levels, the waiting warning and the stored value.
  E1ATTR(0, zero, zero);
  E1PSH("PHGLM");
  E1PSH("INNER");
  E1PARI(1, 5);
  E1MES(3, 2, "Pending.");
  resetErrorState();
  EXPECT_EQ(N1RTY(0), 0);
  EXPECT_EQ(N1RTY(1), -1);
  int print = -9;
  int stop = -9;
  E1ATTR(-4, print, stop);
  EXPECT_EQ(print, 1);
  EXPECT_EQ(stop, 1);
  // Even the matching name USER cannot be popped, which shows that the reset went back to level 1
  // and not just to an emptied level further up.
  EXPECT_THROW(E1POP("USER"), RunStopped);  // level 1 again
  resetErrorState();
  EXPECT_EQ(printedAtOnce("%(I1)"), " *** WARNING  ERROR 1 from T.  %(I1)");
}

}  // namespace
}  // namespace pctdiff
