#pragma once

// Golden files: an output compared byte for byte with the copy kept in
// tests/data/golden. When the output changes on purpose, rewrite the copies
// with
//
//     PCTDIFF_UPDATE_GOLDEN=1 ctest --test-dir build
//
// then read the difference (git diff tests/data/golden) before committing
// it: every changed byte is a change users see.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace pctdiff::testing {

// Whether this run rewrites the golden files instead of comparing.
inline bool updatingGolden() {
  const char* update = std::getenv("PCTDIFF_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

// Checks that `actual` is the content of the golden file `name` (a path
// under tests/data/golden); on a difference, names the first line that
// differs with both versions of it. With PCTDIFF_UPDATE_GOLDEN=1 the file
// is rewritten with `actual` instead.
inline ::testing::AssertionResult matchesGolden(const std::string& actual,
                                                const std::string& name) {
  const std::string path = std::string(PCTDIFF_GOLDEN_DIR) + "/" + name;
  if (updatingGolden()) {
    std::ofstream out(path, std::ios::binary);
    out << actual;
    out.close();
    if (!out) return ::testing::AssertionFailure() << "cannot rewrite " << path;
    return ::testing::AssertionSuccess();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return ::testing::AssertionFailure()
           << "no golden file " << path << " (make it with PCTDIFF_UPDATE_GOLDEN=1)";
  }
  std::ostringstream expected;
  expected << in.rdbuf();
  if (expected.str() == actual) return ::testing::AssertionSuccess();
  std::istringstream want(expected.str());
  std::istringstream got(actual);
  std::string wantLine;
  std::string gotLine;
  for (int line = 1;; ++line) {
    const bool hasWant = static_cast<bool>(std::getline(want, wantLine));
    const bool hasGot = static_cast<bool>(std::getline(got, gotLine));
    if (!hasWant && !hasGot) break;
    if (hasWant != hasGot || wantLine != gotLine) {
      return ::testing::AssertionFailure()
             << "differs from " << path << " at line " << line
             << "\n  golden: " << (hasWant ? wantLine : "(end of file)")
             << "\n  output: " << (hasGot ? gotLine : "(end of output)")
             << "\n(if the change is meant, rewrite with PCTDIFF_UPDATE_GOLDEN=1)";
    }
  }
  return ::testing::AssertionFailure() << "differs from " << path << " in its line endings";
}

}  // namespace pctdiff::testing
