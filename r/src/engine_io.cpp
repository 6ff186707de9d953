// The package's own definitions of the two process-wide sinks of the
// dialogue's engine, in place of src/diagnostics/console.cpp and
// src/numeric/error_hooks.cpp, which scripts/r-package.sh leaves out: a
// package may neither write to the process's standard streams nor abort the
// R process. The contracts are those of the headers, except where they name
// the process: the console goes to R's console, and a call through an
// error hook that was never installed throws std::logic_error (which
// entry.cpp reports as an internal error) instead of aborting.

#include <R_ext/Print.h>

#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>

#include "diagnostics/console.h"
#include "numeric/error_hooks.h"

namespace pctdiff {

namespace {

// Writes what it is given to R's console. The run redirects the console to
// a string while the engine reports, so this is the fallback only.
class RConsoleBuffer : public std::streambuf {
 protected:
  int overflow(int c) override {
    if (c != traits_type::eof()) Rprintf("%c", static_cast<char>(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    Rprintf("%.*s", static_cast<int>(count), text);
    return count;
  }
};

RConsoleBuffer rConsoleBuffer;
std::ostream rConsole(&rConsoleBuffer);
std::ostream* redirected = nullptr;

ErrorHooks installed;

[[noreturn]] void missingHook(std::string_view entry, std::string_view detail) {
  throw std::logic_error("numeric error report (" + std::string(entry) + ") " +
                         std::string(detail) + " with no error stack installed");
}

}  // namespace

std::ostream& consoleOut() {
  return redirected ? *redirected : rConsole;
}

void setConsoleOut(std::ostream* stream) {
  redirected = stream;
}

void writeRecord(std::string_view text) {
  consoleOut() << text << '\n';
}

void installErrorHooks(const ErrorHooks& hooks) {
  installed = hooks;
}

namespace report {
void push(std::string_view name) {
  if (installed.push == nullptr) missingHook("push", "for " + std::string(name));
  installed.push(name);
}
void pop(std::string_view name) {
  if (installed.pop == nullptr) missingHook("pop", "for " + std::string(name));
  installed.pop(name);
}
void parI(int position, int value) {
  if (installed.parI == nullptr) missingHook("parI", "of " + std::to_string(value));
  installed.parI(position, value);
}
void parR(int position, float value) {
  if (installed.parR == nullptr) missingHook("parR", "of " + std::to_string(value));
  installed.parR(position, value);
}
void parL(int position, std::string_view value) {
  if (installed.parL == nullptr) missingHook("parL", "of \"" + std::string(value) + "\"");
  installed.parL(position, value);
}
void mes(int type, int code, std::string_view text) {
  if (installed.mes == nullptr) {
    missingHook("mes", "of type " + std::to_string(type) + ", code " + std::to_string(code));
  }
  installed.mes(type, code, text);
}
int rty(int option) {
  if (installed.rty == nullptr) missingHook("rty", "for option " + std::to_string(option));
  return installed.rty(option);
}
}  // namespace report

}  // namespace pctdiff
