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

// How a run answers: which engine.
struct RunOptions {
  Engine engine = Engine::kAdjusted;
};

// Fits the study of `table` once (no fit report) and answers every profile
// at every level with the engine's const query, profiles outermost. What
// the error stack prints during the fit is captured into `messages` instead
// of the console; its messages also become result.warnings. Throws
// FitStopped when the error stack stops the run, InputProblem or
// UsageProblem for data or levels the engine cannot take; std::bad_alloc
// passes.

AnalysisResult runAnalysis(StudyTable table,
                           const std::vector<Profile>& profiles,
                           const std::vector<double>& levels,
                           const RunOptions& options,
                           std::string& messages);

// The messages in text the error stack printed: each starts with " *** "
// and continues on lines " ***          "; the traceback lines are left
// out. Each message comes back as one line.
std::vector<std::string> printedMessages(const std::string& printed);

}  // namespace pctdiff::batch
