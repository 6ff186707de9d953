// The bootstrap under a limit that lets only a few threads start: the run
// goes on with those, says so once, and gives the results of any number of
// threads.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "run_analyse.h"
#include "run_pctdiff.h"
#include "support/test_support.h"

namespace pctdiff::e2e {
namespace {

TEST(ThreadLimit, ThreadsThatCannotStartLeaveTheBootstrapToThoseThatDid) {
  if (kAddressSanitizer) {
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit given";
  }
  const std::vector<std::string> study = {"analyse",
                                          std::string(PCTDIFF_EXAMPLES_DIR) + "/veteran.csv",
                                          "--time=time",
                                          "--status=status",
                                          "--group=trt",
                                          "--covariates=karno,age",
                                          "--event-value=2",
                                          "--interval=calibrated",
                                          "--bootstrap=300",
                                          "--p=0.25,0.5",
                                          "--format=csv"};
  std::vector<std::string> single = study;
  single.emplace_back("--threads=1");
  const CommandOutput alone = runWithArguments(single);
  ASSERT_EQ(alone.status, 0) << alone.err;

  // 400 MB of address space holds the stacks of a few threads, not of 300.
  std::string command = "ulimit -v 400000; '" + std::string(PCTDIFF_BINARY) + "'";
  for (const std::string& word : study) command += " '" + word + "'";
  command += " --threads=1024 2>&1 </dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, count);
  }
  const int raw = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0) << output;

  const std::string warning = "pctdiff analyse: warning: --threads 1024: only ";
  EXPECT_EQ(pctdiff::testing::occurrences(output, warning), 1) << output;
  EXPECT_NE(output.find(" of 300 threads could be started ("), std::string::npos) << output;
  EXPECT_NE(output.find(", with the same results\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("internal error"), std::string::npos) << output;
  // The results, after the two lines on standard error, are those of one
  // thread.
  const std::size_t results = output.find("profile,p,");
  ASSERT_NE(results, std::string::npos) << output;
  EXPECT_EQ(output.substr(results), alone.out);
}

}  // namespace
}  // namespace pctdiff::e2e
