#pragma once

#include <string>
#include <vector>

#include "batch/analysis_result.h"

namespace pctdiff::batch {

// The curves of a run as data, for a user's own figure: `pctdiff analyse
// --curves FILE` and the R package's res$curves.
//
// One row per step of each profile's two curves, profiles in the order
// asked (a profile given twice twice), group 1's steps before group 2's,
// each group's in time order. A step is one of the group's event times
// `time`: `survival` is the curve just after it (it is 1 before the first),
// `lower95` and `upper95` its pointwise 95 % band on the log scale
// (logBand; NaN where it has none). The counts are the group's rows of the
// study, for a marginal profile as for a conditional one, since each
// group's curve is formed from its own risk sets (the marginal curve
// averages them over the target's covariates): `nRisk` the rows at risk at
// `time` (time at least `time`), `nEvent` the events at `time`, `nCensor`
// the censored rows from `time` up to the next step (for the last step,
// from `time` on), so that nRisk - nEvent - nCensor is the next step's
// nRisk; the rows censored before the first event time are in no row.
// (R's survfit(..., censor = FALSE) counts in n.censor only those censored
// at the event time itself.)
struct CurveRow {
  std::string profile;
  Estimand estimand = Estimand::kConditional;
  std::string group;
  double time = 0.0;
  double survival = 0.0;
  double lower95 = 0.0;
  double upper95 = 0.0;
  int nRisk = 0;
  int nEvent = 0;
  int nCensor = 0;
};

// The rows of the default engine's `result` (not the dialogue's): a
// conditional profile's curves at the covariates of its queries
// (adjustedCurve), a marginal profile's averaged over its target
// (marginalCurveAt at every event time, on `threads` threads, 0 for one
// per processor: order (n + N) NEF per event time, n the target's rows and
// N the study's).
std::vector<CurveRow> curveTable(const AnalysisReport& result, int threads);

}  // namespace pctdiff::batch
