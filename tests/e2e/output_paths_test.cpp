// Where `pctdiff analyse` writes, as a user's shell sets it up: every plot
// page checked against the data file, --output and the other pages before
// any work, and the process's own descriptors (/dev/stdout and the like)
// written through rather than replaced.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "run_analyse.h"
#include "support/scratch_folder.h"
#include "support/test_support.h"

namespace pctdiff::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kVeteran = std::string(PCTDIFF_EXAMPLES_DIR) + "/veteran.csv";

// The columns of the veteran study, after the data file.
const std::vector<std::string> kVeteranColumns = {
    "--time=time", "--status=status", "--group=trt", "--covariates=karno", "--event-value=2"};

// A fresh, empty folder for each test, removed afterwards.
class OutputPathsTest : public pctdiff::testing::ScratchFolderTest {
 protected:
  // The names in the folder with what each is: the size and a hash of its
  // content for a regular file, "->TARGET" for a link, "<folder>" or
  // "<fifo>".
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_symlink()) {
        names.insert(name + " ->" + fs::read_symlink(entry.path()).string());
      } else if (entry.is_directory()) {
        names.insert(name + " <folder>");
      } else if (entry.is_fifo()) {
        names.insert(name + " <fifo>");
      } else {
        const std::string content = pctdiff::testing::readFile(entry.path().string());
        names.insert(name + " " + std::to_string(content.size()) + " bytes, hash " +
                     std::to_string(std::hash<std::string>{}(content)));
      }
    }
    return names;
  }
};

std::vector<std::string> analyseArguments(const std::string& data,
                                          const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"analyse", data};
  args.insert(args.end(), kVeteranColumns.begin(), kVeteranColumns.end());
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// The arguments quoted for the shell, as runWithArguments quotes them.
std::string shellWords(const std::vector<std::string>& args) {
  std::string words = std::string("'") + PCTDIFF_BINARY + "'";
  for (const std::string& arg : args) words += " '" + arg + "'";
  return words;
}

TEST_F(OutputPathsTest, TheProcesssOwnOutputsAreWrittenThroughWhereTheShellOpenedThem) {
  const CommandOutput plain = runWithArguments(analyseArguments(kVeteran, {}));
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(plain.err, "");
  const struct {
    std::string output;  // LOG stands for the log's own path
    std::string redirection;
    bool appended;
  } cases[] = {
      {"/dev/stdout", ">>", true},
      {"/dev/stdout", ">", false},
      {"/proc/self/fd/1", ">>", true},
      {"/dev/fd/1", ">>", true},
      {"LOG", ">>", true},
      {"LOG", ">", false},
      {"/dev/stderr", "2>>", true},
      {"/dev/stderr", "2>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output + " " + c.redirection);
    emptyFolder();
    const std::string log = at("log.txt");
    std::ofstream(log) << "earlier line\n";
    const std::string output = c.output == "LOG" ? log : c.output;
    const bool standardError = c.redirection[0] == '2';
    const std::string command = shellWords(analyseArguments(kVeteran, {"--output=" + output})) +
                                " " + c.redirection + " '" + log + "'" +
                                (standardError ? " >/dev/null" : " 2>/dev/null") + " </dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    EXPECT_EQ(pctdiff::testing::readFile(log), (c.appended ? "earlier line\n" : "") + plain.out);
    EXPECT_EQ(entries().size(), 1u);
  }
}

// The temporary files in the folder.
std::size_t temporaryFiles(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    count += name.rfind(".pctdiff-", 0) == 0 && entry.path().extension() == ".tmp" ? 1 : 0;
  }
  return count;
}

TEST_F(OutputPathsTest, AStopSignalWhileTheOutputsAreWrittenLeavesNoTemporaryFile) {
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    emptyFolder();
    std::ofstream(at("results.csv")) << "earlier results\n";
    // The second page is a FIFO that nobody reads: the run waits there,
    // with the complete results and the first page in temporary files.
    ASSERT_EQ(::mkfifo(at("q-2.png").c_str(), 0600), 0);
    const std::set<std::string> before = entries();

    std::vector<std::string> words = analyseArguments(
        kVeteran, {"--p=0.25,0.5", "--output=" + at("results.csv"), "--plot=" + at("q.png")});
    words.insert(words.begin(), PCTDIFF_BINARY);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int stop : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals, stop);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &stopSignals);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    ASSERT_EQ(::posix_spawn(&child, PCTDIFF_BINARY, &files, &attributes, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);

    // Wait until both temporary files exist; the run cannot go past the
    // FIFO, so it holds them until the signal. (The deadline only stops a
    // broken build from hanging the suite.)
    int raw = 0;
    bool ended = false;
    for (int poll = 0; poll < 6000 && temporaryFiles(folder_) < 2; ++poll) {
      if (::waitpid(child, &raw, WNOHANG) == child) {
        ended = true;
        break;
      }
      ::usleep(10000);
    }
    ASSERT_FALSE(ended) << "the run ended before it reached the FIFO";
    ASSERT_EQ(temporaryFiles(folder_), 2u);
    ::kill(child, signalNumber);
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == signalNumber) << raw;
    EXPECT_EQ(entries(), before);
  }
}

