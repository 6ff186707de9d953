// Cost of one query on the largest sample the program takes: 2000
// observations with 12 covariates (limit2000). The data are loaded and the
// model fitted once; each iteration answers the same query afresh.

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "analysis/data_file.h"
#include "analysis/query.h"
#include "diagnostics/console.h"
#include "numeric/distributions.h"

namespace {

const pctdiff::FittedStudy& fittedLimitStudy() {
  static const pctdiff::FittedStudy study = [] {
    pctdiff::Study loaded;
    std::ostringstream report;  // the fit's report is not part of the measurement
    pctdiff::setConsoleOut(&report);
    pctdiff::loadStudy(
        std::string(PCTDIFF_REFERENCE_DIR) + "/limit2000.txt", 1000, 1000, 12, loaded);
    pctdiff::fitStudy(loaded);
    pctdiff::setConsoleOut(nullptr);
    return pctdiff::makeFittedStudy(loaded);
  }();
  return study;
}

void BM_QueryLimit2000(benchmark::State& state) {
  const pctdiff::FittedStudy& study = fittedLimitStudy();
  const float z[12] = {
      0, -0.05f, 0.04f, 0.5f, 0.01f, 0, -0.01f, 0.01f, -0.02f, 49.07f, 0.04f, -0.01f};
  const float p = static_cast<float>(state.range(0)) / 100.0f;
  const float crit95 = pctdiff::CHIIN(0.95f, 1.0f);
  const float crit90 = pctdiff::CHIIN(0.90f, 1.0f);
  for (auto _ : state) {
    const pctdiff::QueryAnswer answer = pctdiff::answerQuery(study, z, p, crit95, crit90);
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_QueryLimit2000)->Arg(50)->Arg(25)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
