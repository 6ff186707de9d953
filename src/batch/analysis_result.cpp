#include "batch/analysis_result.h"

#include <utility>

#include "batch/run_messages.h"

namespace pctdiff::batch {

AnalysisReport reportOf(StudyTable table, AnalysisResult result) {
  AnalysisReport report;
  static_cast<AnalysisResult&>(report) = std::move(result);
  report.warningTexts = table.warnings;
  for (std::string& text : runWarningTexts(report, table)) {
    report.warningTexts.push_back(std::move(text));
  }
  report.table = std::move(table);
  return report;
}

const char* statusWord(const QueryResult& query) {
  if (query.bootstrapFailed) return "bootstrap_failed";
  switch (query.outcome) {
    case QueryOutcome::kRefusedGroup1:
      return "not_reached_group1";
    case QueryOutcome::kRefusedGroup2:
      return "not_reached_group2";
    case QueryOutcome::kGridTooLarge:
      return "grid_too_large";
    case QueryOutcome::kNoDifference:
    case QueryOutcome::kAnswered:
      return query.ci95 || query.ci90 ? "ok" : "no_interval";
  }
  return "ok";
}

}  // namespace pctdiff::batch