TEST_F(OutputPathsTest, EveryPlotPageIsCheckedAgainstTheOtherPathsBeforeAnyWork) {
  const std::string veteran = pctdiff::testing::readFile(kVeteran);
  struct Case {
    const char* name;
    // Made in the folder before the run.
    std::function<void(const OutputPathsTest&)> setUp;
    std::string data;  // a name in the folder, or empty for the example
    std::vector<std::string> options;
    std::string message;  // with FOLDER for the folder's path
    bool usage;           // a usage error, with the hint to --help
  };
  const auto copyOfVeteran = [&veteran](const std::string& name) {
    return [&veteran, name](const OutputPathsTest& test) {
      std::ofstream(test.at(name), std::ios::binary) << veteran;
    };
  };
  const Case cases[] = {
      {"the data in the first of two pages",
       copyOfVeteran("study-1.png"),
       "study-1.png",
       {"--p=0.25,0.5", "--plot=FOLDER/study.png"},
       "--plot \"FOLDER/study.png\": page 1, \"FOLDER/study-1.png\", is the data file",
       true},
      {"the data in a summary page that the queries may draw",
       copyOfVeteran("study-4.png"),
       "study-4.png",
       {"--p=0.25,0.5,0.75", "--plot=FOLDER/study.png"},
       "--plot \"FOLDER/study.png\": page 4, \"FOLDER/study-4.png\", is the data file",
       true},
      {"the data behind a link that a page names",
       [&veteran](const OutputPathsTest& test) {
         std::ofstream(test.at("study.csv"), std::ios::binary) << veteran;
         fs::create_symlink("study.csv", test.at("q-2.svg"));
       },
       "study.csv",
       {"--p=0.25,0.5", "--plot=FOLDER/q.svg"},
       "--plot \"FOLDER/q.svg\": page 2, \"FOLDER/q-2.svg\", is the data file \"FOLDER/study.csv\"",
       true},
      {"--output in the first page",
       nullptr,
       "",
       {"--p=0.25,0.5", "--plot=FOLDER/q.svg", "--output=FOLDER/q-1.svg"},
       "--plot \"FOLDER/q.svg\": page 1, \"FOLDER/q-1.svg\", is the --output file "
       "\"FOLDER/q-1.svg\"",
       true},
      {"--output a hard link of a page",
       [](const OutputPathsTest& test) {
         std::ofstream(test.at("results.csv")) << "old results\n";
         fs::create_hard_link(test.at("results.csv"), test.at("q-3.png"));
       },
       "",
       {"--p=0.25,0.5,0.75", "--plot=FOLDER/q.png", "--output=FOLDER/results.csv"},
       "--plot \"FOLDER/q.png\": page 3, \"FOLDER/q-3.png\", is the --output file "
       "\"FOLDER/results.csv\"",
       true},
      {"two pages linked to one file",
       [](const OutputPathsTest& test) { fs::create_symlink("q-1.png", test.at("q-2.png")); },
       "",
       {"--p=0.25,0.5", "--plot=FOLDER/q.png"},
       "--plot: plot path \"FOLDER/q.png\": pages 1 and 2, \"FOLDER/q-1.png\" and "
       "\"FOLDER/q-2.png\", are the same file",
       false},
      {"a page whose name is a folder",
       [](const OutputPathsTest& test) { fs::create_directory(test.at("q-2.png")); },
       "",
       {"--p=0.25,0.5", "--plot=FOLDER/q.png"},
       "--plot: plot path \"FOLDER/q.png\": page 2, \"FOLDER/q-2.png\": it is a folder",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emptyFolder();
    if (c.setUp) c.setUp(*this);
    const std::set<std::string> before = entries();
    std::vector<std::string> options;
    for (std::string option : c.options) {
      if (const std::size_t mark = option.find("FOLDER"); mark != std::string::npos) {
        option.replace(mark, 6, folder_.string());
      }
      options.push_back(option);
    }
    const CommandOutput run =
        runWithArguments(analyseArguments(c.data.empty() ? kVeteran : at(c.data), options));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    std::string message = c.message;
    for (std::size_t mark; (mark = message.find("FOLDER")) != std::string::npos;) {
      message.replace(mark, 6, folder_.string());
    }
    EXPECT_EQ(run.err.rfind("pctdiff analyse: " + message, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find("Try 'pctdiff analyse --help'") != std::string::npos, c.usage)
        << run.err;
    EXPECT_EQ(entries(), before);
  }
}

TEST_F(OutputPathsTest, TheQueriesPagesArePrefixesOfTheCheckedOnesAndFreeNamesAreWritten) {
  // Three levels: three query pages and the summary, all written; two
  // profiles at two levels: four query pages, no summary.
  const struct {
    std::vector<std::string> options;
    std::set<std::string> pages;
  } cases[] = {
      {{"--p=0.25,0.5,0.75"}, {"q-1.png", "q-2.png", "q-3.png", "q-4.png"}},
      {{"--p=0.25,0.5", "--at=mean", "--at=karno=60"},
       {"q-1.png", "q-2.png", "q-3.png", "q-4.png"}},
      {{"--p=0.5"}, {"q.png"}},
  };
  for (const auto& c : cases) {
    emptyFolder();
    std::vector<std::string> options = c.options;
    options.push_back("--plot=" + at("q.png"));
    options.push_back("--output=" + at("results.csv"));
    const CommandOutput run = runWithArguments(analyseArguments(kVeteran, options));
    ASSERT_EQ(run.status, 0) << run.err;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.insert(entry.path().filename().string());
    }
    std::set<std::string> expected = c.pages;
    expected.insert("results.csv");
    EXPECT_EQ(names, expected);
  }
}

}  // namespace
}  // namespace pctdiff::e2e
