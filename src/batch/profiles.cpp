/*
 * Turns the texts of levels, times and profiles into numbers and Profile objects, throwing
 * UsageProblem at the first text it can't use. Results keep the order of the texts, repeats
 * included, and a FROM:TO:STEP range is expanded in its place among the levels. Profiles need a
 * study that is already read: a conditional one starts as a copy of the study's means and
 * overwrites the values of the covariates it names, while a marginal one carries a target to
 * average over. checkSimultaneous works on a whole request and counts its levels, so these must be
 * filled in before it is called.
 */
#include "batch/profiles.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "batch/batch_error.h"
#include "batch/option_numbers.h"
#include "text/number_parsing.h"

namespace pctdiff::batch {

namespace {

// Strips spaces and tabs only; other white space stays. A text of nothing but blanks returns
// early, because substr would throw if it were given npos as its start.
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
  if (level == named) return true;
  double a = 0.0;
  double b = 0.0;
  bool outOfRange = false;
  // Reached only when the texts differ, so a level that is not a number matches nothing but its
  // own exact text.
  return text::parseReal(level, a, outOfRange) && text::parseReal(named, b, outOfRange) && a == b;
}

std::string levelList(const std::vector<std::string>& levels) {
  std::string list;
  for (const std::string& level : levels) list += (list.empty() ? "" : ", ") + quotedExcerpt(level);
  return list;
}

constexpr const char* kLevelRange = "0 < p < 1";

// The decimals with which a number's text writes it: the digits after its
// point, less its exponent (0.05 and 5e-2 both have two).
int decimalsOf(const std::string& text) {
  // Without an exponent the position is npos and the mantissa is the whole text. For "1.25e-3" the
  // mantissa "1.25" has two decimals, and subtracting the exponent -3 gives five, as in 0.00125.
  // Trailing zeros count: "0.10" has two.
  const std::size_t exponentAt = text.find_first_of("eEdD");
  const std::string mantissa = text.substr(0, exponentAt);
  const std::size_t point = mantissa.find('.');
  long long decimals =
      point == std::string::npos ? 0 : static_cast<long long>(mantissa.size() - point - 1);
  if (exponentAt != std::string::npos) {
    // A parsed real's exponent is small; beyond the range it was refused.
    int exponent = 0;
    bool outOfRange = false;
    std::string digits = text.substr(exponentAt + 1);
    if (!digits.empty() && digits.front() == '+') digits.erase(0, 1);
    if (text::parseInteger(digits, exponent, outOfRange)) decimals -= exponent;
  }
  // A positive exponent can push the count below zero, as "5e2" does with -2; such a number is
  // whole and needs no decimals. The upper limit keeps the value within int for the cast.
  return static_cast<int>(std::clamp<long long>(decimals, 0, 1000));
}

// The levels of a range FROM:TO:STEP (`text` without blanks), as
// parseLevels describes them.
std::vector<double> rangeLevels(const std::string& text) {
  const std::string culprit = "--p: " + quoted(text) + ": ";
  std::vector<std::string> parts;
  std::stringstream items(text);
  for (std::string part; std::getline(items, part, ':');) parts.push_back(withoutBlanks(part));
  // getline yields no empty part after a final colon, so "0.1:0.9:0.1:" would pass as three parts
  // without the second test. The text holds at least one colon when parseLevels calls this, so
  // back() has a character to read.
  if (parts.size() != 3 || text.back() == ':') {
    throw UsageProblem(culprit + "a range of levels is FROM:TO:STEP");
  }
  const char* names[] = {"FROM", "TO", "STEP"};
  double numbers[3] = {};
  int decimals = 0;
  for (int i = 0; i < 3; ++i) {
    if (const std::optional<std::string> problem = realNumberProblem(parts[i], numbers[i])) {
      throw UsageProblem(culprit + names[i] + " " + quoted(parts[i]) + " " + *problem);
    }
    // The finest of the three numbers sets the unit for all: 0.1:0.5:0.05 is counted in
    // hundredths.
    decimals = std::max(decimals, decimalsOf(parts[i]));
  }
  const double from = numbers[0];
  const double to = numbers[1];
  const double step = numbers[2];
  // Only FROM and TO have to be levels. STEP is a distance and is merely required to be positive.
  for (int i = 0; i < 2; ++i) {
    if (!(numbers[i] > 0.0 && numbers[i] < 1.0)) {
      throw UsageProblem(culprit + names[i] + " " + quoted(parts[i]) +
                         " is not a level between 0 and 1 (" + kLevelRange + ")");
    }
  }
  if (!(step > 0.0)) throw UsageProblem(culprit + "STEP " + quoted(parts[2]) + " is not positive");
  // Equal ends are allowed and give that one level.
  if (from > to) throw UsageProblem(culprit + "FROM is above TO");
  // This has to precede the power of ten below, which would overflow to infinity for the largest
  // counts decimalsOf can return.
  if (decimals > kMaxRangeDecimals) {
    throw UsageProblem(culprit + "more than " + std::to_string(kMaxRangeDecimals) + " decimals");
  }
  // Whole units of 10^-decimals: every number below 1 with at most 15
  // decimals is an exact count of them, and one division by the exact
  // power of ten gives the double nearest each level.
  const double unit = std::pow(10.0, decimals);
  // Rounding, not truncating, recovers the count: 0.29 * 100 is slightly below 29 in binary, and a
  // plain cast would give 28.
  const auto units = [unit](double value) { return std::llround(value * unit); };
  const long long first = units(from);
  const long long last = units(to);
  // A step of 1 or more leaves FROM alone in the range, as TO - FROM < 1.
  const long long stride = units(std::min(step, 1.0));
  // The division drops an incomplete last step, so TO is a level only when the steps land on it.
  // For 0.1:0.5:0.15 the unit is 100, first is 10, last 50 and stride 15, so count is 40 / 15 + 1
  // = 3 and the levels are 0.1, 0.25 and 0.4.
  const long long count = (last - first) / stride + 1;
  // Checked before anything is reserved, so a tiny STEP can't ask for a huge vector.
  if (count > kMaxRangeLevels) {
    throw UsageProblem(culprit + "gives " + std::to_string(count) + " levels, more than " +
                       std::to_string(kMaxRangeLevels));
  }
  std::vector<double> levels;
  levels.reserve(static_cast<std::size_t>(count));
  for (long long i = 0; i < count; ++i) {
    // Each level comes from its own index, not from adding STEP to the one before, so rounding
    // errors don't build up along the range.
    levels.push_back(static_cast<double>(first + i * stride) / unit);
  }
  return levels;
}

}  // namespace

