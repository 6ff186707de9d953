#include "numeric/error_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace pctdiff {

namespace {
ErrorHooks installed;

// What a call through a missing hook does: say which entry point was called
// and what it carried, then abort, so that a program that left out the error
// stack cannot go on with a silently discarded error.
[[noreturn]] void missingHook(std::string_view entry, std::string_view detail) {
  const std::string line = "pctdiff: numeric error report (" + std::string(entry) + ") " +
                           std::string(detail) +
                           " with no error stack installed; link the diagnostics library\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  std::abort();
}
}  // namespace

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
    missingHook("mes",
                "of type " + std::to_string(type) + ", code " + std::to_string(code) + ": \"" +
                    std::string(text) + "\"");
  }
  installed.mes(type, code, text);
}
int rty(int option) {
  if (installed.rty == nullptr) missingHook("rty", "for option " + std::to_string(option));
  return installed.rty(option);
}
}  // namespace report

}  // namespace pctdiff
