#pragma once

// Runs `pctdiff analyse` in the test process on data files written to a
// temporary directory, with standard output and standard error kept apart.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/analyse_command.h"
#include "dialogue/error_stack.h"

namespace pctdiff::batch::testing {

struct CommandRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Writes `content` to a fresh file in the test's temporary directory.
inline std::string writeDataFile(const std::string& name, const std::string& content) {
  static int counter = 0;
  const std::string path = ::testing::TempDir() + "pctdiff_batch_" + std::to_string(::getpid()) +
                           "_" + std::to_string(counter++) + "_" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// Runs `pctdiff analyse ARGS` with a fresh error state.
inline CommandRun runAnalyse(const std::vector<std::string>& args) {
  resetErrorState();
  std::vector<const char*> argv = {"analyse"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::ostringstream out;
  std::ostringstream err;
  CommandRun run;
  run.status = runAnalyseCommand(static_cast<int>(argv.size()), argv.data(), out, err);
  run.out = out.str();
  run.err = err.str();
  resetErrorState();
  return run;
}

}  // namespace pctdiff::batch::testing
