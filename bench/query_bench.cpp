// Cost of one query on the largest sample the program takes: 2000
// observations with 12 covariates (limit2000), as recorded and with every
// time multiplied by 100 (the same study on a finer time scale, so a grid of
// a hundred times as many points). The data are loaded and the model fitted
// once; each iteration answers the same query afresh.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogue/console.h"
#include "dialogue/console_reader.h"
#include "dialogue/data_file.h"
#include "dialogue/query.h"
#include "numeric/column_major.h"
#include "numeric/distributions.h"

namespace {

constexpr int kGroupSize = 1000;
constexpr int kCovariates = 12;

// limit2000's data matrix with column 1 multiplied by `timeScale`, fitted.
pctdiff::FittedStudy fittedLimitStudy(float timeScale) {
  const int nrow = 2 * kGroupSize;
  const int ncol = kCovariates + 3;
  std::ifstream file(std::string(PCTDIFF_REFERENCE_DIR) + "/limit2000.txt");
  pctdiff::FreeFormReader reader(file);
  std::vector<float> data(static_cast<std::size_t>(nrow) * ncol);
  pctdiff::ColMajor<float> matrix(data.data(), nrow);
  std::string token;
  for (int i = 1; i <= nrow; ++i) {
    for (int j = 1; j <= ncol; ++j) {
      bool outOfRange = false;
      if (!reader.nextToken(token) || !pctdiff::parseReal(token, matrix(i, j), outOfRange)) {
        throw std::runtime_error("limit2000.txt cannot be read");
      }
    }
    matrix(i, 1) *= timeScale;
  }
  pctdiff::Study loaded;
  pctdiff::buildStudy(kGroupSize, kGroupSize, kCovariates, data.data(), loaded);
  std::ostringstream report;  // the fit's report is not part of the measurement
  pctdiff::setConsoleOut(&report);
  pctdiff::fitStudy(loaded);
  pctdiff::setConsoleOut(nullptr);
  return pctdiff::makeFittedStudy(loaded);
}

const float kMeans[kCovariates] = {
    0, -0.05f, 0.04f, 0.5f, 0.01f, 0, -0.01f, 0.01f, -0.02f, 49.07f, 0.04f, -0.01f};

void answerRepeatedly(benchmark::State& state, const pctdiff::FittedStudy& study) {
  const float* z = kMeans;
  const float p = static_cast<float>(state.range(0)) / 100.0f;
  const float crit95 = pctdiff::CHIIN(0.95f, 1.0f);
  const float crit90 = pctdiff::CHIIN(0.90f, 1.0f);
  for (auto _ : state) {
    const pctdiff::QueryAnswer answer = pctdiff::answerQuery(study, z, p, crit95, crit90);
    benchmark::DoNotOptimize(answer);
  }
}

void BM_QueryLimit2000(benchmark::State& state) {
  static const pctdiff::FittedStudy study = fittedLimitStudy(1.0f);
  answerRepeatedly(state, study);
}
BENCHMARK(BM_QueryLimit2000)->Arg(50)->Arg(25)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_QueryLimit2000Times100(benchmark::State& state) {
  static const pctdiff::FittedStudy study = fittedLimitStudy(100.0f);
  answerRepeatedly(state, study);
}
BENCHMARK(BM_QueryLimit2000Times100)->Arg(50)->Arg(25)->Arg(10)->Unit(benchmark::kMillisecond);

// The statistics of 2000 grid points spread over the whole grid: every pair
// of event times is evaluated, the cost the interval search has when it can
// pass over no pair.
void statisticsRepeatedly(benchmark::State& state, const pctdiff::FittedStudy& study) {
  const float p = 0.5f;
  const pctdiff::QueryAnswer answer = pctdiff::answerQuery(
      study, kMeans, p, pctdiff::CHIIN(0.95f, 1.0f), pctdiff::CHIIN(0.90f, 1.0f));
  const pctdiff::DifferenceGrid& grid = answer.intervals.grid;
  std::vector<std::int64_t> points;
  for (std::int64_t k = 0; k < 2000; ++k) points.push_back(1 + k * grid.NSTEP / 2000);
  for (auto _ : state) {
    const std::vector<float> values = pctdiff::smallestStatistics(study, kMeans, p, grid, points);
    benchmark::DoNotOptimize(values.data());
  }
}

void BM_StatisticsLimit2000(benchmark::State& state) {
  static const pctdiff::FittedStudy study = fittedLimitStudy(1.0f);
  statisticsRepeatedly(state, study);
}
BENCHMARK(BM_StatisticsLimit2000)->Unit(benchmark::kMillisecond);

void BM_StatisticsLimit2000Times100(benchmark::State& state) {
  static const pctdiff::FittedStudy study = fittedLimitStudy(100.0f);
  statisticsRepeatedly(state, study);
}
BENCHMARK(BM_StatisticsLimit2000Times100)->Unit(benchmark::kMillisecond);

}  // namespace
