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

// Parses the --p levels. Each text is a real number with 0 < p < 1. Throws UsageProblem naming the
// text otherwise.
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
