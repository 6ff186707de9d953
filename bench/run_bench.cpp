// Cost of a whole run at the program's limits: the dialogue, reading the
// 2000 observations of limit2000 with 12 covariates, the fit and its report,
// and three queries, exactly as the program does them from its answers.
// Only the console output goes to a string instead of the terminal.

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "dialogue/console.h"
#include "dialogue/driver.h"
#include "dialogue/error_stack.h"

namespace {

const char* const kAnswers =
    "1000 1000\n"
    "12\n"
    "-0 -0.05 0.04 0.5 0.01 -0 -0.01 0.01 -0.02 49.07 0.04 -0.01\n0.5\n1\n"
    "-0 -0.05 0.04 0.5 0.01 -0 -0.01 0.01 -0.02 49.07 0.04 -0.01\n0.25\n1\n"
    "-0 -0.05 0.04 0.5 0.01 -0 -0.01 0.01 -0.02 49.07 0.04 -0.01\n0.1\n0\n";

void BM_WholeRunLimit2000(benchmark::State& state) {
  const std::string dataPath = std::string(PCTDIFF_REFERENCE_DIR) + "/limit2000.txt";
  int status = 0;
  for (auto _ : state) {
    std::istringstream answers(kAnswers);
    std::ostringstream transcript;
    pctdiff::resetErrorState();
    pctdiff::setConsoleOut(&transcript);
    status = pctdiff::runDriver(answers, dataPath);
    pctdiff::setConsoleOut(nullptr);
    benchmark::DoNotOptimize(transcript);
  }
  if (status != 0) state.SkipWithError("the run did not end normally");
}
BENCHMARK(BM_WholeRunLimit2000)->Unit(benchmark::kMillisecond);

}  // namespace
