// Data files whose rows disagree with their group column: the group of an
// observation is its position (group 1's rows first), the fit's stratum is
// its group value, and a value found in both groups ends the run before the
// fit.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "run_pctdiff.h"

namespace pctdiff::e2e {
namespace {

using Rows = std::vector<std::vector<std::string>>;

const std::string kExamples = PCTDIFF_EXAMPLES_DIR;

Rows veteranRows() {
  std::ifstream file(kExamples + "/veteran.txt");
  Rows rows;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::vector<std::string> row;
    std::string field;
    while (fields >> field) row.push_back(field);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

std::string text(const Rows& rows) {
  std::string out;
  for (const std::vector<std::string>& row : rows) {
    for (const std::string& field : row) out += field + " ";
    out += "\n";
  }
  return out;
}

std::string veteranAnswers() {
  std::ifstream answers(kExamples + "/veteran.answers");
  std::ostringstream answersText;
  answersText << answers.rdbuf();
  return answersText.str();
}

// Row i (0-based) of the veteran study, 69 + 68 rows, gets the group value
// VALUE(i, its own value).
Rows withGroupValues(const std::function<std::string(int, const std::string&)>& value) {
  Rows rows = veteranRows();
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    std::string& group = rows[static_cast<std::size_t>(i)][2];
    group = value(i, group);
  }
  return rows;
}

std::string refusal(const std::string& path, int observation, const std::string& value) {
  return "pctdiff: input error: data file " + path + ": observation " +
         std::to_string(observation) + " (group 2) has the group value " + value +
         ", which also occurs in group 1 (observations 1 to 69); group 1's rows come first, and "
         "each group needs a group value of its own";
}

TEST(MendedFaults, GroupValueInBothGroupsEndsTheRunBeforeTheFit) {
  Rows byTime = veteranRows();
  std::stable_sort(byTime.begin(), byTime.end(), [](const auto& a, const auto& b) {
    return std::stod(a[0]) < std::stod(b[0]);
  });
  struct Case {
    const char* what;
    Rows rows;
    int observation;
    std::string value;
  };
  const Case cases[] = {
      // Row 70 of the sorted file is a patient of group 2 (value 2), and
      // group 2's patients also fill the first 69 rows.
      {"rows sorted by time", byTime, 70, "2"},
      {"one group value on every row",
       withGroupValues([](int, const std::string&) { return std::string("1"); }),
       70,
       "1"},
      {"group 2's last patient carries group 1's value",
       withGroupValues([](int i, const std::string& v) { return i == 136 ? "1" : v; }),
       137,
       "1"},
  };
  for (const Case& c : cases) {
    const std::string path = writeTempFile("shared_group.txt", text(c.rows));
    const ProgramRun run = runPctdiff(path, veteranAnswers());
    EXPECT_EQ(run.status, 1) << c.what << "\n" << run.output;
    ASSERT_FALSE(run.lines.empty()) << c.what;
    EXPECT_EQ(run.lines.back(), refusal(path, c.observation, c.value)) << c.what;
    EXPECT_EQ(run.output.find("Log-likelihood"), std::string::npos) << c.what;
  }
}

TEST(MendedFaults, OwnGroupValuesPassAndAFinerStratificationIsStillFitted) {
  const ProgramRun plain = runPctdiff(kExamples + "/veteran.txt", veteranAnswers());
  ASSERT_EQ(plain.status, 0) << plain.output;

  // Other values, one per group: the same strata, the same session.
  const Rows relabelled =
      withGroupValues([](int, const std::string& v) { return v == "1" ? "-7.5" : "1e3"; });
  const ProgramRun same =
      runPctdiff(writeTempFile("relabelled.txt", text(relabelled)), veteranAnswers());
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.output, plain.output);

  // Two values inside each group, none shared: four strata, a different
  // fit, both queries answered.
  const Rows finer = withGroupValues([](int i, const std::string& v) {
    return i % 2 == 0 ? v : std::to_string(std::stoi(v) + 2);
  });
  const ProgramRun four = runPctdiff(writeTempFile("finer.txt", text(finer)), veteranAnswers());
  EXPECT_EQ(four.status, 0) << four.output;
  EXPECT_NE(four.output, plain.output);
  int intervals = 0;
  for (const std::string& line : four.lines) {
    intervals += line == "       95% (LCI, UCI),         90% (LCI, UCI)" ? 1 : 0;
  }
  EXPECT_EQ(intervals, 2) << four.output;
}

}  // namespace
}  // namespace pctdiff::e2e
