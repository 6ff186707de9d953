#pragma once

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace pctdiff::testing {

// The quiet NaN (a missing value) and infinity in single precision.
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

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

// The messages the console received, each record joined to the next with
// one blank, the leading " *** " of the message lines dropped and white
// space collapsed: for finding a message's text whatever its line breaks.
std::string consoleMessages(const ConsoleCapture& console);

// Fixture for tests that touch the process-wide error state.
class ErrorStateTest : public ::testing::Test {
 protected:
  ConsoleCapture console;
};

// Reads a whole file (for the reference data).
std::string readFile(const std::string& path);

// The number of times `text` holds `word`, and the number of page objects
// ("/Type /Page", with any blanks, not "/Pages") of a PDF file's text.
std::ptrdiff_t occurrences(const std::string& text, const std::string& word);

// `text` with every run of white space made one blank, without a leading one.
std::string collapseBlanks(const std::string& text);
std::ptrdiff_t pdfPageCount(const std::string& text);
std::string referencePath(const std::string& name);

// The fields of one line of CSV output (quoted fields unquoted, doubled
// quotes made single), and the position of the field named `name` in a
// header line's fields (fails the test when there is none).
std::vector<std::string> csvFields(const std::string& line);
std::size_t csvColumn(const std::vector<std::string>& header, const std::string& name);

}  // namespace pctdiff::testing
