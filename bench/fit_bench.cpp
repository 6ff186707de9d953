// The whole proportional hazards fit of the largest reference data set
// (2000 rows, 12 covariates, two strata) with the driver's options and no
// printed report, and of the same rows four times over (8000 rows) for the
// cost per row at a size beyond the dialogue's limit.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogue/covariate_fit.h"

namespace {

constexpr int kFileRows = 2000;
constexpr int kCovariates = 12;
constexpr int kColumns = kCovariates + 3;

// The fit matrix as the driver builds it from COPIES copies of the file's
// rows: status s becomes 1 - s, copy b (from 0) has its times multiplied by
// 1 + b / 1000 so that the copies do not tie, and the rows are sorted by time
// with a stable sort, stored column by column. bench/fit_bench_r.R builds the
// same 8000 rows for R's fit.
std::vector<float> loadFitMatrix(int copies) {
  std::ifstream in(std::string(PCTDIFF_REFERENCE_DIR) + "/limit2000.txt");
  if (!in) throw std::runtime_error("limit2000.txt not found");
  std::vector<std::vector<float>> file(kFileRows, std::vector<float>(kColumns));
  for (auto& row : file) {
    for (float& value : row) in >> value;
    row[1] = 1.0f - row[1];
  }
  std::vector<std::vector<float>> rows;
  for (int copy = 0; copy < copies; ++copy) {
    for (std::vector<float> row : file) {
      row[0] = static_cast<float>(row[0] * (1.0 + copy / 1000.0));
      rows.push_back(row);
    }
  }
  std::stable_sort(
      rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
  const auto count = rows.size();
  std::vector<float> X(count * kColumns);
  for (std::size_t i = 0; i < count; ++i) {
    for (int j = 0; j < kColumns; ++j) X[static_cast<std::size_t>(j) * count + i] = rows[i][j];
  }
  return X;
}

// state.range(0): copies of the file's rows (1: limit2000 itself, 4: 8000
// rows); state.range(1) = 0: the fit as the dialogue makes it, without the
// case statistics, which it does not keep; 1: with them, as a caller of
// PHGLM gets them.
void BM_FitLimit2000(benchmark::State& state) {
  const int copies = static_cast<int>(state.range(0));
  const int rows = copies * kFileRows;
  std::vector<float> X = loadFitMatrix(copies);
  pctdiff::FitOptions options;
  options.printLevel = 0;
  options.caseStatistics = state.range(1) == 1;
  pctdiff::CovariateFit fit;
  for (auto _ : state) {
    pctdiff::fitCovariates(rows, kColumns, X.data(), rows, kCovariates, options, fit);
    benchmark::DoNotOptimize(fit.coef.data());
    benchmark::ClobberMemory();
  }
  state.counters["loglik"] = fit.loglik;
  state.counters["per_row"] = benchmark::Counter(
      static_cast<double>(rows),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FitLimit2000)
    ->ArgNames({"copies", "caseStatistics"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({4, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
