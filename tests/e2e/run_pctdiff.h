#pragma once

// Runs build/pctdiff as a separate process with scripted standard input.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pctdiff::e2e {

// Whether this build has the address sanitizer, whose shadow memory needs
// more address space than the tests' limits (ulimit -v) leave.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// Data sets and fixed texts of the dialogue that several tests use.
inline const std::string kOvarian = std::string(PCTDIFF_REFERENCE_DIR) + "/ovarian.txt";
inline const std::string kSizesPrompt = " Enter sample sizes for two groups: NOBS1, NOBS2";
inline const std::string kRepeatPrompt =
    " Construct CIs for different p or other values of covariates (1=YES, 0=NO)?";

// Output and exit status of one run of build/pctdiff.
struct ProgramRun {
  int status = -1;
  std::string output;
  std::vector<std::string> lines;
};

// Writes `content` to a fresh temporary file and returns its path.
inline std::string writeTempFile(const std::string& name, const std::string& content) {
  static int counter = 0;
  const std::string path = ::testing::TempDir() + "pctdiff_e2e_" + std::to_string(::getpid()) +
                           "_" + std::to_string(counter++) + "_" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// Runs COMMAND with the shell and returns its exit status (-1 when it did
// not exit) and what it wrote on standard output.
inline int runShellCommand(const std::string& command, std::string& output) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  const int raw = ::pclose(pipe);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Runs the program on the data file with the scripted answers as standard
// input; standard error is merged into the output. `shellPrefix`, when
// given, is run by the shell first (a resource limit, say).
inline ProgramRun runPctdiff(const std::string& dataPath,
                             const std::string& answers,
                             const std::string& shellPrefix = "") {
  const std::string inputPath = writeTempFile("answers.txt", answers);
  const std::string command = shellPrefix + std::string("'") + PCTDIFF_BINARY + "' '" + dataPath +
                              "' < '" + inputPath + "' 2>&1";
  ProgramRun run;
  run.status = runShellCommand(command, run.output);
  std::remove(inputPath.c_str());
  std::istringstream lines(run.output);
  std::string line;
  while (std::getline(lines, line)) run.lines.push_back(line);
  return run;
}

inline bool contains(const ProgramRun& run, const std::string& line) {
  for (const std::string& l : run.lines) {
    if (l == line) return true;
  }
  return false;
}

}  // namespace pctdiff::e2e
