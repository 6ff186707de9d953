#pragma once

// Runs build/pctdiff with command-line arguments, keeping standard output
// and standard error apart.

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "run_pctdiff.h"

namespace pctdiff::e2e {

struct CommandOutput {
  int status = -1;
  std::string out;
  std::string err;
};

// The arguments are quoted for the shell; none may hold a single quote.
inline CommandOutput runWithArguments(const std::vector<std::string>& args) {
  const std::string errPath = writeTempFile("stderr.txt", "");
  std::string command = std::string("'") + PCTDIFF_BINARY + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " 2>'" + errPath + "' </dev/null";
  CommandOutput run;
  run.status = runShellCommand(command, run.out);
  std::ifstream err(errPath, std::ios::binary);
  std::ostringstream text;
  text << err.rdbuf();
  run.err = text.str();
  std::remove(errPath.c_str());
  return run;
}

}  // namespace pctdiff::e2e
