// The double-precision stratified fit (fitCox) with its default options:
// the largest reference data set (2000 rows, 12 covariates, two strata),
// the same data four times over with the copies' times shifted (8000 rows),
// and a simulated study of a million rows with 3 covariates.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/cox_model.h"

namespace {

struct Study {
  int N = 0;
  int NEF = 0;
  std::vector<double> time;
  std::vector<int> event;
  std::vector<int> stratum;
  std::vector<double> X;  // N by NEF, column-major

  pctdiff::CoxData data() const {
    return pctdiff::CoxData{N, NEF, time.data(), event.data(), stratum.data(), X.data(), N};
  }
};

// limit2000.txt (time, status, group, x1..x12), `copies` times over; copy c
// has its times increased by c / 1000, as
//   do.call(rbind, lapply(0:3, function(c) transform(d, time = time + c / 1000)))
// builds it in R.
Study loadLimit2000(int copies) {
  constexpr int kRows = 2000;
  constexpr int kCovariates = 12;
  std::ifstream in(std::string(PCTDIFF_REFERENCE_DIR) + "/limit2000.txt");
  if (!in) throw std::runtime_error("limit2000.txt not found");
  std::vector<std::vector<double>> rows(kRows, std::vector<double>(kCovariates + 3));
  for (auto& row : rows) {
    for (double& value : row) in >> value;
  }
  Study study;
  study.N = kRows * copies;
  study.NEF = kCovariates;
  study.X.resize(static_cast<std::size_t>(study.N) * kCovariates);
  for (int c = 0; c < copies; ++c) {
    for (int i = 0; i < kRows; ++i) {
      const int r = c * kRows + i;
      study.time.push_back(rows[i][0] + c / 1000.0);
      study.event.push_back(static_cast<int>(rows[i][1]));
      study.stratum.push_back(static_cast<int>(rows[i][2]));
      for (int k = 0; k < kCovariates; ++k) {
        study.X[static_cast<std::size_t>(k) * study.N + r] = rows[i][3 + k];
      }
    }
  }
  return study;
}

// A million rows in two strata, 3 standard normal covariates with log
// hazard ratios 0.5, -0.3 and 0.1, exponential times, about 30 % censored.
Study simulate(int N) {
  std::mt19937 engine(20261222);
  const auto uniform = [&engine] { return (static_cast<double>(engine()) + 0.5) / 4294967296.0; };
  const double beta[3] = {0.5, -0.3, 0.1};
  Study study;
  study.N = N;
  study.NEF = 3;
  study.X.resize(static_cast<std::size_t>(N) * 3);
  for (int i = 0; i < N; ++i) {
    double eta = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double normal =
          std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
      study.X[static_cast<std::size_t>(k) * N + i] = normal;
      eta += beta[k] * normal;
    }
    const int stratum = i % 2 + 1;
    const double eventTime = -std::log(uniform()) / (stratum * std::exp(eta));
    const double censorTime = -std::log(uniform()) / (stratum * 0.43);
    study.time.push_back(std::fmin(eventTime, censorTime));
    study.event.push_back(eventTime <= censorTime ? 1 : 0);
    study.stratum.push_back(stratum);
  }
  return study;
}

void runFit(benchmark::State& state, const Study& study) {
  const pctdiff::CoxData data = study.data();
  pctdiff::CoxFit fit;
  for (auto _ : state) {
    fit = pctdiff::fitCox(data, pctdiff::CoxOptions{});
    benchmark::DoNotOptimize(fit.beta.data());
    benchmark::ClobberMemory();
  }
  state.counters["loglik"] = fit.loglik;
  state.counters["iterations"] = fit.iterations;
  state.counters["ns_per_row"] = benchmark::Counter(
      static_cast<double>(study.N) * 1.0e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CoxFitLimit2000(benchmark::State& state) {
  runFit(state, loadLimit2000(1));
}
BENCHMARK(BM_CoxFitLimit2000)->Unit(benchmark::kMillisecond);

void BM_CoxFitLimit2000FourTimes(benchmark::State& state) {
  runFit(state, loadLimit2000(4));
}
BENCHMARK(BM_CoxFitLimit2000FourTimes)->Unit(benchmark::kMillisecond);

void BM_CoxFitMillionRows(benchmark::State& state) {
  runFit(state, simulate(1000000));
}
BENCHMARK(BM_CoxFitMillionRows)->Unit(benchmark::kMillisecond);

}  // namespace
