/*
 * Redirects the dialogue's console into a string stream for the life of an object, and puts error
 * state and printer options back at both ends. Tests read the capture back as records or as one
 * blank-joined line.
 */
#include "support/console_capture.h"

#include "dialogue/console.h"
#include "dialogue/error_stack.h"
#include "dialogue/matrix_printer.h"
#include "support/test_support.h"

namespace pctdiff::testing {

ConsoleCapture::ConsoleCapture() {
  resetErrorState();
  resetPrinterOptions();
  setConsoleOut(&out_);
}

ConsoleCapture::~ConsoleCapture() {
  // The console lets go of out_ here, before the member itself is destroyed.
  setConsoleOut(nullptr);
  resetErrorState();
  resetPrinterOptions();
}

std::vector<std::string> ConsoleCapture::records() const {
  std::vector<std::string> lines;
  std::istringstream in(out_.str());
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string consoleMessages(const ConsoleCapture& console) {
  std::string joined;
  for (const std::string& record : console.records()) {
    joined += ' ';
    joined += record.rfind(" *** ", 0) == 0 ? record.substr(5) : record;
  }
  return collapseBlanks(joined);
}

}  // namespace pctdiff::testing
