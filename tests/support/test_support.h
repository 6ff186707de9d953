#pragma once

#include <gtest/gtest.h>

#include <limits>
#include <map>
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

// Reads a whole file (for the reference data).
std::string readFile(const std::string& path);

// The number of times `text` holds `word`, and the number of page objects
// ("/Type /Page", with any blanks, not "/Pages") of a PDF file's text.
std::ptrdiff_t occurrences(const std::string& text, const std::string& word);

// `text` with every run of white space made one blank, without a leading one.
std::string collapseBlanks(const std::string& text);
std::ptrdiff_t pdfPageCount(const std::string& text);
// The text string of `key` ("Title", "Creator") in a PDF's document
// information as cairo writes it (a literal string of ASCII, or UTF-16 in
// hexadecimal after a byte-order mark; characters of the Basic
// Multilingual Plane only), in UTF-8; "(absent)" when there is none.
std::string pdfInformation(const std::string& pdf, const std::string& key);
std::string referencePath(const std::string& name);

// The fields of one line of CSV output (quoted fields unquoted, doubled
// quotes made single), and the position of the field named `name` in a
// header line's fields (fails the test when there is none).
std::vector<std::string> csvFields(const std::string& line);
std::size_t csvColumn(const std::vector<std::string>& header, const std::string& name);

// The rows of a reference CSV file (lines starting with # and empty ones
// passed over, the first other line the header) as maps from the header's
// names to the fields; a field missing at the end of a line is empty.
std::vector<std::map<std::string, std::string>> readReferenceRows(const std::string& path);

}  // namespace pctdiff::testing
