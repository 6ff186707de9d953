// Cost of a plot of 15 queries (3 profiles x 5 levels) on the largest
// sample the program takes (limit2000: 2000 observations, 12 covariates),
// written as one PDF of 15 query pages and the 3 profiles' summary pages.
// The data are loaded, the model fitted and the queries answered once;
// the benchmarks measure the plot's own work: the page data (curves and
// sampled statistics) and the drawing of the file, apart and together.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/data_file.h"
#include "analysis/query.h"
#include "batch/plot_data.h"
#include "diagnostics/console.h"
#include "numeric/distributions.h"
#include "plot/plot_files.h"

namespace {

constexpr int kCovariates = 12;
constexpr float kLevels[] = {0.1f, 0.25f, 0.5f, 0.75f, 0.9f};

struct PlottedStudy {
  pctdiff::FittedStudy study;
  float crit95 = 0.0f;
  float crit90 = 0.0f;
  std::vector<std::vector<float>> profiles;
  std::vector<std::vector<pctdiff::QueryAnswer>> answers;  // per profile, per level
};

const PlottedStudy& plottedStudy() {
  static const PlottedStudy plotted = [] {
    PlottedStudy result;
    pctdiff::Study loaded;
    std::ostringstream report;  // the fit's report is not part of the measurement
    pctdiff::setConsoleOut(&report);
    pctdiff::loadStudy(
        std::string(PCTDIFF_REFERENCE_DIR) + "/limit2000.txt", 1000, 1000, kCovariates, loaded);
    pctdiff::fitStudy(loaded);
    pctdiff::setConsoleOut(nullptr);
    result.study = pctdiff::makeFittedStudy(loaded);
    result.crit95 = pctdiff::CHIIN(0.95f, 1.0f);
    result.crit90 = pctdiff::CHIIN(0.90f, 1.0f);
    // The covariate means, and two profiles that move the first and the
    // fourth covariate by one unit.
    std::vector<float> means(kCovariates, 0.0f);
    const int n = loaded.nobs1 + loaded.nobs2;
    for (int k = 0; k < kCovariates; ++k) {
      double sum = 0.0;
      for (int row = 0; row < n; ++row)
        sum += loaded.fit[static_cast<std::size_t>((k + 3) * n + row)];
      means[static_cast<std::size_t>(k)] = static_cast<float>(sum / n);
    }
    result.profiles = {means, means, means};
    result.profiles[1][0] += 1.0f;
    result.profiles[2][3] -= 1.0f;
    for (const std::vector<float>& z : result.profiles) {
      result.answers.emplace_back();
      for (const float p : kLevels) {
        result.answers.back().push_back(
            pctdiff::answerQuery(result.study, z.data(), p, result.crit95, result.crit90));
      }
    }
    return result;
  }();
  return plotted;
}

std::vector<pctdiff::plot::Page> pages(const PlottedStudy& plotted) {
  std::vector<pctdiff::plot::Page> queryPages;
  std::vector<pctdiff::plot::Page> summaries;
  const std::vector<float> levels(std::begin(kLevels), std::end(kLevels));
  for (std::size_t profile = 0; profile < plotted.profiles.size(); ++profile) {
    const pctdiff::PlotLabels labels{
        "group 1", "group 2", "time", "profile " + std::to_string(profile + 1)};
    for (std::size_t level = 0; level < levels.size(); ++level) {
      queryPages.emplace_back(pctdiff::queryPage(plotted.study,
                                                 plotted.profiles[profile].data(),
                                                 levels[level],
                                                 plotted.answers[profile][level],
                                                 plotted.crit95,
                                                 plotted.crit90,
                                                 labels));
    }
    if (auto summary = pctdiff::summaryPage(levels, plotted.answers[profile], labels)) {
      summaries.emplace_back(std::move(*summary));
    }
  }
  queryPages.insert(queryPages.end(), summaries.begin(), summaries.end());
  return queryPages;
}

std::string outputPath() {
  return (std::filesystem::temp_directory_path() /
          ("pctdiff_plot_bench_" + std::to_string(::getpid()) + ".pdf"))
      .string();
}

void BM_PlotPagesLimit2000(benchmark::State& state) {
  const PlottedStudy& plotted = plottedStudy();
  for (auto _ : state) benchmark::DoNotOptimize(pages(plotted));
  int answered = 0;
  for (const auto& profile : plotted.answers) {
    for (const pctdiff::QueryAnswer& answer : profile)
      answered += answer.outcome == pctdiff::QueryOutcome::kAnswered;
  }
  state.counters["answered"] = answered;
}
BENCHMARK(BM_PlotPagesLimit2000)->Unit(benchmark::kMillisecond);

void BM_PlotPdfDrawingLimit2000(benchmark::State& state) {
  const std::vector<pctdiff::plot::Page> drawn = pages(plottedStudy());
  const std::string path = outputPath();
  for (auto _ : state) benchmark::DoNotOptimize(pctdiff::plot::writePlots(drawn, path));
  state.counters["pages"] = static_cast<double>(drawn.size());
  std::filesystem::remove(path);
}
BENCHMARK(BM_PlotPdfDrawingLimit2000)->Unit(benchmark::kMillisecond);

void BM_PlotPdfLimit2000(benchmark::State& state) {
  const PlottedStudy& plotted = plottedStudy();
  const std::string path = outputPath();
  for (auto _ : state) benchmark::DoNotOptimize(pctdiff::plot::writePlots(pages(plotted), path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_PlotPdfLimit2000)->Unit(benchmark::kMillisecond);

}  // namespace
