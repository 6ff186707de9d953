#pragma once

#include <string>
#include <vector>

namespace pctdiff::batch {

// A covariate profile of --at: its text as given and the value of every
// covariate under it, in the order of the covariates.
struct Profile {
  std::string name;
  std::vector<double> values;
};

// The profile that takes every covariate at its mean.
inline constexpr const char* kMeanProfile = "mean";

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
// otherwise, or when a range's numbers have more than kMaxRangeDecimals
// decimals.
std::vector<double> parseLevels(const std::vector<std::string>& texts);

// Parses the --at profiles over the covariates `names` with their means
// `means`. A profile is `mean`, or NAME=VALUE items separated by commas;
// a covariate a profile does not name is taken at its mean. Throws
// UsageProblem naming the profile for an unknown or repeated name, an item
// without "=", or a value that is not a finite number.
std::vector<Profile> parseProfiles(const std::vector<std::string>& texts,
                                   const std::vector<std::string>& names,
                                   const std::vector<double>& means);

}  // namespace pctdiff::batch
