/*
 * Routes records through one settable stream pointer, which is not owned: a redirected stream must
 * stay alive until it is replaced.
 */
#include "dialogue/console.h"

#include <iostream>
#include <ostream>

namespace pctdiff {

namespace {
std::ostream* redirected = nullptr;
}

std::ostream& consoleOut() {
  return redirected ? *redirected : std::cout;
}

void setConsoleOut(std::ostream* stream) {
  redirected = stream;
}

void writeRecord(std::string_view text) {
  consoleOut() << text << '\n';
}

}  // namespace pctdiff
