// The whole proportional hazards fit of the largest reference data set
// (2000 rows, 12 covariates, two strata) with the driver's options and no
// printed report.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "phfit/covariate_fit.h"

namespace {

constexpr int kRows = 2000;
constexpr int kCovariates = 12;
constexpr int kColumns = kCovariates + 3;

// The fit matrix as the driver builds it: status s becomes 1 - s, rows are
// sorted by time with a stable sort, stored column by column.
std::vector<float> loadFitMatrix() {
  std::ifstream in(std::string(PCTDIFF_REFERENCE_DIR) + "/limit2000.txt");
  if (!in) throw std::runtime_error("limit2000.txt not found");
  std::vector<std::vector<float>> rows(kRows, std::vector<float>(kColumns));
  for (auto& row : rows) {
    for (float& value : row) in >> value;
    row[1] = 1.0f - row[1];
  }
  std::stable_sort(
      rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
  std::vector<float> X(static_cast<std::size_t>(kRows) * kColumns);
  for (int i = 0; i < kRows; ++i) {
    for (int j = 0; j < kColumns; ++j) X[static_cast<std::size_t>(j) * kRows + i] = rows[i][j];
  }
  return X;
}

void BM_FitLimit2000(benchmark::State& state) {
  std::vector<float> X = loadFitMatrix();
  pctdiff::FitOptions options;
  options.IPRINT = 0;
  pctdiff::CovariateFit fit;
  for (auto _ : state) {
    pctdiff::fitCovariates(kRows, kColumns, X.data(), kRows, kCovariates, options, fit);
    benchmark::DoNotOptimize(fit.COEF.data());
    benchmark::ClobberMemory();
  }
  state.counters["loglik"] = fit.LOGLIK;
}
BENCHMARK(BM_FitLimit2000)->Unit(benchmark::kMillisecond);

}  // namespace
