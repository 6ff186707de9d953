/*
 * Gives tests a captured console with fresh error and printer state, and helpers that compare
 * arrays and take text output apart. ConsoleCapture redirects the console into its own stream for
 * its lifetime; records and consoleMessages then read that stream, the latter in a form
 * independent of line breaks. The remaining functions work on strings alone, apart from the file
 * reader, so they apply equally to captured text and to file contents.
 */
#include "support/test_support.h"

#include <cctype>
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
    // The negated form matters: with a NaN on one side only, the <= is false and the element is
    // reported, whereas a plain > would let it pass.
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
  // The console holds a pointer to out_, so it must be detached before the member is destroyed.
  setConsoleOut(nullptr);
  resetErrorState();
  resetPrinterOptions();
}

// A final newline adds no empty record, but a blank line between others is kept as one.
std::vector<std::string> ConsoleCapture::records() const {
  std::vector<std::string> lines;
  std::istringstream in(out_.str());
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string readFile(const std::string& path) {
  // Binary mode keeps the bytes unchanged, line ends included. A file that cannot be opened yields
  // an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string referencePath(const std::string& name) {
  return std::string(PCTDIFF_REFERENCE_DIR) + "/" + name;
}

std::string collapseBlanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      // A trailing run still leaves one blank: "  a\n\n b " becomes "a b ".
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string consoleMessages(const ConsoleCapture& console) {
  std::string joined;
  for (const std::string& record : console.records()) {
    joined += ' ';
    // rfind with position 0 tests only the start of the record, and 5 is the length of the prefix.
    joined += record.rfind(" *** ", 0) == 0 ? record.substr(5) : record;
  }
  return collapseBlanks(joined);
}

std::ptrdiff_t occurrences(const std::string& text, const std::string& word) {
  std::ptrdiff_t count = 0;
  // Advancing by one character counts overlapping matches, so "aaa" holds "aa" twice.
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    ++count;
  }
  return count;
}

std::ptrdiff_t pdfPageCount(const std::string& text) {
  std::ptrdiff_t count = 0;
  for (std::size_t at = text.find("/Type"); at != std::string::npos;
       at = text.find("/Type", at + 1)) {
    std::size_t next = at + 5;
    while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next])) != 0) ++next;
    // "/Pages" also begins with "/Page", hence the second test. At the end of the text next equals
    // the size, which compare accepts.
    if (text.compare(next, 5, "/Page") == 0 && text.compare(next, 6, "/Pages") != 0) ++count;
  }
  return count;
}

std::vector<std::string> csvFields(const std::string& line) {
  // Starting with one field makes an empty line yield one empty field, and "a," yield two.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // The doubled quote must be tested before the closing one: "x ""y""" in quotes gives x "y",
      // with the second quote of each pair skipped.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::size_t csvColumn(const std::vector<std::string>& header, const std::string& name) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (header[i] == name) return i;
  }
  // The failure is recorded without ending the test, so the caller goes on with column 0.
  ADD_FAILURE() << "no column " << name;
  return 0;
}

}  // namespace pctdiff::testing
