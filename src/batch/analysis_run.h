#pragma once

#include <string>
#include <vector>

#include "batch/analysis_result.h"
#include "batch/profiles.h"
#include "engine/adjusted_study.h"
#include "engine/calibrated_intervals.h"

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

// The events of one group that the fit's detection of dominating events
// moved into strata of their own (see cox_dominant_groups.h): `events` of
// them, every event of the group before `time`, the earliest event time
// left in the group's own stratum. The detection moves them when, at some
// iterate, their risk scores exceed the fit's ratio (CoxOptions::ratio)
// times those of every row at risk at `time`; tied event times play no
// part beyond being moved together.
struct DominatedEvents {
  std::string group;
  int events = 0;
  double time = 0.0;
};

// The texts of a fit warning, naming the covariate by `names` (1-based
// covariate k is names[k - 1]) and the iteration count where it matters:
// one text, except for kAdditionalStrata, which gets one per group of
// `dominated` (the groups whose events formed strata of their own, none
// when the fit formed no strata).
std::vector<std::string> warningTexts(const CoxWarning& warning,
                                      const std::vector<std::string>& names,
                                      int iterations,
                                      const std::vector<DominatedEvents>& dominated);

}  // namespace pctdiff::batch
