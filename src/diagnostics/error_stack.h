#pragma once

#include <exception>
#include <string_view>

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

void E1PSH(std::string_view NAME);
void E1POP(std::string_view NAME);
void E1MES(int IERTYP, int IERCOD, std::string_view MSGPKD);
void E1PARI(int IPOS, int IVALUE);
void E1PARR(int IPOS, float RVALUE);
void E1PARL(int IPOS, std::string_view MSG);
int N1RTY(int IOPT);
int N1RCD(int IOPT);
void E1ATTR(int ISEV, int& IPATT, int& ISATT);
void UMACH(int N, int& NUNIT);
int IMACH(int N);
void E1PRNT();

// Returns the error state to its start values (level 1 = USER, default
// tables, nothing pending). For tests.
void resetErrorState();

}  // namespace pctdiff
