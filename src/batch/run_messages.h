#pragma once

#include <string>
#include <vector>

#include "engine/analysis.h"
#include "engine/study.h"

namespace pctdiff::batch {

// The words of the engine's warnings and refusals, as `pctdiff analyse`
// prints them and the R package reports them (both front ends link this
// file, so that a warning reads the same in a terminal and in R).

// The texts of the warnings of `result`, computed on `study`, one line
// each and in their order. A covariate warning names the covariate; those
// of one kind about two or more indicator columns of one factor are folded
// into one, in the place of the first (a factor of many levels would
// otherwise give a line per level). A kAdditionalStrata warning gets one
// text per group of its `dominated`. A kReplicatesLeftOut warning names
// its query by number, profile and level, with its counts; so do a
// kInfiniteCriticalValue and a kWiderThanTest, with the level's critical
// values of both limits.
std::vector<std::string> runWarningTexts(const AnalysisResult& result, const StudyTable& study);

// The texts of one warning about one covariate (or none), as
// runWarningTexts words it when it folds nothing.
std::vector<std::string> warningTexts(const AnalysisWarning& warning);

// What the refusal says: for kNothingToFit its reason; for
// kCovariateScale "FILE: column \"NAME\": REASON; rescale it", the column
// named as the study names it; for a marginal profile's target or a time
// or horizon, the option (--at, --target, --survival-at, --rmst), the
// value and what is wrong with it: for a time beyond the follow-up, the
// group that ends first and its last follow-up time.
std::string refusalText(const AnalysisRefusal& refusal, const StudyTable& study);

}  // namespace pctdiff::batch
