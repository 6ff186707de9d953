#pragma once

#include <string>
#include <vector>

#include "batch/analysis_result.h"
#include "batch/profiles.h"

namespace pctdiff::batch {

// The error stack stopped the fit. `messages` holds everything it printed.
struct FitStopped {
  std::string messages;
};

// `pctdiff analyse --as-dialogue`: fits the study of `table` with the
// dialogue's single-precision fit (no fit report) and answers every profile
// at every level with the dialogue's query, profiles outermost, so that
// every number is the one the dialogue gives. The data, the covariates and
// the levels are taken in single precision; the dialogue's limits apply
// (kMaxObservations rows, kMaxColumns - 3 covariates). What the error stack
// prints during the fit is captured into `messages` instead of the
// console; the messages it prints also come to result.warningTexts, one line
// each, as data from the error stack (PrintedErrorWatch). Throws FitStopped when
// the error stack stops the run, InputProblem or UsageProblem for data or
// levels the engine cannot take; std::bad_alloc passes.
AnalysisReport runDialogueEngine(StudyTable table,
                                 const std::vector<Profile>& profiles,
                                 const std::vector<double>& levels,
                                 std::string& messages);

}  // namespace pctdiff::batch
