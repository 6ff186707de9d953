// The analyse command and the dialogue answer with the same engine: on a
// study file made from each reference data set (header, rows shuffled,
// text labels, status 1/2) every query of the reference list gives exactly
// the floats the dialogue's path gives on the plain file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "command_runner.h"
#include "dialogue/console_reader.h"
#include "dialogue/data_file.h"
#include "dialogue/fitted_study.h"
#include "dialogue/query.h"
#include "e2e/reference_study.h"
#include "numeric/distributions.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff::batch {
namespace {

using e2e::ListedQuery;

// The dialogue's answer: the plain file loaded by position and fitted as the
// dialogue does.
QueryAnswer dialogueAnswer(const ListedQuery& query, std::vector<float>& z, float& p) {
  // Declared before the load and the fit, so the capture stays in force until the answer is
  // returned.
  const pctdiff::testing::ConsoleCapture console;
  const e2e::ReferenceSizes sizes = e2e::referenceSizes(query.dataSet);
  Study study;
  loadStudy(e2e::referenceFile(query.dataSet + ".txt"), sizes.nobs1, sizes.nobs2, sizes.nef, study);
  fitStudy(study);
  const FittedStudy fitted = makeFittedStudy(study);
  std::stringstream values(query.covariates);
  std::string value;
  bool outOfRange = false;
  // Each comma-separated item adds one entry to z, which parseReal then fills through z.back().
  // Nothing clears z first, so the caller must pass an empty vector. The caller later compares z
  // and p with the values the command echoes.
  while (std::getline(values, value, ',')) {
    z.push_back(0.0f);
    EXPECT_TRUE(parseReal(value, z.back(), outOfRange));
  }
  EXPECT_TRUE(parseReal(query.p, p, outOfRange));
  return answerQuery(fitted, z.data(), p, CHIIN(0.95f, 1.0f), CHIIN(0.90f, 1.0f));
}

// Parsed straight to float, so no rounding through double comes between the printed digits and the
// exact comparison. An empty field would read as 0.
float csvFloat(const std::string& text) {
  return std::strtof(text.c_str(), nullptr);
}

// Works in two passes: the command is run once per data set and its data lines kept, then each
// listed query is paired with its line by position and compared with dialogueAnswer.
TEST(SameEngine, AsDialogueEveryReferenceQueryGivesTheDialoguesFloats) {
  const std::vector<ListedQuery> queries = e2e::listedQueries();
  // Pins the list's length, so that a shortened list cannot pass by comparing less.
  ASSERT_EQ(queries.size(), 15u);
  // One run per data set answers all its levels, on several threads.
  std::map<std::string, std::vector<std::string>> lines;
  for (const char* dataSet : e2e::kReferenceSets) {
    // Levels are joined in list order, as in "0.25,0.5", because the second pass finds a query's
    // line by that order alone.
    std::string levels;
    for (const ListedQuery& query : queries) {
      if (query.dataSet == dataSet) levels += (levels.empty() ? "" : ",") + query.p;
    }
    // The iterator is dereferenced directly, so each set in kReferenceSets needs a listed query.
    // This first query's covariates serve as the profile for all levels of the set; the check of
    // the echoed z below would show a query that differs.
    const ListedQuery& first = *std::find_if(
        queries.begin(), queries.end(), [&](const ListedQuery& q) { return q.dataSet == dataSet; });
    const std::string path =
        testing::writeDataFile(first.dataSet + ".csv", e2e::referenceStudyCsv(dataSet));
    std::vector<std::string> args = {path};
    for (const std::string& arg : e2e::referenceColumns(dataSet)) args.push_back(arg);
    args.insert(args.end(),
                {"--at",
                 e2e::profileOf(first.covariates),
                 "--p",
                 levels,
                 "--format",
                 "csv",
                 "--as-dialogue"});
    const testing::CommandRun run = testing::runAnalyse(args);
    ASSERT_EQ(run.status, 0) << dataSet << "\n" << run.err;
    std::istringstream text(run.out);
    std::string line;
    // Drops the header, so that index 0 is the first level's answer.
    std::getline(text, line);
    while (std::getline(text, line)) lines[dataSet].push_back(line);
    std::remove(path.c_str());
  }
  std::map<std::string, std::size_t> used;
  for (const ListedQuery& query : queries) {
    const std::string name = query.dataSet + " z=" + query.covariates + " p=" + query.p;
    std::vector<float> z;
    float p = 0.0f;
    const QueryAnswer expected = dialogueAnswer(query, z, p);
    // Advances before the outcome is looked at, so a refused query uses up a line too: the command
    // has to write a row for it.
    const std::size_t index = used[query.dataSet]++;
    ASSERT_LT(index, lines[query.dataSet].size()) << name;
    const std::vector<std::string> all = pctdiff::testing::csvFields(lines[query.dataSet][index]);
    // Skips the line's first field and keeps 10 plus the number of covariates. With two covariates
    // that is 12 fields: p at 0, the covariates at 2 and 3, and the answer from 4 to 11.
    const std::vector<std::string> fields(all.begin() + 1,
                                          all.begin() + 1 + static_cast<long>(10 + z.size()));
    EXPECT_EQ(csvFloat(fields[0]), p) << name;
    for (std::size_t k = 0; k < z.size(); ++k) EXPECT_EQ(csvFloat(fields[2 + k]), z[k]) << name;
    // What remains is eight fields: the two estimates, their difference, the 95 % limits, the 90 %
    // limits and, at index 7, the status word.
    const std::vector<std::string> answer(fields.begin() + 2 + static_cast<long>(z.size()),
                                          fields.end());
    // A refused query has no numbers to compare, so the status word is checked and the loop moves
    // on.
    if (expected.outcome == QueryOutcome::kRefusedGroup1) {
      EXPECT_TRUE(query.refused) << name;
      EXPECT_EQ(answer[7], "not_reached_group1") << name;
      continue;
    }
    if (expected.outcome == QueryOutcome::kRefusedGroup2) {
      EXPECT_EQ(answer[7], "not_reached_group2") << name;
      continue;
    }
    ASSERT_EQ(expected.outcome, QueryOutcome::kAnswered) << name;
    EXPECT_EQ(answer[7], "ok") << name;
    EXPECT_EQ(csvFloat(answer[0]), expected.Q1) << name;
    EXPECT_EQ(csvFloat(answer[1]), expected.Q2) << name;
    EXPECT_EQ(csvFloat(answer[2]), expected.Q1 - expected.Q2) << name;
    EXPECT_EQ(csvFloat(answer[3]), expected.intervals.lower95) << name;
    EXPECT_EQ(csvFloat(answer[4]), expected.intervals.upper95) << name;
    EXPECT_EQ(csvFloat(answer[5]), expected.intervals.lower90) << name;
    EXPECT_EQ(csvFloat(answer[6]), expected.intervals.upper90) << name;
  }
}

}  // namespace
}  // namespace pctdiff::batch
