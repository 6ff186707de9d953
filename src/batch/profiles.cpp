/*
 * Turns the texts of --p and --at into numbers the analysis can use. parseLevels checks each level
 * on its own. parseProfiles starts every profile from the covariate means and overwrites the
 * columns of the covariates that are named, so whatever is not named keeps its mean. Problems are
 * thrown as UsageProblem at the first faulty text, and no partial list is returned.
 */
#include "batch/profiles.h"

#include <algorithm>
#include <sstream>

#include "analysis/console_reader.h"
#include "batch/batch_error.h"

namespace pctdiff::batch {

namespace {

// Text made only of blanks gives an empty string; without that early return, npos would be used as
// a position below.
std::string withoutBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string nameList(const std::vector<StudyCovariate>& covariates) {
  std::string list;
  for (const StudyCovariate& covariate : covariates) {
    list += (list.empty() ? "" : ", ") + covariate.name;
  }
  return list;
}

// A level as the file has it and as a profile names it: the same text, or
// numbers of the same value ("2" and "2.0"), as the file's codes compare.
bool sameLevel(const std::string& level, const std::string& named) {
  // Equal texts match without being numbers. Otherwise both must parse, so "2" matches "2.0" but
  // "B" does not match "b".
  if (level == named) return true;
  double a = 0.0;
  double b = 0.0;
  bool outOfRange = false;
  return parseReal(level, a, outOfRange) && parseReal(named, b, outOfRange) && a == b;
}

std::string levelList(const std::vector<std::string>& levels) {
  std::string list;
  for (const std::string& level : levels) list += (list.empty() ? "" : ", ") + quotedExcerpt(level);
  return list;
}

}  // namespace

std::vector<double> parseLevels(const std::vector<std::string>& texts) {
  std::vector<double> levels;
  for (const std::string& given : texts) {
    const std::string text = withoutBlanks(given);
    double p = 0.0;
    bool outOfRange = false;
    // The range tests are negated comparisons, so a NaN would be turned away as well. Both ends, 0
    // and 1, are excluded.
    if (!parseReal(text, p, outOfRange) || !(p > 0.0) || !(p < 1.0)) {
      throw UsageProblem("--p: " + quoted(text) + " is not a level between 0 and 1 (0 < p < 1)");
    }
    levels.push_back(p);
  }
  return levels;
}

std::vector<Profile> parseProfiles(const std::vector<std::string>& texts,
                                   const std::vector<StudyCovariate>& covariates,
                                   const std::vector<double>& means) {
  std::vector<Profile> profiles;
  for (const std::string& given : texts) {
    // Every value starts at its mean, so the items below need to touch only the columns they name.
    Profile profile{withoutBlanks(given), means};
    if (profile.name == kMeanProfile) {
      profiles.push_back(profile);
      continue;
    }
    const std::string culprit = "--at " + quoted(profile.name) + ": ";
    // One flag per covariate, to catch a name given twice, where the later value would otherwise
    // silently replace the earlier one.
    std::vector<bool> named(covariates.size(), false);
    std::stringstream items(profile.name);
    std::string item;
    bool any = false;
    while (std::getline(items, item, ',')) {
      any = true;
      // The first "=" splits the item, so a value may hold further ones but a name may not. An
      // empty item, as in "age=60,,sex=1", has none and is refused here.
      const auto equals = item.find('=');
      if (equals == std::string::npos) {
        throw UsageProblem(culprit + quoted(withoutBlanks(item)) +
                           " is not NAME=VALUE (or the profile \"mean\")");
      }
      const std::string name = withoutBlanks(item.substr(0, equals));
      const std::string value = withoutBlanks(item.substr(equals + 1));
      const auto found = std::find_if(
          covariates.begin(), covariates.end(), [&](const auto& c) { return c.name == name; });
      if (found == covariates.end()) {
        throw UsageProblem(culprit + "no covariate " + quoted(name) + " (the covariates are " +
                           nameList(covariates) + ")");
      }
      const auto k = static_cast<std::size_t>(found - covariates.begin());
      if (named[k])
        throw UsageProblem(culprit + "the covariate " + quoted(name) + " is named twice");
      named[k] = true;
      // Index of the covariate's first entry in the profile's values, which is not its place k in
      // the covariate list once a factor with several indicators comes before it.
      const auto first = static_cast<std::size_t>(found->firstColumn);
      if (found->isFactor()) {
        const std::vector<std::string>& levels = found->levels;
        const auto level = std::find_if(
            levels.begin(), levels.end(), [&](const auto& text) { return sameLevel(text, value); });
        if (level == levels.end()) {
          throw UsageProblem(culprit + quoted(value) + " is not a level of " + quoted(name) +
                             " (its levels are " + levelList(levels) + ")");
        }
        const auto chosen = static_cast<std::size_t>(level - levels.begin());
        // Every indicator is written, so no mean is left over. With levels A, B, C and first = 3,
        // B sets values[3] to 1 and values[4] to 0, while A, the reference, sets both to 0.
        for (std::size_t j = 1; j < levels.size(); ++j) {
          profile.values[first + j - 1] = j == chosen ? 1.0 : 0.0;
        }
        continue;
      }
      bool outOfRange = false;
      if (!parseReal(value, profile.values[first], outOfRange)) {
        throw UsageProblem(culprit + "the value " + quoted(value) + " of " + quoted(name) +
                           " is not " + (outOfRange ? "a finite number" : "a number"));
      }
    }
    // The name is blank when getline delivers no item at all, and the profile would otherwise pass
    // as one at the means.
    if (!any) throw UsageProblem("--at: an empty profile");
    profiles.push_back(profile);
  }
  return profiles;
}

}  // namespace pctdiff::batch
