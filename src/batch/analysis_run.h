#pragma once

#include <string>
#include <vector>

#include "analysis/adjusted_study.h"
#include "batch/analysis_result.h"
#include "batch/dialogue_run.h"
#include "batch/profiles.h"

namespace pctdiff::batch {

// How a run answers.
struct RunOptions {
  Engine engine = Engine::kAdjusted;
  CurveForm form = CurveForm::kExponential;
};

// The fit found nothing to fit (no usable row or no event); `reason` says
// why in one line.
struct FitImpossible {
  std::string reason;
};

// Fits the study of `table` once and answers every profile at every level,
// profiles outermost, with the engine `options` names. The default engine
// fits in double precision, centres the curves at the covariate means and
// finds the limits exactly; its warnings come back in result.warnings and
// `messages` stays empty. Throws FitImpossible when there is nothing to
// fit. With Engine::kDialogue it is runDialogueEngine (and throws as that
// does). std::bad_alloc passes.
AnalysisResult runAnalysis(StudyTable table,
                           const std::vector<Profile>& profiles,
                           const std::vector<double>& levels,
                           const RunOptions& options,
                           std::string& messages);

// The text of a fit warning, naming the covariate by `names` (1-based
// covariate k is names[k - 1]) and the iteration count where it matters;
// `additionalStrata` says whether the fit formed strata of its own.
std::string warningText(const CoxWarning& warning,
                        const std::vector<std::string>& names,
                        int iterations,
                        bool additionalStrata);

}  // namespace pctdiff::batch
