// Cost of a plot of 15 queries (3 profiles x 5 levels) on the largest
// sample the program takes (limit2000: 2000 observations, 12 covariates),
// written as one PDF of 15 query pages and the 3 profiles' summary pages.
// The study is read as `pctdiff analyse` reads it, fitted and made an
// adjusted study by its run, and the queries answered by the adjusted
// engine once; the benchmarks measure the plot's own work: the page data
// (curves, bands, numbers at risk and the statistic's step function) and
// the drawing of the file, apart and together.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "batch/analysis_result.h"
#include "batch/plot_writer.h"
#include "batch/study_table.h"
#include "engine/adjusted_study.h"
#include "plot/plot_files.h"

namespace {

constexpr int kCovariates = 12;
constexpr double kLevels[] = {0.1, 0.25, 0.5, 0.75, 0.9};

// The run's result with every query answered by the adjusted engine.
const pctdiff::batch::AnalysisReport& plottedRun() {
  static const pctdiff::batch::AnalysisReport plotted = [] {
    using namespace pctdiff::batch;
    ColumnChoice columns;
    columns.header = false;
    columns.time = "1";
    columns.status = "2";
    columns.group = "3";
    for (int k = 1; k <= kCovariates; ++k) columns.covariates.push_back(std::to_string(k + 3));
    const std::string path = std::string(PCTDIFF_REFERENCE_DIR) + "/limit2000.txt";
    std::ifstream file(path, std::ios::binary);
    pctdiff::StudyTable table = readStudyTable(file, path, columns);
    // The covariate means, and two profiles that move the first and the
    // fourth covariate by one unit.
    pctdiff::AnalysisRequest request;
    std::vector<pctdiff::Profile>& profiles = request.profiles;
    profiles.assign(3, pctdiff::Profile{"mean", table.means});
    profiles[1].name = "x1+1";
    profiles[1].values[0] += 1.0;
    profiles[2].name = "x4-1";
    profiles[2].values[3] -= 1.0;
    request.levels.assign(std::begin(kLevels), std::end(kLevels));
    pctdiff::AnalysisResult result = pctdiff::runAnalysis(table, request);
    return reportOf(std::move(table), std::move(result));
  }();
  return plotted;
}

std::string outputPath() {
  return (std::filesystem::temp_directory_path() /
          ("pctdiff_plot_bench_" + std::to_string(::getpid()) + ".pdf"))
      .string();
}

void BM_PlotPagesLimit2000(benchmark::State& state) {
  const pctdiff::batch::AnalysisReport& run = plottedRun();
  for (auto _ : state) benchmark::DoNotOptimize(pctdiff::batch::analysisPlotPages(run, {}));
  int answered = 0;
  for (const pctdiff::QueryResult& query : run.queries)
    answered += query.outcome == pctdiff::QueryOutcome::kAnswered;
  state.counters["answered"] = answered;
}
BENCHMARK(BM_PlotPagesLimit2000)->Unit(benchmark::kMillisecond);

void BM_PlotPdfDrawingLimit2000(benchmark::State& state) {
  const std::vector<pctdiff::plot::Page> drawn =
      pctdiff::batch::analysisPlotPages(plottedRun(), {});
  const std::string path = outputPath();
  for (auto _ : state) benchmark::DoNotOptimize(pctdiff::plot::writePlots(drawn, path));
  state.counters["pages"] = static_cast<double>(drawn.size());
  std::filesystem::remove(path);
}
BENCHMARK(BM_PlotPdfDrawingLimit2000)->Unit(benchmark::kMillisecond);

void BM_PlotPdfLimit2000(benchmark::State& state) {
  const pctdiff::batch::AnalysisReport& run = plottedRun();
  const std::string path = outputPath();
  for (auto _ : state) {
    benchmark::DoNotOptimize(pctdiff::plot::writePlots(
        pctdiff::batch::analysisPlotPages(run, {}), path, pctdiff::batch::plotDocument(run)));
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_PlotPdfLimit2000)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The plot of a marginal profile on a large study: the page data of one
// query at p = 0.5 and one RMST page, the curves averaged over every row of
// the study, on the CSV file named by PCTDIFF_MARGINAL_STUDY (columns
// time,status,arm,x1,x2,x3, as bench/make_study writes them):
//   build/bench/make_study 1000000 > /tmp/million.csv
//   PCTDIFF_MARGINAL_STUDY=/tmp/million.csv build/bench/plot_bench
//     --benchmark_filter=Marginal   (one command line)
const pctdiff::batch::AnalysisReport* marginalRun() {
  static const std::unique_ptr<pctdiff::batch::AnalysisReport> run =
      []() -> std::unique_ptr<pctdiff::batch::AnalysisReport> {
    using namespace pctdiff::batch;
    const char* path = std::getenv("PCTDIFF_MARGINAL_STUDY");
    if (path == nullptr) return nullptr;
    ColumnChoice columns;
    columns.time = "time";
    columns.status = "status";
    columns.group = "arm";
    columns.covariates = {"x1", "x2", "x3"};
    std::ifstream file(path, std::ios::binary);
    pctdiff::StudyTable table = readStudyTable(file, path, columns);
    pctdiff::AnalysisRequest request;
    pctdiff::Profile marginal;
    marginal.name = "marginal";
    marginal.estimand = pctdiff::Estimand::kMarginal;
    request.profiles = {marginal};
    request.levels = {0.5};
    pctdiff::AnalysisResult result = pctdiff::runAnalysis(table, request);
    // The RMST page draws the profile's curves, which the plot computes
    // once for all its pages: its answer's values cost the plot nothing,
    // and the engine's restricted mean of a marginal profile is not timed
    // here.
    pctdiff::FixedTimeResult rmst;
    rmst.profile = marginal.name;
    rmst.estimand = pctdiff::Estimand::kMarginal;
    rmst.time = 100.0;
    result.rmst = {rmst};
    return std::make_unique<AnalysisReport>(reportOf(std::move(table), std::move(result)));
  }();
  return run.get();
}

void BM_MarginalPlotPages(benchmark::State& state) {
  const pctdiff::batch::AnalysisReport* run = marginalRun();
  if (run == nullptr) {
    state.SkipWithError("PCTDIFF_MARGINAL_STUDY names no study");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(pctdiff::batch::analysisPlotPages(*run, {}));
  state.counters["rows"] = run->table.rowsUsed;
}
BENCHMARK(BM_MarginalPlotPages)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
