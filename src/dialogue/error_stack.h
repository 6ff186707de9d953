#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pctdiff {

// The error stack: the one process-wide error state of the program, by
// design. Every numerical routine registers its name on entry (E1PSH),
// records messages with a type and a code (E1MES, after handing over the
// placeholder values with E1PARI, E1PARR or E1PARL) and deregisters before
// every return (E1POP). Two per-type tables decide what is printed on the
// message unit and whether the run stops.
//
// Message types: 1 NOTE, 2 ALERT, 3 WARNING, 4 FATAL, 5 TERMINAL,
// 6 WARNING printed at once, 7 FATAL printed at once.
//
// When the stack stops the run it flushes the console and throws RunStopped;
// main turns it into the exit status. Nothing is printed after the stop.

// Thrown when the error stack ends the run (a fatal or terminal error).
class RunStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "run stopped by the error stack"; }
};

// Registers the routine NAME (cut or blank-padded to 32 characters) one
// level above the current one, with type and code 0. A push beyond level 50
// is a terminal error that stops the run.
void E1PSH(std::string_view NAME);
// Deregisters the routine at the current level; NAME must equal the stored
// name (case-sensitive, after padding to 32 characters). Passes a type 2..7
// and its code down to the caller, prints and stops as the print and stop
// tables say (types 1..4 and the deferred types 6 and 7 only at level 2,
// type 5 at any level), vacates the level above and lowers the level. An
// empty stack or another name is a terminal error that stops the run.
void E1POP(std::string_view NAME);
// Records a message of type IERTYP (-1 keeps the level's type) and code
// IERCOD (negative keeps the level's code) at the current level. Type 0 or
// code 0 discards the pending message; an empty or one-blank MSGPKD keeps the
// pending text; otherwise the text is composed from the template (at most
// 1024 characters, placeholders %(I1), %(R1), %(L1)... filled from the values
// handed over since the last message, "%/" a forced line break). Types 5..7
// are printed at once when their print attribute is on. The handed-over
// values are discarded afterwards. A type outside -1..7 stops the run.
void E1MES(int IERTYP, int IERCOD, std::string_view MSGPKD);
// Hand over the value of placeholder IPOS (1..9; other positions are ignored)
// for the next message: an integer in decimal, a real as d.ddddddE+xx ("NaN",
// "Inf", "-Inf" for values that are not finite), a text of at most 255
// characters with trailing blanks removed unless IPOS is negative. A value
// that no longer fits the 300-character store is dropped.
void E1PARI(int IPOS, int IVALUE);
void E1PARR(int IPOS, float RVALUE);
void E1PARL(int IPOS, std::string_view MSG);
// The type (N1RTY) or code (N1RCD) at the current level (IOPT 0) or left by
// the routine that returned last to the current one (IOPT 1; -1 when none has
// returned since the current routine was registered). Any other IOPT prints
// a terminal error whatever the print table says and stops the run.
int N1RTY(int IOPT);
int N1RCD(int IOPT);
// Print and stop attributes. ISEV 1..7 sets those of that type, 0 those of
// all types: 0 or 1 is stored, 2 restores the default, -1 leaves it. ISEV
// -1..-7 returns the attributes of type |ISEV| in IPATT and ISATT. An
// attribute outside -1..2 (for ISEV >= 0) records a terminal error at the
// caller's level and changes nothing. Does not register on the stack.
void E1ATTR(int ISEV, int& IPATT, int& ISATT);
// Unit numbers: N 1..3 returns in NUNIT the number for standard input,
// standard output and messages (5, 6, 6 at start); N -1..-3 stores NUNIT for
// |N|. Any other N writes a terminal error directly and stops the run.
void UMACH(int N, int& NUNIT);
// Integer machine constant N (1..12): bits, characters, base and digits of an
// integer, largest integer, floating base, then mantissa digits, smallest and
// largest exponent for single and double precision. Any other N writes a
// terminal error directly and stops the run.
int IMACH(int N);
// Prints the pending message, if any, under the type, code and name of the
// current level, wrapped to 78 columns, with a traceback when the current
// level is above 2; then discards the message and the handed-over values.
void E1PRNT();

// A message as E1PRNT prints it, as data: its type and code, and its text
// as printed: `heading` (as "WARNING  ERROR 3 from P3GLM.": the type's
// word, the code and the routine's name) before lines[0], then lines[1], ...,
// wrapped to 78 columns. A record of " *** " + heading + lines[0], then
// one of " ***          " + lines[i] for each further line, is what the
// message unit receives.
struct PrintedError {
  int type = 0;
  int code = 0;
  std::string heading;
  std::vector<std::string> lines;
};

// While it lives, every message E1PRNT prints is also handed to `observer`,
// once it is printed; then the observer before it is back. The output
// itself is unchanged. Part of the error stack's process-wide state.
class PrintedErrorWatch {
 public:
  explicit PrintedErrorWatch(std::function<void(const PrintedError&)> observer);
  ~PrintedErrorWatch();
  PrintedErrorWatch(const PrintedErrorWatch&) = delete;
  PrintedErrorWatch& operator=(const PrintedErrorWatch&) = delete;

 private:
  std::function<void(const PrintedError&)> previous_;
};

// Returns the error state to its start values (level 1 = USER, default
// tables, nothing pending). For tests.
void resetErrorState();

}  // namespace pctdiff
