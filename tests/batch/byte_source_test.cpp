// The sources of a study's bytes: gzip files through zlib (whole,
// truncated, corrupt) and standard input, each giving the same study as
// the plain file.

#include "batch/byte_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "batch/batch_error.h"
#include "batch/study_table.h"
#include "command_runner.h"

namespace pctdiff::batch {
namespace {

// Ten rows, five in each arm, with one status 0 apiece (time 8 in A, time 2 in B) and no time
// repeated. The header's opening words also serve the error test below, which searches messages
// for them to show that no study text leaked in.
const std::string kStudy =
    "time,status,arm,age\n5,1,A,61\n8,0,A,55\n3,1,A,70\n9,1,A,48\n"
    "4,1,B,66\n7,1,B,59\n2,0,B,62\n6,1,B,51\n10,1,A,64\n11,1,B,58\n";

// Goes through a real file because gzopen writes to a path; the empty file from writeDataFile just
// supplies a fresh name.
std::string gzipped(const std::string& text) {
  const std::string path = testing::writeDataFile("study.csv.gz", "");
  gzFile file = gzopen(path.c_str(), "wb");
  gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
  // gzclose flushes the pending data and writes the gzip trailer, so the file must be closed
  // before it is read back.
  gzclose(file);
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The names must match the header of kStudy and the options given to the command below, since both
// routes read the same text.
ColumnChoice choice() {
  ColumnChoice columns;
  columns.time = "time";
  columns.status = "status";
  columns.group = "arm";
  columns.covariates = {"age"};
  return columns;
}

// The path is passed a second time as the name that starts a message, which the error test relies
// on.
StudyTable readPath(const std::string& path) {
  const std::unique_ptr<ByteSource> source = openSource(path, "");
  return readStudyTable(*source, path, choice(), FileReading{});
}

// Any exception other than InputProblem escapes and fails the test. A read that succeeds gives "no
// problem", which cannot match an expected message.
std::string problemOf(const std::string& path) {
  try {
    readPath(path);
  } catch (const InputProblem& problem) {
    return problem.what();
  }
  return "no problem";
}

TEST(ByteSource, AGzipFileGivesTheStudyOfThePlainFile) {
  const StudyTable plain = readPath(testing::writeDataFile("study.csv", kStudy));
  const StudyTable packed = readPath(testing::writeDataFile("study.csv.gz", gzipped(kStudy)));
  EXPECT_EQ(packed.data, plain.data);
  EXPECT_EQ(packed.lines, plain.lines);
}

TEST(ByteSource, ATruncatedOrCorruptGzipFileIsAnErrorWithoutItsBytes) {
  const std::string whole = gzipped(kStudy);
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  std::string corrupt = whole;
  // Starts past the ten-byte gzip header and stops before the eight-byte trailer, so the file is
  // still recognised as gzip and the fault lies in the compressed data. Byte 12, for example,
  // becomes 0xA5 ^ 0x0C = 0xA9.
  for (std::size_t i = 12; i < corrupt.size() - 8; ++i) corrupt[i] = static_cast<char>(0xA5 ^ i);
  // The trailer is a four-byte checksum followed by a four-byte length. Dropping the last four
  // bytes leaves the compressed data whole, so that case shows that the end of the trailer is
  // checked too.
  const Case cases[] = {
      {"cut in half", whole.substr(0, whole.size() / 2), "the compressed file is truncated"},
      {"without its trailer",
       whole.substr(0, whole.size() - 4),
       "the compressed file is truncated"},
      {"data overwritten", corrupt, "the compressed file is corrupt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = testing::writeDataFile("study.csv.gz", c.bytes);
    const std::string message = problemOf(path);
    // rfind from position 0 can match only at the start, so this asks that the message begin with
    // the path and the reason.
    EXPECT_EQ(message.rfind(path + ": " + c.says, 0), 0u) << message;
    EXPECT_EQ(message.find("time,status"), std::string::npos) << message;
    // Printable ASCII alone: neither a raw compressed byte nor a line break may reach the
    // terminal.
    for (const char byte : message) EXPECT_TRUE(byte >= ' ' && byte <= '~') << message;
  }
  const testing::CommandRun run =
      testing::runAnalyse({testing::writeDataFile("cut.csv.gz", whole.substr(0, whole.size() / 2)),
                           "--time",
                           "time",
                           "--status",
                           "status",
                           "--group",
                           "arm",
                           "--covariates",
                           "age"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the compressed file is truncated"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

// Runs `analyse -` with standard input read from the file at `path`.
testing::CommandRun analyseStandardInput(const std::string& path) {
  // The command runs inside the test process, so the real standard input is kept here and put back
  // afterwards; otherwise later tests would go on reading from this file.
  const int saved = ::dup(STDIN_FILENO);
  const int file = ::open(path.c_str(), O_RDONLY);
  ::dup2(file, STDIN_FILENO);
  ::close(file);
  const testing::CommandRun run = testing::runAnalyse(
      {"-", "--time", "time", "--status", "status", "--group", "arm", "--covariates", "age"});
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  return run;
}

TEST(ByteSource, StandardInputPlainOrGzipGivesTheAnswersOfTheFile) {
  const std::string plain = testing::writeDataFile("study.csv", kStudy);
  const testing::CommandRun file = testing::runAnalyse(
      {plain, "--time", "time", "--status", "status", "--group", "arm", "--covariates", "age"});
  ASSERT_EQ(file.status, 0) << file.err;
  const std::string packed = testing::writeDataFile("study.csv.gz", gzipped(kStudy));
  // Standard input has no file name, so the packed pass succeeds only if gzip is recognised from
  // the bytes and not from a suffix.
  for (const std::string& path : {plain, packed}) {
    SCOPED_TRACE(path);
    const testing::CommandRun piped = analyseStandardInput(path);
    EXPECT_EQ(piped.status, 0) << piped.err;
    // The same answers; the data line names "-" in place of the path.
    std::string expected = file.out;
    // Replaces the first occurrence alone, so the comparison also requires that the report name
    // the path just once.
    expected.replace(expected.find(plain), plain.size(), "-");
    EXPECT_EQ(piped.out, expected);
  }
}

// A stream can be consumed once, so DATA and --target may not both be "-". The message has to name
// both uses.
TEST(ByteSource, StandardInputIsReadOnceNotAsTheStudyAndTheTarget) {
  const testing::CommandRun run = testing::runAnalyse({"-",
                                                       "--time",
                                                       "time",
                                                       "--status",
                                                       "status",
                                                       "--group",
                                                       "arm",
                                                       "--covariates",
                                                       "age",
                                                       "--at",
                                                       "marginal",
                                                       "--target",
                                                       "-"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("--target: - names standard input, which the study (DATA -) is read "
                         "from"),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace pctdiff::batch
