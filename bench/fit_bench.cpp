// The whole proportional hazards fit of the largest reference data set
// (2000 rows, 12 covariates, two strata) with the driver's options and no
// printed report.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "phfit/fit_entry.h"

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
  std::vector<int> nvef(kCovariates, 1);
  std::vector<int> indef(kCovariates);
  std::iota(indef.begin(), indef.end(), 4);
  int scratchInt = 0;
  std::vector<float> clval(10);
  int ncoef = 0;
  std::vector<float> coef(kCovariates * 4);
  float loglik = 0.0f;
  std::vector<float> cov(kCovariates * kCovariates);
  std::vector<float> xbar(kCovariates);
  std::vector<float> kase(kRows * 5);
  std::vector<float> step(kCovariates);
  std::vector<int> istrnum(kRows);
  int nmissrow = 0;
  for (auto _ : state) {
    pctdiff::PHGLM(kRows,
                   kColumns,
                   X.data(),
                   kRows,
                   1,
                   0,
                   0,
                   2,
                   3,
                   30,
                   1.0e-6f,
                   10000.0f,
                   0,
                   &scratchInt,
                   kCovariates,
                   nvef.data(),
                   indef.data(),
                   0,
                   0,
                   0,
                   10,
                   &scratchInt,
                   clval.data(),
                   ncoef,
                   coef.data(),
                   kCovariates,
                   loglik,
                   cov.data(),
                   kCovariates,
                   xbar.data(),
                   kase.data(),
                   kRows,
                   step.data(),
                   istrnum.data(),
                   nmissrow);
    benchmark::DoNotOptimize(loglik);
    benchmark::ClobberMemory();
  }
  state.counters["loglik"] = loglik;
}
BENCHMARK(BM_FitLimit2000)->Unit(benchmark::kMillisecond);

}  // namespace
