// The run of a study held as columns in memory (the R and Python packages'
// front door): the same report as the reader of files gives for the same
// cells, its refusals by kind, and the options renamed in the front end's
// words.

#include "batch/column_run.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "batch/csv_writer.h"
#include "batch/study_table.h"

namespace pctdiff::batch {
namespace {

// The same cells, row for row, as the columns in studyRun; change both together or the comparison
// of the two routes fails.
const std::string kStudy =
    "time,status,trt,age\n"
    "5,1,a,40\n3,0,a,50\n8,1,a,45\n4,1,b,60\n6,0,b,55\n7,1,b,65\n"
    "9,1,a,52\n2,1,b,48\n10,1,a,44\n11,1,b,58\n";

// The form says which of the column's vectors holds the cells, so it is set together with numbers.
StudyColumn numbers(const std::string& name, std::vector<double> cells) {
  StudyColumn column;
  column.name = name;
  column.form = CellForm::kNumbers;
  column.numbers = std::move(cells);
  return column;
}

ColumnRun studyRun() {
  ColumnRun run;
  run.dataName = "frame";
  run.columns.time = numbers("time", {5, 3, 8, 4, 6, 7, 9, 2, 10, 11});
  run.columns.status = numbers("status", {1, 0, 1, 1, 0, 1, 1, 1, 1, 1});
  run.columns.group.name = "trt";
  run.columns.group.form = CellForm::kCodes;
  // Codes count from 1: code 1 is labels[0], "a", and code 2 is "b".
  run.columns.group.codes = {1, 1, 1, 2, 2, 2, 1, 2, 1, 2};
  run.columns.group.labels = {"a", "b"};
  run.columns.covariates = {numbers("age", {40, 50, 45, 60, 55, 65, 52, 48, 44, 58})};
  // Row numbers also count from 1, so the cell at index 3 is reported as row 4.
  for (int i = 1; i <= 10; ++i) run.columns.rows.push_back(i);
  run.levelTexts = {"0.5", "0.25"};
  // Names and texts pair up by position: "mean" has an empty name and "age=60" is called "old".
  run.profileNames = {"", "old"};
  run.profileTexts = {"mean", "age=60"};
  return run;
}

ColumnRunWords words() {
  return {[](const std::string& data) {
            StudyWords w;
            w.source = data;
            // Captures data by value because the function is called after the reference passed in
            // may be gone. Row 4 of "frame" reads "frame[4]".
            w.at = [data](int row) { return data + "[" + std::to_string(row) + "]"; };
            w.column = [](const std::string& name) { return "column " + name; };
            w.rowWord = "row";
            w.choice = [](StudyChoicePart) { return std::string("choice"); };
            w.noRows = "no rows";
            return w;
          },
          "no marginal profile"};
}

std::string csvOf(const AnalysisReport& report) {
  std::ostringstream out;
  writeCsv(report, out);
  return out.str();
}

TEST(ColumnRun, TypedColumnsAnswerAsTheFileOfTheSameCellsDoes) {
  const ColumnRun run = studyRun();
  const AnalysisReport fromColumns = runColumns(run, words());
  std::istringstream file(kStudy);
  ColumnChoice choice;
  choice.time = "time";
  choice.status = "status";
  choice.group = "trt";
  choice.covariates = {"age"};
  // Levels and profiles come from the same run on both routes, so a difference can stem only from
  // how the cells were read.
  const AnalysisReport fromFile =
      answerStudy(readStudyTable(file, "study.csv", choice), checkedLevels(run), run, words());
  // The profile named "old" is named so in both; every number the same.
  EXPECT_EQ(csvOf(fromColumns), csvOf(fromFile));
  // The leading line break ties the match to the start of a row, where the profile's name stands.
  EXPECT_NE(csvOf(fromColumns).find("\nold,0.5,"), std::string::npos);
  EXPECT_EQ(fromColumns.table.file, "frame");
}

TEST(ColumnRun, RefusalsComeByKindInTheirWords) {
  ColumnRun badValue = studyRun();
  // Index 3 is row 4, hence the "frame[4]" expected below.
  badValue.columns.time.numbers[3] = std::numeric_limits<double>::infinity();
  ColumnRun badChoice = studyRun();
  badChoice.choice.groups = {"a", "a"};
  ColumnRun badLevel = studyRun();
  badLevel.levelTexts = {"1.5"};
  ColumnRun noEvents = studyRun();
  // Each status is 0, and the two lines below name 0 as censored, so the columns can be read but
  // hold no event.
  noEvents.columns.status.numbers.assign(10, 0);
  noEvents.choice.eventValue = "1";
  noEvents.choice.censoredValues = {"0"};
  try {
    runColumns(badValue, words());
    // Needed because the checks sit in the catch block: had the run accepted the value, they would
    // be skipped and the test would pass.
    ADD_FAILURE() << "an infinite time was taken";
  } catch (const StudyColumnsProblem& problem) {
    EXPECT_FALSE(problem.aboutChoice());
    EXPECT_EQ(std::string(problem.what()).rfind("frame[4]: column time: ", 0), 0) << problem.what();
  }
  try {
    runColumns(badChoice, words());
    ADD_FAILURE() << "two groups of one label were taken";
  } catch (const StudyColumnsProblem& problem) {
    EXPECT_TRUE(problem.aboutChoice()) << problem.what();
  }
  EXPECT_THROW(runColumns(badLevel, words()), UsageProblem);
  EXPECT_THROW(runColumns(noEvents, words()), StudyColumnsProblem);
  ColumnRun target = studyRun();
  // A target is given while the profiles are "mean" and "age=60", neither of them marginal, so the
  // run is refused in the front end's own sentence.
  target.target = StudyColumns{};
  EXPECT_THROW(
      {
        try {
          runColumns(target, words());
        } catch (const UsageProblem& problem) {
          EXPECT_STREQ(problem.what(), "no marginal profile");
          // Passes the exception on so that EXPECT_THROW still sees it once the text has been
          // checked.
          throw;
        }
      },
      UsageProblem);
}

TEST(ColumnRun, OptionsAreRenamedWhereTheyStandAsWords) {
  // An option is replaced only as a whole word: "--p" changes before a colon, a comma or the end,
  // but not within "--plot" or "--p-value". "--covariates none" is matched as one phrase, so
  // "--covariates age" stays as it is.
  constexpr OptionWords kWords[] = {{"--p", "p"}, {"--at", "'at'"}, {"--covariates none", "~ 1"}};
  struct Case {
    std::string message;
    std::string renamed;
  };
  const std::vector<Case> cases = {
      {"--p: \"1.5\" is not between 0 and 1", "p: \"1.5\" is not between 0 and 1"},
      {"--at karno=80 and --at mean", "'at' karno=80 and 'at' mean"},
      {"--plot and --p-value stay; --p, too", "--plot and --p-value stay; p, too"},
      {"with --covariates none only", "with ~ 1 only"},
      {"--covariates age stays", "--covariates age stays"},
      {"ends in --p", "ends in p"},
  };
  for (const Case& c : cases) EXPECT_EQ(withOptionWords(c.message, kWords), c.renamed) << c.message;
}

}  // namespace
}  // namespace pctdiff::batch
