#pragma once

#include <cstdint>
#include <vector>

#include "engine/study.h"
#include "simulation/replicate_runner.h"
#include "simulation/scenario.h"

namespace pctdiff {

// The simulated study of the data matrix DATA (simulateStudyData's layout)
// of SCENARIO as the engine's front door reads a study: groups labelled
// "1" and "2", covariates x1, x2, ... in double precision, their means over
// the rows.
StudyTable simulatedStudyTable(const Scenario& scenario, const std::vector<float>& data);

// The results of every double-engine method of METHODS for replicate
// REPLICATE (data DATA) of the marginal SCENARIO, in RESULT.methods at the
// methods' positions, from runAnalysis with the profile `marginal` (every
// row of the study its target), curves of the exponential form: the
// percentile queries by each method's interval (a calibrated one from a
// bootstrap seeded by the scenario's seed and the replicate number, on one
// thread), the survival and restricted-mean queries by the methods of the
// default interval only, from the differences' Wald intervals. A survival
// time or horizon beyond the last follow-up time of either group is not
// asked, and its query is refused. A study runAnalysis finds nothing to
// fit in is not fitted. Every method's answers hold one entry per query;
// those it does not answer (answersQuery) are refused.
void marginalResults(const Scenario& scenario,
                     std::int64_t replicate,
                     const std::vector<float>& data,
                     const std::vector<AnalysisMethod>& methods,
                     ReplicateResult& result);

}  // namespace pctdiff
