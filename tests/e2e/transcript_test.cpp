// A whole veteran session compared line by line with its reviewed
// transcript: the fit's report, a refusal of each kind, a covariate vector
// on two lines and one with commas, several answered queries.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_pctdiff.h"
#include "support/test_support.h"

namespace pctdiff::e2e {
namespace {

const std::string kHere = std::string(PCTDIFF_REFERENCE_DIR) + "/../../e2e/";

std::vector<std::string> fileLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

TEST(Transcript, VeteranSessionMatchesTheReviewedTranscript) {
  const std::vector<std::string> expected = fileLines(kHere + "veteran_session.expected");
  ASSERT_FALSE(expected.empty());
  const ProgramRun run = runPctdiff(std::string(PCTDIFF_REFERENCE_DIR) + "/veteran.txt",
                                    testing::readFile(kHere + "veteran_session.answers"));
  EXPECT_EQ(run.status, 0);
  const std::size_t common = std::min(expected.size(), run.lines.size());
  for (std::size_t i = 0; i < common; ++i) {
    ASSERT_EQ(run.lines[i], expected[i]) << "line " << i + 1;
  }
  EXPECT_EQ(run.lines.size(), expected.size());
}

}  // namespace
}  // namespace pctdiff::e2e
