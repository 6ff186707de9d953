/*
 * Helpers that turn text into something a test can compare: whole files, CSV lines and tables,
 * counts of words and pages, and entries of a PDF's information. Most are plain functions of their
 * arguments that keep no state. The table reader splits its header and its rows with the same CSV
 * splitter, so quoting works alike in both. Two of the helpers report trouble through GoogleTest
 * without stopping, so their callers still get a value back.
 */
#include "support/test_support.h"

#include <cctype>
#include <cmath>
#include <fstream>

namespace pctdiff::testing {

::testing::AssertionResult ArraysNear(int n,
                                      const float* expected,
                                      const float* actual,
                                      double tol) {
  for (int i = 0; i < n; ++i) {
    const double e = expected[i];
    const double a = actual[i];
    const bool bothNaN = std::isnan(e) && std::isnan(a);
    // The comparison is negated so that a NaN on one side alone, which makes it false, counts as a
    // difference; NaN on both sides is a match.
    if (!bothNaN && !(std::fabs(e - a) <= tol)) {
      return ::testing::AssertionFailure()
             << "index " << i << ": expected " << e << ", actual " << a << ", tolerance " << tol;
    }
  }
  return ::testing::AssertionSuccess();
}

std::string readFile(const std::string& path) {
  // A file that can't be opened gives an empty string, not a test failure.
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
      // Leading white space is dropped, but a trailing run leaves one blank: "  a \n b " becomes
      // "a b ".
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::ptrdiff_t occurrences(const std::string& text, const std::string& word) {
  std::ptrdiff_t count = 0;
  // The search resumes one character on, so overlapping matches count: "aa" occurs twice in "aaa".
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
    // "/Pages" also begins with "/Page", so the page tree's nodes have to be ruled out.
    if (text.compare(next, 5, "/Page") == 0 && text.compare(next, 6, "/Pages") != 0) ++count;
  }
  return count;
}

std::vector<std::string> csvFields(const std::string& line) {
  // Starting with one field makes an empty line yield one empty field; a,"b""c", yields a, b"c and
  // an empty third.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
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
  ADD_FAILURE() << "no column " << name;
  return 0;
}

std::string pdfInformation(const std::string& pdf, const std::string& key) {
  const std::size_t at = pdf.find("/" + key + " ");
  if (at == std::string::npos) return "(absent)";
  // Skips the slash, the key and the blank, to land on the value's opening delimiter.
  std::size_t i = at + key.size() + 2;
  std::string text;
  if (pdf[i] == '(') {
    for (++i; i < pdf.size() && pdf[i] != ')'; ++i) {
      if (pdf[i] == '\\') ++i;
      text += pdf[i];
    }
    return text;
  }
  const std::size_t end = pdf.find('>', i);
  const std::string hex = pdf.substr(i + 1, end - i - 1);
  // The first unit is the byte-order mark.
  for (std::size_t unit = 4; unit + 4 <= hex.size(); unit += 4) {
    const auto code = static_cast<unsigned>(std::stoul(hex.substr(unit, 4), nullptr, 16));
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      // Code 00E9 becomes the two UTF-8 bytes C3 A9.
      text += static_cast<char>(0xC0 | (code >> 6));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (code >> 12));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return text;
}

std::vector<std::map<std::string, std::string>> readReferenceRows(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  std::vector<std::map<std::string, std::string>> rows;
  std::vector<std::string> header;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = csvFields(line);
    if (header.empty()) {
      header = fields;
      continue;
    }
    std::map<std::string, std::string> row;
    // Short rows are padded with empty strings, and fields beyond the header are dropped.
    for (std::size_t k = 0; k < header.size(); ++k)
      row[header[k]] = k < fields.size() ? fields[k] : "";
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace pctdiff::testing
