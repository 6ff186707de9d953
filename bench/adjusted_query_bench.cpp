// Cost of the double-precision engine on a large study: 1,000,000 rows in
// two groups of 500,000, three covariates, 2 % censored, so about 490,000
// distinct event times per group. The fit is given (the generating
// coefficients, a covariance of the size a fit of this study has, the plain
// means as the centre); the study is built once and each iteration answers
// the same query afresh. The counters say how many steps of each group lie
// within the larger critical value of the level (the steps that are paired)
// and what the answer was.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/adjusted_curve.h"
#include "engine/adjusted_study.h"
#include "engine/cox_model.h"
#include "engine/exact_intervals.h"

namespace {

constexpr int kRows = 1'000'000;
constexpr int kCovariates = 3;
constexpr double kCrit95 = 3.841458820694124;
constexpr double kCrit90 = 2.705543454095404;

struct LargeStudy {
  std::vector<double> time;
  std::vector<int> event;
  std::vector<int> stratum;
  std::vector<double> X;
  pctdiff::CoxFit fit;
  pctdiff::AdjustedStudy study;

  pctdiff::CoxData data() const {
    pctdiff::CoxData view;
    view.N = kRows;
    view.NEF = kCovariates;
    view.time = time.data();
    view.event = event.data();
    view.stratum = stratum.data();
    view.X = X.data();
    view.LDX = kRows;
    return view;
  }
};

// Exponential times with rate exp(beta'x) (group 2's baseline 1.3 times
// group 1's), x standard normal.
const LargeStudy& largeStudy() {
  static const LargeStudy large = [] {
    LargeStudy s;
    const double beta[kCovariates] = {0.5, -0.3, 0.2};
    std::mt19937_64 random(20261224);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    s.X.resize(static_cast<std::size_t>(kRows) * kCovariates);
    for (int r = 0; r < kRows; ++r) {
      const int group = r < kRows / 2 ? 1 : 2;
      double eta = 0.0;
      for (int k = 0; k < kCovariates; ++k) {
        const double x = normal(random);
        s.X[static_cast<std::size_t>(k) * kRows + static_cast<std::size_t>(r)] = x;
        eta += beta[k] * x;
      }
      const double rate = std::exp(eta) * (group == 2 ? 1.3 : 1.0);
      s.time.push_back(-std::log(1.0 - unit(random)) / rate);
      s.event.push_back(unit(random) < 0.02 ? 0 : 1);
      s.stratum.push_back(group);
    }
    s.fit.NEF = kCovariates;
    s.fit.converged = true;
    s.fit.beta.assign(beta, beta + kCovariates);
    // About the inverse information of this many rows.
    s.fit.cov.assign(kCovariates * kCovariates, 0.0);
    for (int k = 0; k < kCovariates; ++k)
      s.fit.cov[static_cast<std::size_t>(k) * (kCovariates + 1)] = 1.2e-6;
    s.fit.cov[1] = s.fit.cov[3] = 1.0e-7;
    for (int k = 0; k < kCovariates; ++k) {
      double sum = 0.0;
      for (int r = 0; r < kRows; ++r)
        sum += s.X[static_cast<std::size_t>(k) * kRows + static_cast<std::size_t>(r)];
      s.fit.means.push_back(sum / kRows);
    }
    s.study = pctdiff::makeAdjustedStudy(s.data(), s.fit);
    return s;
  }();
  return large;
}

// A covariate vector at the means and one a standard deviation away.
std::vector<double> queryVector(int which) {
  std::vector<double> z = largeStudy().fit.means;
  if (which == 1) {
    for (double& value : z) value += 1.0;
  }
  return z;
}

void BM_AdjustedQuery1e6(benchmark::State& state) {
  const pctdiff::AdjustedStudy& study = largeStudy().study;
  const double p = static_cast<double>(state.range(0)) / 100.0;
  const std::vector<double> z = queryVector(static_cast<int>(state.range(1)));
  pctdiff::AdjustedAnswer answer;
  for (auto _ : state) {
    answer = pctdiff::answerAdjusted(
        study, z.data(), p, pctdiff::CurveForm::kExponential, kCrit95, kCrit90);
    benchmark::DoNotOptimize(answer);
  }
  const pctdiff::QueryCurves curves =
      pctdiff::queryCurves(study, z.data(), pctdiff::CurveForm::kExponential);
  const pctdiff::PairStatistics statistic(study, curves, p);
  state.counters["KE1"] = study.group(1).KE;
  state.counters["KE2"] = study.group(2).KE;
  state.counters["paired1"] = static_cast<double>(statistic.steps(1, kCrit95).size());
  state.counters["paired2"] = static_cast<double>(statistic.steps(2, kCrit95).size());
  state.counters["difference"] = answer.difference;
  state.counters["lower95"] = answer.ci95.lower;
  state.counters["upper95"] = answer.ci95.upper;
  state.counters["inside95"] = answer.inside95 ? 1 : 0;
}
BENCHMARK(BM_AdjustedQuery1e6)
    ->Args({50, 0})
    ->Args({25, 0})
    ->Args({10, 0})
    ->Args({90, 0})
    ->Args({50, 1})
    ->Unit(benchmark::kMillisecond);

// The bootstrap's call: the smallest statistic at one difference.
void BM_SmallestStatisticAt1e6(benchmark::State& state) {
  const pctdiff::AdjustedStudy& study = largeStudy().study;
  const std::vector<double> z = queryVector(0);
  const pctdiff::AdjustedAnswer answer = pctdiff::answerAdjusted(
      study, z.data(), 0.5, pctdiff::CurveForm::kExponential, kCrit95, kCrit90);
  for (auto _ : state) {
    const double value = pctdiff::smallestStatisticAt(
        study, z.data(), 0.5, pctdiff::CurveForm::kExponential, answer.difference);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_SmallestStatisticAt1e6)->Unit(benchmark::kMillisecond);

// The step function for a drawing, pairs up to 1, 2 or 4 times the
// critical value.
void BM_SmallestStatistics1e6(benchmark::State& state) {
  const pctdiff::AdjustedStudy& study = largeStudy().study;
  const std::vector<double> z = queryVector(0);
  const double ceiling = static_cast<double>(state.range(0)) * kCrit95;
  std::size_t pieces = 0;
  for (auto _ : state) {
    const pctdiff::StatisticSteps steps = pctdiff::smallestStatistics(
        study, z.data(), 0.5, pctdiff::CurveForm::kExponential, ceiling);
    pieces = steps.start.size();
    benchmark::DoNotOptimize(steps);
  }
  state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(BM_SmallestStatistics1e6)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// Building the study once: sorting, the risk-set walk and the summaries.
void BM_MakeAdjustedStudy1e6(benchmark::State& state) {
  const LargeStudy& large = largeStudy();
  const pctdiff::CoxData data = large.data();
  for (auto _ : state) {
    const pctdiff::AdjustedStudy study = pctdiff::makeAdjustedStudy(data, large.fit);
    benchmark::DoNotOptimize(study);
  }
}
BENCHMARK(BM_MakeAdjustedStudy1e6)->Unit(benchmark::kMillisecond);

}  // namespace