std::vector<double> parseLevels(const std::vector<std::string>& texts) {
  if (texts.empty()) throw UsageProblem("--p: \"\" is empty");
  std::vector<double> levels;
  for (std::size_t item = 0; item < texts.size(); ++item) {
    const std::string text = withoutBlanks(texts[item]);
    // The message gives the item's position within the whole list: "0.25", "" and "0.75" report
    // item 2 of "0.25,,0.75". A single empty text has no position worth naming and goes on to
    // realNumberProblem.
    if (text.empty() && texts.size() > 1) {
      std::string list;
      for (std::size_t i = 0; i < texts.size(); ++i) list += (i == 0 ? "" : ",") + texts[i];
      throw UsageProblem("--p: item " + std::to_string(item + 1) + " of " + quoted(list) +
                         " is empty");
    }
    // Ranges and single levels may be mixed: "0.1" followed by "0.2:0.4:0.1" gives 0.1, 0.2, 0.3
    // and 0.4. The levels are neither sorted nor merged.
    if (text.find(':') != std::string::npos) {
      const std::vector<double> range = rangeLevels(text);
      levels.insert(levels.end(), range.begin(), range.end());
      continue;
    }
    double p = 0.0;
    if (const std::optional<std::string> problem = realNumberProblem(text, p)) {
      throw UsageProblem("--p: " + quoted(text) + " " + *problem);
    }
    // Both ends are excluded, and the negated comparisons would also refuse a NaN.
    if (!(p > 0.0) || !(p < 1.0)) {
      throw UsageProblem("--p: " + quoted(text) + " is not a level between 0 and 1 (" +
                         kLevelRange + ")");
    }
    levels.push_back(p);
  }
  return levels;
}

// The option's name is a parameter because it opens each message. Zero is a valid time, and unlike
// levels the times have no upper limit here and no range form.
std::vector<double> parseTimes(const std::string& option, const std::vector<std::string>& texts) {
  if (texts.empty()) throw UsageProblem(option + ": \"\" is empty");
  std::vector<double> times;
  for (const std::string& item : texts) {
    const std::string text = withoutBlanks(item);
    double value = 0.0;
    if (const std::optional<std::string> problem = realNumberProblem(text, value)) {
      throw UsageProblem(option + ": " + quoted(text) + " " + *problem);
    }
    if (value < 0.0) throw UsageProblem(option + ": " + quoted(text) + " is negative");
    times.push_back(value);
  }
  return times;
}

bool isMarginalText(const std::string& text) {
  const std::string profile = withoutBlanks(text);
  // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
  // test. Whether the label after the prefix names a group is left to marginalProfile.
  return profile == kMarginalProfile || profile.rfind(kMarginalGroupPrefix, 0) == 0;
}

// True only for the plain marginal profile, the one whose target marginalProfile takes from the
// requested rows; "marginal:LABEL" brings its own.
bool isStudyMarginalText(const std::string& text) {
  return withoutBlanks(text) == kMarginalProfile;
}

