#include "batch/profiles.h"

#include <algorithm>
#include <sstream>

#include "analysis/console_reader.h"
#include "batch/batch_error.h"

namespace pctdiff::batch {

namespace {

std::string withoutBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string nameList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

}  // namespace

std::vector<double> parseLevels(const std::vector<std::string>& texts) {
  std::vector<double> levels;
  for (const std::string& given : texts) {
    const std::string text = withoutBlanks(given);
    double p = 0.0;
    bool outOfRange = false;
    if (!parseReal(text, p, outOfRange) || !(p > 0.0) || !(p < 1.0)) {
      throw UsageProblem("--p: " + quoted(text) + " is not a level between 0 and 1 (0 < p < 1)");
    }
    levels.push_back(p);
  }
  return levels;
}

std::vector<Profile> parseProfiles(const std::vector<std::string>& texts,
                                   const std::vector<std::string>& names,
                                   const std::vector<double>& means) {
  std::vector<Profile> profiles;
  for (const std::string& given : texts) {
    Profile profile{withoutBlanks(given), means};
    if (profile.name == kMeanProfile) {
      profiles.push_back(profile);
      continue;
    }
    const std::string culprit = "--at " + quoted(profile.name) + ": ";
    std::vector<bool> named(names.size(), false);
    std::stringstream items(profile.name);
    std::string item;
    bool any = false;
    while (std::getline(items, item, ',')) {
      any = true;
      const auto equals = item.find('=');
      if (equals == std::string::npos) {
        throw UsageProblem(culprit + quoted(withoutBlanks(item)) +
                           " is not NAME=VALUE (or the profile \"mean\")");
      }
      const std::string name = withoutBlanks(item.substr(0, equals));
      const std::string value = withoutBlanks(item.substr(equals + 1));
      const auto found = std::find(names.begin(), names.end(), name);
      if (found == names.end()) {
        throw UsageProblem(culprit + "no covariate " + quoted(name) + " (the covariates are " +
                           nameList(names) + ")");
      }
      const auto k = static_cast<std::size_t>(found - names.begin());
      if (named[k])
        throw UsageProblem(culprit + "the covariate " + quoted(name) + " is named twice");
      named[k] = true;
      bool outOfRange = false;
      if (!parseReal(value, profile.values[k], outOfRange)) {
        throw UsageProblem(culprit + "the value " + quoted(value) + " of " + quoted(name) +
                           " is not " + (outOfRange ? "a finite number" : "a number"));
      }
    }
    if (!any) throw UsageProblem("--at: an empty profile");
    profiles.push_back(profile);
  }
  return profiles;
}

}  // namespace pctdiff::batch
