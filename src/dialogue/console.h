#pragma once

#include <iosfwd>
#include <string_view>

namespace pctdiff {

// The console output stream that every printed line of the program goes
// through: the driver's dialogue, the fit report and the error messages.
// It is std::cout unless a test redirects it.
std::ostream& consoleOut();
// Redirects the console output (nullptr restores std::cout). For tests.
void setConsoleOut(std::ostream* stream);

// Writes one record: a line of text followed by a newline.
void writeRecord(std::string_view text);

}  // namespace pctdiff
