#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "dialogue/console.h"
#include "dialogue/driver.h"
#include "dialogue/error_stack.h"

namespace {

// A run ended by a fatal or terminal error of the numerical routines exits
// with status 2 rather than the success status, so that a script can tell it
// from a normal end (0) and from an input error (1).
constexpr int kStoppedByErrorStack = 2;
constexpr int kUsageError = 1;
// The usage or the version could not be written to standard output (as
// `pctdiff analyse` says of a failed write).
constexpr int kWriteFailed = 3;

// `pctdiff analyse` is its own program, installed beside this one, so that
// the dialogue's process loads none of the libraries that only the batch
// front end needs (CSV, JSON, drawing).
constexpr const char* kAnalyseProgram = "pctdiff-analyse";

// Runs the analyse program in place of this process with the arguments
// from "analyse" on; returns only when it cannot be started.
int runAnalyse(char** argv) {
  std::string program = kAnalyseProgram;
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    const std::string_view path(self, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) program = std::string(path.substr(0, slash + 1)) + program;
  }
  ::execv(program.c_str(), argv);
  std::cerr << "pctdiff: cannot run " << program << ": " << std::strerror(errno) << '\n';
  return kUsageError;
}

void printUsage() {
  pctdiff::consoleOut()
      << "usage: pctdiff [DATA_FILE]\n"
         "  Fits a Cox model stratified by group to the two-group sample in DATA_FILE\n"
         "  (default "
      << pctdiff::kDefaultDataPath
      << ") and answers percentile queries\n"
         "  typed on standard input.\n"
         "usage: pctdiff analyse DATA --time COL --status COL --group COL --covariates "
         "COL[,COL...] [OPTION]...\n"
         "  Answers the queries for a study in a delimited text file in one command\n"
         "  (also spelt analyze); 'pctdiff analyse --help' lists all its options.\n"
         "usage: pctdiff --version\n";
}

// Flushes `out`, standard output, after the usage or the version (`what`)
// was written to it; says why on standard error when that failed. Returns
// the exit status.
int flushedOrFailed(std::ostream& out, const char* what) {
  out.flush();
  if (out) return 0;
  const int error = errno;
  std::cerr << "pctdiff: cannot write " << what << " to standard output"
            << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << '\n';
  return kWriteFailed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2) {
    const std::string_view command = argv[1];
    if (command == "analyse" || command == "analyze") {
      return runAnalyse(argv + 1);
    }
    if (command == "--version" && argc == 2) {
      errno = 0;
      std::cout << "pctdiff " << PCTDIFF_VERSION << '\n';
      return flushedOrFailed(std::cout, "the version");
    }
  }
  std::string dataPath = pctdiff::kDefaultDataPath;
  if (argc > 2) {
    printUsage();
    return kUsageError;
  }
  if (argc == 2) {
    const std::string_view arg = argv[1];
    if (arg == "--help" || arg == "-h") {
      errno = 0;
      printUsage();
      return flushedOrFailed(pctdiff::consoleOut(), "the usage");
    }
    dataPath = argv[1];
  }
  try {
    const int status = pctdiff::runDriver(std::cin, dataPath);
    pctdiff::consoleOut().flush();
    return status;
  } catch (const pctdiff::RunStopped&) {
    pctdiff::consoleOut().flush();
    return kStoppedByErrorStack;
  }
}
