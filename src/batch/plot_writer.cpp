/*
 * Builds the page list of a whole run by walking the queries once. Each query becomes a page at
 * once, while its level and answer are also gathered for the summary of its profile. Summaries are
 * held back in a list of their own so that they follow all the query pages.
 */
#include "batch/plot_writer.h"

#include <cstddef>
#include <optional>

#include "batch/plot_data.h"

namespace pctdiff::batch {

std::vector<plot::Page> analysisPlotPages(const AnalysisResult& result) {
  const StudyTable& table = result.table;
  std::vector<plot::Page> pages;
  std::vector<plot::Page> summaries;
  // The queries come profile by profile, so each run of one profile name
  // gives the levels of its summary page.
  std::size_t first = 0;
  while (first < result.queries.size()) {
    const std::string& profile = result.queries[first].profile;
    const PlotLabels labels{table.groups[0].label, table.groups[1].label, table.timeName, profile};
    std::vector<float> levels;
    std::vector<QueryAnswer> answers;
    std::size_t next = first;
    // The first query of a run always matches its own profile name, so next moves past first and
    // the outer loop ends.
    for (; next < result.queries.size() && result.queries[next].profile == profile; ++next) {
      const QueryResult& query = result.queries[next];
      const std::vector<float> z(query.covariates.begin(), query.covariates.end());
      pages.emplace_back(queryPage(result.fitted,
                                   z.data(),
                                   static_cast<float>(query.p),
                                   query.dialogueAnswer,
                                   static_cast<float>(result.crit95),
                                   static_cast<float>(result.crit90),
                                   labels));
      // Levels and answers grow together, as summaryPage pairs them by index.
      levels.push_back(static_cast<float>(query.p));
      answers.push_back(query.dialogueAnswer);
    }
    // A profile with too few differences yields no summary page and is passed over.
    if (std::optional<plot::SummaryPage> summary = summaryPage(levels, answers, labels)) {
      summaries.emplace_back(std::move(*summary));
    }
    first = next;
  }
  pages.insert(pages.end(), summaries.begin(), summaries.end());
  return pages;
}

}  // namespace pctdiff::batch
