// The bootstrap of the calibrated intervals (calibratedAnswers) with
// B = 1000 and one query (z at the covariates' means, p = 0.5) on two
// studies: limit2000 (2000 rows, 12 covariates) and study200 (200 rows,
// 3 covariates; bench/data/study200.txt, replicate 0 of the coverage
// scenario n100 written with nine significant digits), on 1 and 8
// threads. The same bootstrap by R's survival
// package is bench/bootstrap_peer.R; bench/bootstrap_side_by_side.sh runs
// both on study200.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/calibrated_intervals.h"

namespace {

constexpr int kReplicates = 1000;

// A study file: one row per line, time, status (1 = event), group (1 or
// 2), covariates.
struct StudyFile {
  std::vector<double> time;
  std::vector<int> event;
  std::vector<int> stratum;
  // Column-major, N rows by NEF columns: covariate k of row i is at k * N + i, so with N = 200,
  // covariate 2 of row 5 is element 405.
  std::vector<double> X;
  int N = 0;
  int NEF = 0;

  explicit StudyFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::vector<std::vector<double>> covariates;
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      double t = 0.0, status = 0.0, group = 0.0;
      // A line that does not begin with three numbers, such as a blank line or a header, adds no
      // row, so the four containers stay the same length.
      if (!(fields >> t >> status >> group)) continue;
      time.push_back(t);
      event.push_back(status == 1.0 ? 1 : 0);
      // Any group value other than 1 goes to stratum 2, just as any status other than 1 counts as
      // censored.
      stratum.push_back(group == 1.0 ? 1 : 2);
      std::vector<double> row;
      for (double x = 0.0; fields >> x;) row.push_back(x);
      covariates.push_back(row);
    }
    N = static_cast<int>(time.size());
    // The first row sets the covariate count. Each later row needs at least that many values,
    // because the copy below indexes every row up to NEF; extra values are ignored.
    NEF = N > 0 ? static_cast<int>(covariates[0].size()) : 0;
    X.resize(static_cast<std::size_t>(N) * static_cast<std::size_t>(NEF));
    for (int k = 0; k < NEF; ++k) {
      for (int i = 0; i < N; ++i) {
        X[static_cast<std::size_t>(k) * static_cast<std::size_t>(N) + static_cast<std::size_t>(i)] =
            covariates[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
      }
    }
  }

  // The view points into this object's vectors, so the StudyFile must outlive it and stay
  // unmodified. The last field, the leading dimension of X, is kept at 1 or more even for an empty
  // file.
  pctdiff::CoxData data() const {
    return {N, NEF, time.data(), event.data(), stratum.data(), X.data(), N > 0 ? N : 1};
  }
};

// Reading, fitting and building the study happen before the loop, so the time covers
// calibratedAnswers alone.
void BM_Calibrated(benchmark::State& state, const std::string& path) {
  const StudyFile file(path);
  const pctdiff::CoxOptions options;
  const pctdiff::CoxFit fit = pctdiff::fitCox(file.data(), options);
  const pctdiff::AdjustedStudy study = pctdiff::makeAdjustedStudy(file.data(), fit);
  const std::vector<pctdiff::CalibrationQuery> queries = {{fit.means, 0.5}};
  pctdiff::BootstrapOptions bootstrap;
  bootstrap.replicates = kReplicates;
  bootstrap.threads = static_cast<int>(state.range(0));
  std::vector<pctdiff::CalibratedAnswer> answers;
  for (auto _ : state) {
    answers = pctdiff::calibratedAnswers(file.data(),
                                         options,
                                         study,
                                         queries,
                                         pctdiff::CurveForm::kExponential,
                                         {"1", "2"},
                                         bootstrap);
    benchmark::DoNotOptimize(answers.data());
  }
  state.counters["kept"] = answers.at(0).kept;
  state.counters["crit95"] = answers.at(0).crit95;
  // Bootstrap replicates over all iterations, divided by elapsed time: 5 iterations in 10 s give 5
  // * 1000 / 10 = 500 per second.
  state.counters["replicates_per_s"] =
      benchmark::Counter(static_cast<double>(kReplicates) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

// The argument reaches the bootstrap as its thread count; the benchmark itself runs on one thread.
// Wall-clock time is used because CPU time of the main thread would miss work done on other
// threads.
BENCHMARK_CAPTURE(BM_Calibrated, limit2000, std::string(PCTDIFF_REFERENCE_DIR) + "/limit2000.txt")
    ->Arg(1)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Calibrated, study200, std::string(PCTDIFF_BENCH_DATA_DIR) + "/study200.txt")
    ->Arg(1)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
