#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace pctdiff::testing {

// The dialogue's console and error state in tests; the support of the
// dialogue's and the front ends' test programs (the engine's do without).

// Resets the error stack and the printer options and captures everything
// written to the console while it lives.
class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::string text() const { return out_.str(); }
  // The captured text split into records (lines without their newline).
  std::vector<std::string> records() const;
  void clear() { out_.str(""); }

 private:
  std::ostringstream out_;
};

// The messages the console received, each record joined to the next with
// one blank, the leading " *** " of the message lines dropped and white
// space collapsed: for finding a message's text whatever its line breaks.
std::string consoleMessages(const ConsoleCapture& console);

// Fixture for tests that touch the process-wide error state.
class ErrorStateTest : public ::testing::Test {
 protected:
  ConsoleCapture console;
};

}  // namespace pctdiff::testing
