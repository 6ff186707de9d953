// The progress of a long run on standard error: nothing before the
// threshold nor with --quiet, occasional lines off a terminal, one line
// rewritten in place on one. The clock is the test's.

#include "batch/run_progress.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace pctdiff::batch {
namespace {

struct Run {
  double now = 0.0;
  std::ostringstream err;
};

std::string progressOf(bool terminal, bool quiet) {
  Run run;
  {
    RunProgress progress(
        run.err, terminal, quiet, ProgressTiming{2.0, 2.0}, false, [&run] { return run.now; });
    const auto at = [&](double seconds, const char* stage, const std::string& text) {
      run.now = seconds;
      progress.set(stage, text);
      progress.tick();
    };
    at(0.5, "reading", "reading study.csv: 10 MB");
    at(2.5, "reading", "reading study.csv: 60 MB");
    at(3.0, "reading", "reading study.csv: 80 MB");
    at(3.1, "fitting", "fitting the model and answering the queries");
    at(3.2, "bootstrap", "bootstrap: 1 of 200 replicates done");
    at(6.0, "bootstrap", "bootstrap: 150 of 200 replicates done");
    progress.finish();
  }
  return run.err.str();
}

TEST(RunProgress, TellsTheStageAfterTheThresholdOnceInAWhileOrInPlace) {
  EXPECT_EQ(progressOf(false, false),
            "pctdiff: reading study.csv: 60 MB\n"
            "pctdiff: fitting the model and answering the queries\n"
            "pctdiff: bootstrap: 1 of 200 replicates done\n"
            "pctdiff: bootstrap: 150 of 200 replicates done\n");
  EXPECT_EQ(progressOf(true, false),
            "\rpctdiff: reading study.csv: 60 MB\x1b[K"
            "\rpctdiff: reading study.csv: 80 MB\x1b[K"
            "\rpctdiff: fitting the model and answering the queries\x1b[K"
            "\rpctdiff: bootstrap: 1 of 200 replicates done\x1b[K"
            "\rpctdiff: bootstrap: 150 of 200 replicates done\x1b[K\n");
  EXPECT_EQ(progressOf(false, true), "");
  EXPECT_EQ(progressOf(true, true), "");
}

}  // namespace
}  // namespace pctdiff::batch
