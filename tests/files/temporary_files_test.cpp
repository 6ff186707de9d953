// The temporary files of the outputs being written: registered while they
// exist, and removed by a stop signal before the process ends by it.

#include "files/temporary_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "files/file_replacement.h"
#include "support/scratch_folder.h"

namespace pctdiff::files {
namespace {

namespace fs = std::filesystem;

class TemporaryFilesTest : public pctdiff::testing::ScratchFolderTest {};

TEST_F(TemporaryFilesTest, AReplacementIsRegisteredUntilItsTemporaryFileIsGone) {
  const int before = registeredTemporaries();
  {
    ReplacementFile committed(at("results.csv"));
    EXPECT_EQ(registeredTemporaries(), before + 1);
    committed.commit();
    EXPECT_EQ(registeredTemporaries(), before);
  }
  {
    const ReplacementFile abandoned(at("results.csv"));
    EXPECT_EQ(registeredTemporaries(), before + 1);
  }
  EXPECT_EQ(registeredTemporaries(), before);
  // A probe of replacementProblem leaves nothing registered.
  EXPECT_EQ(replacementProblem(at("other.csv")), std::nullopt);
  EXPECT_EQ(registeredTemporaries(), before);
  EXPECT_EQ(entries(), std::set<std::string>{"results.csv"});
}

TEST_F(TemporaryFilesTest, MoreRegistrationsThanABlockHoldsAreAllKeptAndReleased) {
  const int before = registeredTemporaries();
  std::vector<TemporaryRegistration> registrations;
  for (int i = 0; i < 300; ++i) registrations.emplace_back(at("page-" + std::to_string(i)));
  EXPECT_EQ(registeredTemporaries(), before + 300);
  TemporaryRegistration moved = std::move(registrations.back());
  registrations.pop_back();
  EXPECT_EQ(registeredTemporaries(), before + 300);
  moved.release();
  moved.release();
  EXPECT_EQ(registeredTemporaries(), before + 299);
  registrations.clear();
  EXPECT_EQ(registeredTemporaries(), before);
}

// In a child process: writes two outputs to their temporary files, as a run
// does before it puts them in place, and receives `signalNumber`; ends with
// status 0 when the signal does not end it.
[[noreturn]] void interruptedWhileWriting(const std::string& folder, int signalNumber) {
  {
    ReplacementFile results(folder + "/results.csv");
    ReplacementFile page(folder + "/page.png");
    const std::string text = "complete results\n";
    results.write(text.data(), text.size());
    results.finish();
    page.write("part of a page", 14);
    ::raise(signalNumber);
  }
  std::_Exit(0);
}

TEST_F(TemporaryFilesTest, AStopSignalRemovesTheTemporaryFilesAndEndsTheProcessByIt) {
  // Each child is a fresh run of this program, whatever the tests before
  // it installed.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::ofstream(at("results.csv")) << "earlier results\n";
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    EXPECT_EXIT(interruptedWhileWriting(folder_.string(), signalNumber),
                ::testing::KilledBySignal(signalNumber),
                "");
    EXPECT_EQ(entries(), std::set<std::string>{"results.csv"});
    std::ifstream results(at("results.csv"));
    std::string line;
    std::getline(results, line);
    EXPECT_EQ(line, "earlier results");
  }
}

TEST_F(TemporaryFilesTest, AnIgnoredSignalStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // As under nohup: the hang-up does not end the run, which then ends as
  // it would have.
  EXPECT_EXIT(
      {
        ::signal(SIGHUP, SIG_IGN);
        interruptedWhileWriting(folder_.string(), SIGHUP);
      },
      ::testing::ExitedWithCode(0),
      "");
  EXPECT_TRUE(entries().empty());
}

}  // namespace
}  // namespace pctdiff::files
