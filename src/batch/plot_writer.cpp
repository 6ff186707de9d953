#include "batch/plot_writer.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>

#include "batch/plot_data.h"
#include "plot/axis_ticks.h"
#include "plot/plot_files.h"
#include "text/message_text.h"

namespace pctdiff::batch {

std::vector<plot::Page> analysisPlotPages(const AnalysisReport& result,
                                          const PlotChoices& choices) {
  const StudyTable& table = result.table;
  const std::vector<QueryResult>& queries = result.queries;
  std::vector<plot::Page> pages;
  std::vector<plot::Page> summaries;
  // The queries come profile by profile, so each run of one profile's
  // position gives the levels of its summary page.
  std::size_t first = 0;
  while (first < queries.size()) {
    const int position = queries[first].profileIndex;
    const std::string& name = queries[first].profile;
    const bool repeated = std::any_of(queries.begin(), queries.end(), [&](const QueryResult& q) {
      return q.profile == name && q.profileIndex != position;
    });
    const PlotLabels labels{
        table.groups[0].label,
        table.groups[1].label,
        table.timeName,
        repeated ? name + " (profile " + std::to_string(position + 1) + ")" : name,
        !table.covariateNames.empty(),
        result.nullDifference};
    std::size_t next = first;
    for (; next < queries.size() && queries[next].profileIndex == position; ++next) {
      pages.emplace_back(
          queryPage(result.adjusted, result.form, queries[next], labels, choices.bands));
    }
    const std::span<const QueryResult> profileQueries(queries.data() + first, next - first);
    if (std::optional<plot::SummaryPage> summary = summaryPage(profileQueries, labels)) {
      summaries.emplace_back(std::move(*summary));
    }
    first = next;
  }
  pages.insert(pages.end(), summaries.begin(), summaries.end());
  return pages;
}

std::size_t mostPlotPages(std::size_t profiles, std::size_t levels) {
  return profiles * levels + (levels >= kSummaryMinimumLevels ? profiles : 0);
}

plot::PlotDocument plotDocument(const AnalysisReport& result) {
  const StudyTable& table = result.table;
  return {table.file + ": " + text::quoted(table.groups[0].label) + " \u2212 " +
              text::quoted(table.groups[1].label),
          std::string("pctdiff ") + PCTDIFF_VERSION};
}

}  // namespace pctdiff::batch
