#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace pctdiff::testing {

// Compares two arrays element by element and names the first index that
// differs, with both values.
::testing::AssertionResult ArraysNear(int n,
                                      const float* expected,
                                      const float* actual,
                                      double tol);
#define EXPECT_ARRAYS_NEAR(n, expected, actual, tol) \
  EXPECT_TRUE(::pctdiff::testing::ArraysNear((n), (expected), (actual), (tol)))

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

// Fixture for tests that touch the process-wide error state.
class ErrorStateTest : public ::testing::Test {
 protected:
  ConsoleCapture console;
};

// Reads a whole file (for the reference data).
std::string readFile(const std::string& path);
std::string referencePath(const std::string& name);

}  // namespace pctdiff::testing
