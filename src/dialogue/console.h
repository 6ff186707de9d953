#pragma once

#include <iosfwd>
#include <string_view>

namespace pctdiff {

// The console output stream that every printed line of the program goes
// through: the driver's dialogue, the fit report and the error messages.
// It is std::cout unless a test redirects it.
std::ostream& consoleOut();
// Redirects the console output (nullptr restores std::cout).
void setConsoleOut(std::ostream* stream);

// Sends the console output to `sink` while it lives, and back to the
// stream it went to before however the scope is left: the front ends that
// run the dialogue's engine (--as-dialogue, the coverage study) keep its
// printed lines to themselves.
class ConsoleRedirect {
 public:
  explicit ConsoleRedirect(std::ostream& sink) : previous_(&consoleOut()) { setConsoleOut(&sink); }
  ~ConsoleRedirect() { setConsoleOut(previous_); }
  ConsoleRedirect(const ConsoleRedirect&) = delete;
  ConsoleRedirect& operator=(const ConsoleRedirect&) = delete;

 private:
  std::ostream* previous_;
};

// Writes one record: a line of text followed by a newline.
void writeRecord(std::string_view text);

}  // namespace pctdiff
