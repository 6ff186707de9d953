// The block reader of study files: the same study from one thread and one
// large block as from many threads and blocks of a few bytes, with quoted
// fields that hold the delimiter and line ends across the pieces' edges,
// and the first problem in the file's order whatever the pieces.

#include "batch/study_file_columns.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_error.h"
#include "batch/byte_source.h"
#include "batch/study_table.h"

namespace pctdiff::batch {
namespace {

// A study whose fields hold delimiters, doubled quotes and line ends (LF,
// CR LF) inside quotes, blank lines, CR LF line ends and a factor.
std::string quotedStudy(int rows) {
  std::string text = "\xEF\xBB\xBF\n\"time\",status,arm,\"x, one\",site\r\n";
  for (int i = 0; i < rows; ++i) {
    const int t = 1 + (i * 37) % 101;
    text += std::to_string(t) + "." + std::to_string(i % 10) + ",";
    text += (i % 3 == 0 ? "0" : "1");
    text += i % 2 == 0 ? ",\"A\"," : ", B ,";
    text += i % 7 == 0 ? "\"" + std::to_string(i % 13) + "\"" : std::to_string(0.25 * (i % 17));
    text += i % 5 == 0   ? ",\"north,\nside \"\"n\"\"\""
            : i % 5 == 1 ? ",\"south\r\nside\""
                         : ",east";
    text += i % 11 == 0 ? "\n\n" : "\r\n";
  }
  return text;
}

ColumnChoice quotedChoice() {
  ColumnChoice choice;
  choice.time = "time";
  choice.status = "status";
  choice.group = "arm";
  choice.covariates = {"x, one", "site"};
  return choice;
}

StudyTable readWith(const std::string& text, const ColumnChoice& choice, ReadingPlan plan) {
  std::istringstream in(text);
  const std::unique_ptr<ByteSource> source = streamSource(in, "study.csv");
  FileReading reading;
  reading.plan = plan;
  return readStudyTable(*source, "study.csv", choice, reading);
}

std::string problemWith(const std::string& text, const ColumnChoice& choice, ReadingPlan plan) {
  try {
    readWith(text, choice, plan);
  } catch (const InputProblem& problem) {
    return problem.what();
  }
  return "no problem";
}

TEST(StudyFileColumns, ManyThreadsAndSmallBlocksReadTheSameStudyAsOne) {
  const std::string text = quotedStudy(400);
  const StudyTable one = readWith(text, quotedChoice(), {1, std::size_t{1} << 24});
  ASSERT_EQ(one.rowsRead, 400);
  ASSERT_EQ(one.covariates.size(), 2u);
  EXPECT_EQ(one.covariates[1].levels,
            (std::vector<std::string>{"east", "north,\nside \"n\"", "south\r\nside"}));
  EXPECT_EQ(one.groups[0].label, "A");
  EXPECT_EQ(one.groups[1].label, "B");
  for (const ReadingPlan plan : {ReadingPlan{7, 64}, ReadingPlan{3, 1}, ReadingPlan{8, 333}}) {
    SCOPED_TRACE(std::to_string(plan.threads) + " threads, blocks of " +
                 std::to_string(plan.blockSize));
    const StudyTable many = readWith(text, quotedChoice(), plan);
    EXPECT_EQ(many.data, one.data);
    EXPECT_EQ(many.lines, one.lines);
    EXPECT_EQ(many.means, one.means);
    EXPECT_EQ(many.covariateNames, one.covariateNames);
    EXPECT_EQ(many.covariates[1].levels, one.covariates[1].levels);
  }
}

TEST(StudyFileColumns, TheFirstProblemInTheFileIsToldWhateverThePieces) {
  const std::string text = quotedStudy(300);
  // A line far into the file with too many fields, and a malformed quote
  // and a missing column after it.
  std::string faulty = text;
  const std::size_t late = faulty.find("\r\n", faulty.size() / 2) + 2;
  faulty.insert(late, "5,1,A,1,east,extra\r\n7,1,B,\"2\"x,east\r\n8,1\r\n");
  const std::string expected = problemWith(faulty, quotedChoice(), {1, std::size_t{1} << 24});
  EXPECT_NE(expected.find("fields but the header has 5"), std::string::npos) << expected;
  for (const ReadingPlan plan : {ReadingPlan{7, 64}, ReadingPlan{4, 1}}) {
    EXPECT_EQ(problemWith(faulty, quotedChoice(), plan), expected);
  }
  // Without the long record, the malformed quote comes first.
  std::string malformed = text;
  malformed.insert(late, "7,1,B,\"2\"x,east\r\n8,1\r\n");
  const std::string quote = problemWith(malformed, quotedChoice(), {1, std::size_t{1} << 24});
  EXPECT_NE(quote.find("a quoted field is malformed"), std::string::npos) << quote;
  EXPECT_EQ(problemWith(malformed, quotedChoice(), {5, 128}), quote);
}

}  // namespace
}  // namespace pctdiff::batch
