#pragma once

#include <string>
#include <vector>

#include "batch/study_table.h"
#include "engine/analysis.h"

namespace pctdiff::batch {

// Which engine answered a run: the double-precision engine with curves at
// centred covariates and exact, symmetric limits (the default), or the
// dialogue's single-precision engine (--as-dialogue), whose numbers are
// single-precision values and are written as such.
enum class Engine { kAdjusted, kDialogue };

// Everything a run of `pctdiff analyse` has to write, before any writer
// runs: the engine's result (runAnalysis's, or the dialogue's in its
// terms), the study it was computed on (the data summary for every writer,
// the matrix for those that draw the data), which engine answered, the
// warnings worded (the reading's, then the run's), and the plot files
// written for this run in page order (none without --plot), which the JSON
// lists. The writers print what it holds and decide nothing.
struct AnalysisReport : AnalysisResult {
  StudyTable table;
  Engine engine = Engine::kAdjusted;
  std::vector<std::string> warningTexts;
  std::vector<std::string> plots;
  // What each profile's curves average over, by its position among those
  // asked, in words (targetTexts); empty for a conditional profile.
  std::vector<std::string> targetWords;
  // Whether the text report holds the answers at fixed times and at
  // horizons: not when they go to a CSV file of their own.
  bool survivalInText = true;
  bool rmstInText = true;

  // Whether the numbers are single-precision values (the dialogue's engine),
  // to be written as the shortest text that reads back as the same float.
  bool singlePrecision() const { return engine == Engine::kDialogue; }
};

// The report of the default engine's `result` on `table`: the warnings of
// the reading and the run worded (runWarningTexts).
AnalysisReport reportOf(StudyTable table, AnalysisResult result);

// What the marginal profiles of `profiles` average over, in the report's
// words, one text per profile (empty for a conditional one): "all N rows
// of the study", "the N rows of group \"LABEL\"", or "the N rows of
// NAME" for rows given (`targetName`, the --target file), N the rows of
// the profile's target in `result`.
std::vector<std::string> targetTexts(const AnalysisResult& result,
                                     const std::vector<Profile>& profiles,
                                     const std::string& targetName);

// The status word of a query in CSV and JSON: not_reached_group1,
// not_reached_group2 or not_reached_both for a refused query (the group
// whose curve does not reach the level, or both), grid_too_large, no_interval when
// the times exist but neither level accepts an interval, bootstrap_failed
// when a calibrated query kept too few replicates, infinite_critical_value
// when a critical value of a limit of its 95% interval is infinite (that
// interval is withheld), and ok when an interval
// exists at either level, many_replicates_left_out instead of ok for a
// calibrated query whose bootstrap left out more than kLeftOutWarningShare
// of its replicates (manyReplicatesLeftOut). A level that accepts a single
// difference only has no interval.
const char* statusWord(const QueryResult& query);

// A calibrated query whose bootstrap left out more than
// kLeftOutWarningShare of its replicates, whose calibration therefore rests
// on the resamples that reach the level and fit.
bool manyReplicatesLeftOut(const QueryResult& query);

// Why a refused query of the default engine has no difference, naming the
// groups by their labels and numbers: "not estimable: the curve of \"A\"
// (group 1) does not fall to 0.5 within its event times", or "the curves
// of \"A\" (group 1) and \"B\" (group 2) do not fall ... within their
// event times" when neither does.
std::string refusalText(const StudyTable& table, const QueryResult& query);

}  // namespace pctdiff::batch
