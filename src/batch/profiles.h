#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/study_table.h"
#include "engine/analysis.h"

namespace pctdiff::batch {

// A covariate profile of --at (engine/analysis.h): its text as given is
// its name.

// The profile that takes every covariate at its mean.
inline constexpr const char* kMeanProfile = "mean";

// The marginal profile: each group's curve averaged over the covariates of
// a target, every row of the study used ("marginal", or the rows of
// --target when it is given), or the rows of one group ("marginal:LABEL").
inline constexpr const char* kMarginalProfile = "marginal";
inline constexpr const char* kMarginalGroupPrefix = "marginal:";

// Whether the profile text `text` (blanks around it allowed) asks for a
// marginal profile of either form, and for the one of the study's rows or
// --target ("marginal" alone).
bool isMarginalText(const std::string& text);
bool isStudyMarginalText(const std::string& text);

// The most levels one FROM:TO:STEP range gives, and the most decimals its
// numbers may have (so that every level is an exact count of units).
inline constexpr long long kMaxRangeLevels = 1000;
inline constexpr int kMaxRangeDecimals = 15;

// Parses the --p levels, in the order given. Each text is a real number
// with 0 < p < 1, or a range FROM:TO:STEP of such levels with STEP > 0 and
// FROM <= TO, which gives FROM, FROM + STEP, ... up to TO (TO itself when
// it is reached), at most kMaxRangeLevels of them. Each level of a range is
// FROM + i * STEP counted in units of the finest decimal of the three
// numbers, so 0.1:0.9:0.05 gives exactly the doubles of 0.1, 0.15, ...,
// 0.9, as if they were written out. Throws UsageProblem naming the text
// and what is wrong (realNumberProblem) otherwise: no texts at all (--p
// ''), an empty item of several, a number outside the levels, or a range's
// numbers with more than kMaxRangeDecimals decimals.
std::vector<double> parseLevels(const std::vector<std::string>& texts);

// Checks a request for simultaneous bands (request.simultaneous): the
// band's common critical values are quantiles over the bootstrap's
// replicates, so the interval must be calibrated, and there must be two
// levels or more (with one the band is the pointwise interval). Throws
// UsageProblem naming --simultaneous otherwise.
void checkSimultaneous(const AnalysisRequest& request);

// Parses `texts`, the comma-separated values of `option` (--survival-at,
// --rmst), as times in the order given: each a real number as
// realNumberProblem reads it (the blanks around it dropped), 0 or more.
// Throws UsageProblem "OPTION: ..." for no texts at all, an empty item, a
// text that is no number (infinity and NaN are none) or beyond the range,
// or a negative number, quoting the text.
std::vector<double> parseTimes(const std::string& option, const std::vector<std::string>& texts);

// Parses the --at profiles over the covariates of `study`, whose
// data-matrix columns have the means study.means. A profile is `mean`, a
// marginal profile, or NAME=VALUE items
// separated by commas, NAME a covariate as --covariates names it: a number
// for a numeric covariate, one of the levels for a factor (or a number of
// the same value, as "2.0" names the level "2"), which sets its
// indicator columns (1 for that level's column, 0 for the others; all 0
// for the reference level). A covariate a profile does not name is taken
// at its means, a factor's indicators included. Throws UsageProblem naming
// the profile for an unknown or repeated name, an item without "=", a value
// that is not a finite number, or a level the factor does not have.
//
// A marginal profile has no values: "marginal" averages over `rows` when
// given (TargetKind::kRows, the rows of --target) and over every row of
// the study otherwise (kStudy); "marginal:LABEL" over the rows of the group
// labelled LABEL (kGroup), refused naming LABEL and listing the groups'
// labels when it is neither. A marginal profile is a profile with no
// covariates too (--covariates none).
std::vector<Profile> parseProfiles(const std::vector<std::string>& texts,
                                   const StudyTable& study,
                                   const std::optional<TargetRequest>& rows = std::nullopt);

}  // namespace pctdiff::batch
