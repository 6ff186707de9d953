#pragma once

#include <string>
#include <vector>

#include "analysis/adjusted_study.h"
#include "analysis/calibrated_intervals.h"
#include "batch/analysis_result.h"
#include "batch/profiles.h"

namespace pctdiff::batch {

// How a run answers: the curve form, and the interval method with its
// bootstrap (replicates, seed, threads) for calibrated intervals.
struct RunOptions {
  CurveForm form = CurveForm::kExponential;
  IntervalMethod interval = IntervalMethod::kTest;
  BootstrapOptions bootstrap;
};

// The bounds of the bootstrap's settings that the front ends accept: from
// kMinimumReplicatesKept to kMaxBootstrapReplicates replicates, 1 to
// kMaxThreads threads (or 0, one per processor).
inline constexpr int kMaxBootstrapReplicates = 1000000;
inline constexpr int kMaxThreads = 1024;

// The fit found nothing to fit (no usable row or no event); `reason` says
// why in one line.
struct FitImpossible {
  std::string reason;
};

// Fits the study of `table` once and answers every profile at every level,
// profiles outermost, with the double-precision engine: the fit of
// fitCox, curves at the covariate means in the form `options` names,
// limits found exactly. The fit's warnings come back in result.warnings
// (as text) and it prints nothing; queries are answered on one thread per
// processor. Throws FitImpossible when there is nothing to fit;
// std::bad_alloc passes. (runDialogueEngine answers with the dialogue's
// engine instead.)
AnalysisResult runAnalysis(StudyTable table,
                           const std::vector<Profile>& profiles,
                           const std::vector<double>& levels,
                           const RunOptions& options);

// The text of a fit warning, naming the covariate by `names` (1-based
// covariate k is names[k - 1]) and the iteration count where it matters;
// `additionalStrata` says whether the fit formed strata of its own.
std::string warningText(const CoxWarning& warning,
                        const std::vector<std::string>& names,
                        int iterations,
                        bool additionalStrata);

}  // namespace pctdiff::batch
