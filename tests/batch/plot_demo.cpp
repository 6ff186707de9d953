// Draws the veteran example's pages at the covariate means, one query page
// per level given (default 0.25, 0.5, 0.75) and the summary page when there
// are three levels or more, into the plot file named first:
//
//   plot_demo OUT.(png|svg|pdf) [P...]

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "batch/plot_data.h"
#include "batch/reference_study.h"
#include "numeric/distributions.h"
#include "plot/plot_files.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: plot_demo OUT.(png|svg|pdf) [P...]\n";
    return 1;
  }
  std::vector<float> levels;
  for (int i = 2; i < argc; ++i) levels.push_back(std::strtof(argv[i], nullptr));
  if (levels.empty()) levels = {0.25f, 0.5f, 0.75f};

  const pctdiff::testing::ReferenceStudy study = pctdiff::testing::veteranStudy();
  const float crit95 = pctdiff::CHIIN(0.95f, 1.0f);
  const float crit90 = pctdiff::CHIIN(0.90f, 1.0f);
  const pctdiff::PlotLabels labels{"standard", "test", "time", "mean"};
  std::vector<pctdiff::plot::Page> pages;
  std::vector<pctdiff::QueryAnswer> answers;
  for (const float p : levels) {
    answers.push_back(pctdiff::answerQuery(study.fitted, study.means.data(), p, crit95, crit90));
    pages.emplace_back(pctdiff::queryPage(
        study.fitted, study.means.data(), p, answers.back(), crit95, crit90, labels));
  }
  if (auto summary = pctdiff::summaryPage(levels, answers, labels)) pages.emplace_back(*summary);
  try {
    for (const std::string& file : pctdiff::plot::writePlots(pages, argv[1]))
      std::cout << file << "\n";
  } catch (const pctdiff::plot::PlotError& error) {
    std::cerr << "plot_demo: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