namespace {

// The marginal profile of `name` ("marginal" or "marginal:LABEL").
Profile marginalProfile(const std::string& name,
                        const StudyTable& study,
                        const std::optional<TargetRequest>& rows) {
  Profile profile;
  profile.name = name;
  profile.estimand = Estimand::kMarginal;
  // Without requested rows the target keeps its default. The group form below does not look at the
  // rows at all.
  if (name == kMarginalProfile) {
    if (rows) profile.target = *rows;
    return profile;
  }
  // Blanks after the prefix are dropped, so "marginal: 1" means group "1", while the profile's
  // name keeps them. The label must then equal a group's label as text: "1.0" does not find "1",
  // though a factor level would match that way.
  const std::string label =
      withoutBlanks(name.substr(std::string_view(kMarginalGroupPrefix).size()));
  std::vector<std::string> labels;
  for (const GroupCount& group : study.groups) labels.push_back(group.label);
  if (std::find(labels.begin(), labels.end(), label) == labels.end()) {
    throw UsageProblem("--at " + quoted(name) + ": no group " + quotedExcerpt(label) +
                       " to average over; the groups are " + textList(labels));
  }
  profile.target.kind = TargetKind::kGroup;
  profile.target.group = label;
  return profile;
}

}  // namespace

std::vector<Profile> parseProfiles(const std::vector<std::string>& texts,
                                   const StudyTable& study,
                                   const std::optional<TargetRequest>& rows) {
  const std::vector<StudyCovariate>& covariates = study.covariates;
  std::vector<Profile> profiles;
  for (const std::string& given : texts) {
    // Starting from the means leaves each covariate that the text doesn't name at its mean. With
    // means 60 for age and 0.4 for a second covariate, "age=50" gives 50 and 0.4.
    Profile profile{withoutBlanks(given), study.means};
    if (profile.name == kMeanProfile) {
      profiles.push_back(profile);
      continue;
    }
    if (isMarginalText(profile.name)) {
      profiles.push_back(marginalProfile(profile.name, study, rows));
      continue;
    }
    const std::string culprit = "--at " + quoted(profile.name) + ": ";
    // Tested only after "mean" and the marginal forms have been handled, since those work without
    // covariates.
    if (covariates.empty()) {
      throw UsageProblem(culprit +
                         "there are no covariates (--covariates none); the profiles are "
                         "\"mean\" and the marginal ones");
    }
    // One flag per covariate, new for each profile, so a covariate may return in another profile
    // but not twice in the same one.
    std::vector<bool> named(covariates.size(), false);
    std::stringstream items(profile.name);
    std::string item;
    bool any = false;
    while (std::getline(items, item, ',')) {
      any = true;
      // Commas have already split the text, so a value can't contain one. It may contain "=",
      // because only the first one separates it from the name.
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
        std::vector<std::string> names;
        names.reserve(covariates.size());
        for (const StudyCovariate& covariate : covariates) names.push_back(covariate.name);
        throw UsageProblem(culprit + "no covariate " + quoted(name) + didYouMeanText(name, names) +
                           " (the covariates are " + nameList(covariates) + ")");
      }
      const auto k = static_cast<std::size_t>(found - covariates.begin());
      if (named[k])
        throw UsageProblem(culprit + "the covariate " + quoted(name) + " is named twice");
      named[k] = true;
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
        // A factor with n levels fills n - 1 columns from firstColumn on, and its first level is
        // the one with zeros throughout. With levels A, B, C, choosing C writes 0 and 1, and
        // choosing A writes 0 and 0. Each column must be written, not just the chosen one, because
        // they still hold the means.
        for (std::size_t j = 1; j < levels.size(); ++j) {
          profile.values[first + j - 1] = j == chosen ? 1.0 : 0.0;
        }
        continue;
      }
      // The number is read straight into the profile's column. A failure throws, so a partly
      // filled profile never reaches the result.
      if (const std::optional<std::string> problem =
              realNumberProblem(value, profile.values[first])) {
        throw UsageProblem(culprit + "the value " + quoted(value) + " of " + quoted(name) + " " +
                           *problem);
      }
    }
    // getline gives no item for an empty text, so the loop body never ran and no other check has
    // seen it.
    if (!any) throw UsageProblem("--at: an empty profile");
    profiles.push_back(profile);
  }
  return profiles;
}

void checkSimultaneous(const AnalysisRequest& request) {
  if (!request.simultaneous) return;
  // The interval method is tested before the number of levels, so a request that fails both is
  // told about the method first.
  if (request.interval != IntervalMethod::kCalibrated) {
    throw UsageProblem(
        "--simultaneous needs --interval calibrated: the band's common critical values are "
        "quantiles of the bootstrap replicates' largest statistic over the levels");
  }
  if (request.levels.size() < 2) {
    throw UsageProblem(
        "--simultaneous needs two or more levels in --p: with one level the band is its "
        "pointwise interval");
  }
}

}  // namespace pctdiff::batch
