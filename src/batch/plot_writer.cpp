#include "batch/plot_writer.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <span>

#include "batch/plot_data.h"
#include "plot/axis_ticks.h"
#include "plot/plot_files.h"
#include "text/message_text.h"

namespace pctdiff::batch {

namespace {

// What a marginal profile's curves average over, as the titles name it:
// the report's words (targetWords), or the rows of its target when the
// report has none.
std::string targetText(const AnalysisReport& result, std::size_t position) {
  if (position < result.targetWords.size() && !result.targetWords[position].empty()) {
    return result.targetWords[position];
  }
  const int n = result.targets.at(position).n;
  return "the " + std::to_string(n) + (n == 1 ? " row" : " rows") + " of its target";
}

// The words of the pages of the profile at `position` named `name`, and
// how they look.
PlotLabels profileLabels(const AnalysisReport& result,
                         const PlotChoices& choices,
                         int position,
                         const std::string& name,
                         Estimand estimand) {
  const StudyTable& table = result.table;
  const auto named = [&](const std::string& other, int at) {
    return other == name && at != position;
  };
  const bool repeated =
      std::any_of(result.queries.begin(),
                  result.queries.end(),
                  [&](const QueryResult& q) { return named(q.profile, q.profileIndex); }) ||
      std::any_of(result.rmst.begin(), result.rmst.end(), [&](const FixedTimeResult& r) {
        return named(r.profile, r.profileIndex);
      });
  PlotLabels labels{shownGroup(choices, table.groups[0].label),
                    shownGroup(choices, table.groups[1].label),
                    choices.timeLabel.value_or(table.timeName),
                    repeated ? name + " (profile " + std::to_string(position + 1) + ")" : name,
                    !table.covariateNames.empty()};
  const auto at = static_cast<std::size_t>(position);
  if (estimand == Estimand::kMarginal) labels.target = targetText(result, at);
  labels.nullDifference = result.nullDifference;
  labels.canvas = plot::pageCanvas(choices.format);
  labels.survivalAxis = choices.survivalAxis;
  labels.censorMarks = choices.censorMarks;
  labels.statisticPanel = choices.statisticPanel;
  return labels;
}

}  // namespace

std::string shownGroup(const PlotChoices& choices, const std::string& label) {
  for (const auto& [from, name] : choices.groupNames) {
    if (from == label) return name;
  }
  return text::quoted(label);
}

std::vector<plot::Page> analysisPlotPages(const AnalysisReport& result,
                                          const PlotChoices& choices) {
  const std::vector<QueryResult>& queries = result.queries;
  std::vector<plot::Page> pages;
  std::vector<plot::Page> summaries;
  // Each profile's curves, computed once for its query and RMST pages.
  std::map<int, ProfileCurves> curves;
  // A marginal profile's curves average over its target, a conditional
  // one's are at its covariates z.
  const auto curvesOf = [&](int position,
                            const PlotLabels& labels,
                            bool marginal,
                            const double* z) -> const ProfileCurves& {
    auto found = curves.find(position);
    if (found != curves.end()) return found->second;
    const auto at = static_cast<std::size_t>(position);
    return curves
        .emplace(position,
                 marginal
                     ? marginalCurves(result.adjusted,
                                      result.targets.at(at),
                                      result.form,
                                      labels,
                                      choices.bands,
                                      choices.threads)
                     : conditionalCurves(result.adjusted, z, result.form, labels, choices.bands))
        .first->second;
  };
  // The covariates of each conditional profile, from its queries.
  std::map<int, const double*> covariates;
  // The queries come profile by profile, so each run of one profile's
  // position gives the levels of its summary page.
  std::size_t first = 0;
  while (first < queries.size()) {
    const int position = queries[first].profileIndex;
    const QueryResult& query = queries[first];
    const bool marginal = query.estimand == Estimand::kMarginal;
    const PlotLabels labels =
        profileLabels(result, choices, position, query.profile, query.estimand);
    if (!marginal) covariates.emplace(position, query.covariates.data());
    const ProfileCurves& profile = curvesOf(position, labels, marginal, query.covariates.data());
    std::size_t next = first;
    for (; next < queries.size() && queries[next].profileIndex == position; ++next) {
      pages.emplace_back(queryPage(result.adjusted, result.form, queries[next], labels, profile));
    }
    const std::span<const QueryResult> profileQueries(queries.data() + first, next - first);
    if (std::optional<plot::SummaryPage> summary =
            summaryPage(profileQueries, labels, &result.adjusted)) {
      summaries.emplace_back(std::move(*summary));
    }
    first = next;
  }
  pages.insert(pages.end(), summaries.begin(), summaries.end());
  for (const FixedTimeResult& rmst : result.rmst) {
    const auto z = covariates.find(rmst.profileIndex);
    const bool marginal = rmst.estimand == Estimand::kMarginal;
    // A conditional profile's covariates come with its queries; every run
    // asks at least one level.
    if (!marginal && z == covariates.end()) continue;
    const PlotLabels labels =
        profileLabels(result, choices, rmst.profileIndex, rmst.profile, rmst.estimand);
    pages.emplace_back(
        rmstPage(rmst,
                 labels,
                 curvesOf(rmst.profileIndex, labels, marginal, marginal ? nullptr : z->second)));
  }
  return pages;
}

std::size_t mostPlotPages(std::size_t profiles, std::size_t levels, std::size_t horizons) {
  return profiles * levels + (levels >= kSummaryMinimumLevels ? profiles : 0) + profiles * horizons;
}

plot::PlotDocument plotDocument(const AnalysisReport& result) {
  const StudyTable& table = result.table;
  return {table.file + ": " + text::quoted(table.groups[0].label) + " \u2212 " +
              text::quoted(table.groups[1].label),
          std::string("pctdiff ") + PCTDIFF_VERSION};
}

}  // namespace pctdiff::batch
