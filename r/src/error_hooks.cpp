// The package's own definitions of the numeric layer's error reports, in
// place of src/numeric/error_hooks.cpp, which the package leaves out: that
// file aborts the process when no error stack has installed its hooks, and
// a package may neither abort R nor write to the process's standard error.
// The package compiles no error stack. The double-precision engine reports
// nothing through these entry points; they are linked only because
// single-precision routines share a file with routines the engine calls
// (CHIIN beside chiSquaredQuantile in numeric/distributions.cpp). A call
// throws std::logic_error, which entry.cpp reports to R as an internal
// error.

#include "numeric/error_hooks.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace pctdiff::report {

namespace {

[[noreturn]] void unreachable(std::string_view entry, std::string_view detail) {
  throw std::logic_error("numeric error report (" + std::string(entry) + ") " +
                         std::string(detail) + " in a build without the error stack");
}

}  // namespace

void push(std::string_view name) {
  unreachable("push", "for " + std::string(name));
}
void pop(std::string_view name) {
  unreachable("pop", "for " + std::string(name));
}
void parI(int /*position*/, int value) {
  unreachable("parI", "of " + std::to_string(value));
}
void parR(int /*position*/, float value) {
  unreachable("parR", "of " + std::to_string(value));
}
void parL(int /*position*/, std::string_view value) {
  unreachable("parL", "of \"" + std::string(value) + "\"");
}
void mes(int type, int code, std::string_view /*text*/) {
  unreachable("mes", "of type " + std::to_string(type) + ", code " + std::to_string(code));
}
int rty(int option) {
  unreachable("rty", "for option " + std::to_string(option));
}

}  // namespace pctdiff::report
