/*
 * Joins a study's table with its computed result into one report, and words parts of that result
 * for output: who a marginal curve averages over, why a query has no estimate, and a one-word
 * status for each query. The wording functions only read their arguments, so they can be called in
 * any order.
 */
#include "batch/analysis_result.h"

#include <utility>

#include "batch/batch_error.h"
#include "batch/number_text.h"
#include "batch/run_messages.h"

namespace pctdiff::batch {

AnalysisReport reportOf(StudyTable table, AnalysisResult result) {
  AnalysisReport report;
  // The cast assigns just the base part of the report, leaving its own members to be filled below.
  static_cast<AnalysisResult&>(report) = std::move(result);
  report.warningTexts = table.warnings;
  for (std::string& text : runWarningTexts(report, table)) {
    report.warningTexts.push_back(std::move(text));
  }
  // Moved last, since the warnings above are still read from the table.
  report.table = std::move(table);
  return report;
}

std::vector<std::string> targetTexts(const AnalysisResult& result,
                                     const std::vector<Profile>& profiles,
                                     const std::string& targetName) {
  std::vector<std::string> texts;
  for (std::size_t position = 0; position < profiles.size(); ++position) {
    const Profile& profile = profiles[position];
    if (profile.estimand != Estimand::kMarginal) {
      // An empty text keeps the result index for index with the profiles.
      texts.emplace_back();
      continue;
    }
    // A profile without a target entry counts as 0 rows. For the study, 1 gives "the 1 row of the
    // study" and 12 gives "all 12 rows of the study".
    const int n = position < result.targets.size() ? result.targets[position].n : 0;
    const std::string rows = std::to_string(n) + (n == 1 ? " row" : " rows");
    switch (profile.target.kind) {
      case TargetKind::kStudy:
        texts.push_back((n == 1 ? "the " : "all ") + rows + " of the study");
        break;
      case TargetKind::kGroup:
        texts.push_back("the " + rows + " of group " + quoted(profile.target.group));
        break;
      case TargetKind::kRows:
        texts.push_back("the " + rows + " of " + targetName);
        break;
    }
  }
  return texts;
}

std::string refusalText(const StudyTable& table, const QueryResult& query) {
  const std::string level = readableText(query.survivalLevel);
  const std::string label1 = quoted(table.groups[0].label) + " (group 1)";
  const std::string label2 = quoted(table.groups[1].label) + " (group 2)";
  if (query.outcome == QueryOutcome::kRefusedBoth) {
    return "not estimable: the curves of " + label1 + " and " + label2 + " do not fall to " +
           level + " within their event times";
  }
  // Every outcome but a refusal of group 1 is worded as group 2's here, so call this for refused
  // queries only.
  return "not estimable: the curve of " +
         (query.outcome == QueryOutcome::kRefusedGroup1 ? label1 : label2) + " does not fall to " +
         level + " within its event times";
}

bool manyReplicatesLeftOut(const QueryResult& query) {
  return query.bootstrap && query.bootstrap->manyLeftOut();
}

const char* statusWord(const QueryResult& query) {
  // The bootstrap's failures are tested first and so take precedence over whatever outcome the
  // query has.
  if (query.bootstrapFailed) return "bootstrap_failed";
  if (query.infiniteCritical95) return "infinite_critical_value";
  switch (query.outcome) {
    case QueryOutcome::kRefusedGroup1:
      return "not_reached_group1";
    case QueryOutcome::kRefusedGroup2:
      return "not_reached_group2";
    case QueryOutcome::kRefusedBoth:
      return "not_reached_both";
    case QueryOutcome::kGridTooLarge:
      return "grid_too_large";
    case QueryOutcome::kNoDifference:
    case QueryOutcome::kAnswered:
      // One interval of the two is enough to pass; left-out replicates matter only then.
      if (!query.ci95 && !query.ci90) return "no_interval";
      return manyReplicatesLeftOut(query) ? "many_replicates_left_out" : "ok";
  }
  return "ok";
}

}  // namespace pctdiff::batch
