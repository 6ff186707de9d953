#include "support/test_support.h"

#include <cmath>
#include <fstream>

#include "diagnostics/console.h"
#include "diagnostics/error_stack.h"
#include "diagnostics/matrix_printer.h"

namespace pctdiff::testing {

::testing::AssertionResult ArraysNear(int n,
                                      const float* expected,
                                      const float* actual,
                                      double tol) {
  for (int i = 0; i < n; ++i) {
    const double e = expected[i];
    const double a = actual[i];
    const bool bothNaN = std::isnan(e) && std::isnan(a);
    if (!bothNaN && !(std::fabs(e - a) <= tol)) {
      return ::testing::AssertionFailure()
             << "index " << i << ": expected " << e << ", actual " << a << ", tolerance " << tol;
    }
  }
  return ::testing::AssertionSuccess();
}

ConsoleCapture::ConsoleCapture() {
  resetErrorState();
  resetPrinterOptions();
  setConsoleOut(&out_);
}

ConsoleCapture::~ConsoleCapture() {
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

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string referencePath(const std::string& name) {
  return std::string(PCTDIFF_REFERENCE_DIR) + "/" + name;
}

}  // namespace pctdiff::testing
