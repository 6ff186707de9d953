/*
 * Turns the warnings and refusals of an analysis into English sentences, without printing anything
 * or changing its inputs. runWarningTexts walks the result's warnings in order: those about
 * queries or weights go to helpers that look up figures in the result or study, and the rest go to
 * warningTexts, which sees the warning alone. Covariate warnings are first grouped by kind and
 * factor, so that a group of two or more becomes one sentence. refusalText stands apart and words
 * one refusal, taking column and group names from the study.
 */
#include "batch/run_messages.h"

#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "batch/batch_error.h"
#include "batch/number_text.h"
#include "batch/profiles.h"
#include "batch/study_table.h"
#include "engine/cox_model.h"
#include "text/shortest_text.h"

namespace pctdiff::batch {

namespace {

// The sentence of a warning about covariates: `subject` names one covariate
// or, when `several`, the indicator columns of one factor; `ownStrata` says
// whether the fit formed strata of its own.
std::string covariateWarningText(WarningKind kind,
                                 const std::string& subject,
                                 bool several,
                                 bool ownStrata) {
  // Chooses between singular and plural wording, so that one sentence pattern serves both a lone
  // covariate and the folded columns of a factor.
  const auto pick = [several](const char* one, const char* many) { return several ? many : one; };
  switch (kind) {
    case WarningKind::kConstantCovariate:
      return subject + pick(" does not vary", " do not vary") +
             (ownStrata ? " within the strata of the fit (the groups, and the strata formed for "
                          "their early events)"
                        : " within either group") +
             pick(", so the model cannot estimate it; it is left out (estimate 0)",
                  ", so the model cannot estimate them; they are left out (estimate 0)");
    case WarningKind::kCollinearCovariate:
      return subject +
             pick(" is a linear combination of the covariates before it; it is left out",
                  " are linear combinations of the covariates before them; they are "
                  "left out") +
             " (estimate 0)";
    case WarningKind::kNotFinite:
      return pick("the estimate of ", "the estimates of ") + subject + pick(" grows", " grow") +
             " without bound (the likelihood keeps rising, as when " +
             pick("the covariate", "a column") + " separates events from censored times); " +
             pick("its estimate, standard error and p-value are",
                  "their estimates, standard errors and p-values are") +
             " not meaningful";
    // Both callers pass only the three kinds above, so this branch just gives the function a value
    // for other kinds.
    default:
      return subject;
  }
}

// Must list the same kinds as the cases of covariateWarningText: a kind accepted here can be
// folded by runWarningTexts and is then worded there.
bool aboutCovariate(WarningKind kind) {
  return kind == WarningKind::kConstantCovariate || kind == WarningKind::kCollinearCovariate ||
         kind == WarningKind::kNotFinite;
}

// The factor whose indicator columns hold 1-based covariate column k, or
// nothing for a number.
const StudyCovariate* factorOfColumn(const StudyTable& study, int k) {
  // firstColumn counts the columns before the factor, so its own are firstColumn + 1 to
  // firstColumn + columns(). With firstColumn 2 and three columns, k = 3, 4 and 5 match, while 2
  // and 6 do not. A k of 0 matches no factor with a firstColumn of 0 or more.
  for (const StudyCovariate& covariate : study.covariates) {
    if (covariate.isFactor() && k > covariate.firstColumn &&
        k <= covariate.firstColumn + covariate.columns()) {
      return &covariate;
    }
  }
  return nullptr;
}

// "query N (profile "NAME", p = P)": the query a warning is about.
std::string queryNamed(const AnalysisResult& result, int index) {
  // The index is 0-based and not checked here, so it must point into result.queries; the text
  // counts from 1, and index 0 reads "query 1".
  const QueryResult& query = result.queries[static_cast<std::size_t>(index)];
  return "query " + std::to_string(index + 1) + " (profile " + quoted(query.profile) +
         ", p = " + text::shortestText(query.p) + ")";
}

std::string leftOutText(const AnalysisResult& result, const AnalysisWarning& warning) {
  const QueryResult& query = result.queries[static_cast<std::size_t>(warning.query)];
  // A query without bootstrap counts is worded from default-constructed ones, so the optional is
  // not dereferenced while empty.
  const BootstrapCounts counts = query.bootstrap.value_or(BootstrapCounts{});
  return queryNamed(result, warning.query) + ": " + std::to_string(counts.leftOut()) + " of " +
         std::to_string(counts.made()) + " bootstrap replicates were left out (" +
         std::to_string(counts.leftOutFit) + " fits, " + std::to_string(counts.leftOutLevel) +
         " curves not reaching the level)";
}

// A calibrated query's critical values of the limits of one level (95 or
// 90): "4.21 for the lower limit and 3.2 for the upper".
std::string limitCriticalText(const QueryResult& query, int level) {
  // As with the bootstrap counts, absent limits fall back to default-constructed ones. A level
  // other than 95 is read as 90.
  const LimitCriticalValues limits = query.limitCritical.value_or(LimitCriticalValues{});
  const double lower = level == 95 ? limits.lower95 : limits.lower90;
  const double upper = level == 95 ? limits.upper95 : limits.upper90;
  // An infinite critical value is spelled out as a word instead of going through the number
  // formatting.
  const auto value = [](double c) {
    return std::isinf(c) ? std::string("infinite") : readableText(c);
  };
  return value(lower) + " for the lower limit and " + value(upper) + " for the upper";
}

std::string calibrationText(const AnalysisResult& result, const AnalysisWarning& warning) {
  const QueryResult& query = result.queries[static_cast<std::size_t>(warning.query)];
  const std::string level = std::to_string(warning.level) + "%";
  if (warning.kind == WarningKind::kInfiniteCriticalValue) {
    // When both levels are infinite, the closing words deny both intervals, but the critical
    // values quoted are still those of warning.level alone.
    const bool both = query.infiniteCritical95 && query.infiniteCritical90;
    return queryNamed(result, warning.query) + ": the bootstrap's critical values of the " + level +
           " interval are " + limitCriticalText(query, warning.level) +
           ": too many resamples have no pair of steps on that side of the point difference for "
           "any critical value, so the test cannot be inverted there; no " +
           (both ? "95% or 90%" : level) + " interval is given (the whole range of differences " +
           "would be no answer)";
  }
  // From here on the kind is kWiderThanTest: the calibrated critical values are set against the
  // test's own point for the same level, which the sentence quotes last. "At least one" is left
  // open because the flags don't say which limit exceeds it.
  const CriticalValues test = testCriticalValues();
  const double point = warning.level == 95 ? test.crit95 : test.crit90;
  return queryNamed(result, warning.query) + ": the calibrated " + level +
         " interval reaches beyond the test's (the default interval's): of its critical values, " +
         limitCriticalText(query, warning.level) + ", at least one lies above the chi-squared " +
         "point " + readableText(point) +
         (query.widerThanTest95 && query.widerThanTest90 ? " (the 90% interval reaches beyond too)"
                                                         : "");
}

// The words of a kWeightsNotCounts warning.
std::string weightsText(const StudyTable& study, const AnalysisWarning& warning) {
  std::string means;
  // Means and groups are paired by position, and the loop stops at the shorter list. Means of 1.5
  // and 2.25 for groups A and B give: 1.5 in group "A" and 2.25 in group "B".
  for (std::size_t g = 0; g < warning.groupMeans.size() && g < study.groups.size(); ++g) {
    means += std::string(g == 0 ? "" : " and ") + readableText(warning.groupMeans[g]) +
             " in group " + quoted(study.groups[g].label);
  }
  return "the case weights (column " + quoted(study.weightsName) +
         ") are not whole numbers and average " + means +
         ": the default interval reads them as counts of rows in the curves' variance (as R's "
         "survfit does), which makes it too narrow for inverse probability weights; divide "
         "such weights by their mean within each group, or use --interval calibrated";
}

}  // namespace

std::vector<std::string> warningTexts(const AnalysisWarning& warning) {
  // A warning with no covariate name still makes a sentence, with "a covariate" as its subject.
  const std::string covariate =
      warning.covariateName.empty() ? "a covariate" : "covariate " + quoted(warning.covariateName);
  // A warning that carries dominated events comes from a fit with strata of its own, which changes
  // where a constant covariate is said not to vary.
  const bool ownStrata = !warning.dominated.empty();
  switch (warning.kind) {
    case WarningKind::kConstantCovariate:
    case WarningKind::kCollinearCovariate:
    case WarningKind::kNotFinite:
      return {covariateWarningText(warning.kind, covariate, false, ownStrata)};
    case WarningKind::kNotConverged:
      return {"the fit did not converge in " + std::to_string(warning.iterations) +
              " iterations; the last estimates are reported"};
    case WarningKind::kStepHalvings:
      return {
          "no step increased the likelihood, even after halving it ten times; the fit stopped "
          "after " +
          std::to_string(warning.iterations) + " iterations with the last estimates"};
    case WarningKind::kAdditionalStrata: {
      // The ratio quoted is the one a default-constructed CoxOptions holds; the warning itself is
      // not asked for it.
      const std::string ratio = text::shortestText(CoxOptions{}.ratio);
      // Without details of the groups, one general sentence stands in for the sentences per group
      // below, so the warning is not lost.
      if (warning.dominated.empty()) {
        return {"the earliest events of a group reached risk scores more than " + ratio +
                " times those of every row at risk after them; they were fitted as a stratum of "
                "their own"};
      }
      std::vector<std::string> texts;
      for (const DominatedEvents& group : warning.dominated) {
        const std::string time = text::shortestText(group.time);
        texts.push_back("in group " + quoted(group.group) + ", the " +
                        std::to_string(group.events) + (group.events == 1 ? " event" : " events") +
                        " before time " + time + " reached risk scores more than " + ratio +
                        " times those of every row at risk at time " + time +
                        " (as when a covariate separates the early events from the later ones); " +
                        (group.events == 1 ? "it was" : "they were") +
                        " fitted as a stratum of their own");
      }
      return texts;
    }
    // These kinds need the result or the study for their words, and runWarningTexts handles them
    // before it calls this function. Passed here directly, they get the general sentence at the
    // end.
    case WarningKind::kReplicatesLeftOut:
    case WarningKind::kInfiniteCriticalValue:
    case WarningKind::kWiderThanTest:
    case WarningKind::kWeightsNotCounts:
      break;
  }
  return {"the run reported a problem"};
}

std::vector<std::string> runWarningTexts(const AnalysisResult& result, const StudyTable& study) {
  using Key = std::pair<WarningKind, const StudyCovariate*>;
  // Warnings with equal keys can share a sentence. The factor is identified by its address in
  // study.covariates, which stays valid because the study is not changed during the call. Numeric
  // covariates and warnings of other kinds get a null factor and are not folded.
  const auto keyOf = [&study](const AnalysisWarning& warning) {
    return Key{warning.kind,
               aboutCovariate(warning.kind) ? factorOfColumn(study, warning.covariate) : nullptr};
  };
  // A first pass gathers the column names of each key, because the first warning of a group must
  // already know how many follow it. The map's order, which depends on addresses, does not reach
  // the output: the second pass follows result.warnings.
  std::map<Key, std::vector<std::string>> columnsOf;
  for (const AnalysisWarning& warning : result.warnings) {
    const Key key = keyOf(warning);
    if (key.second != nullptr) columnsOf[key].push_back(warning.covariateName);
  }
  std::vector<std::string> texts;
  std::set<Key> folded;
  for (const AnalysisWarning& warning : result.warnings) {
    if (warning.kind == WarningKind::kReplicatesLeftOut) {
      texts.push_back(leftOutText(result, warning));
      continue;
    }
    if (warning.kind == WarningKind::kInfiniteCriticalValue ||
        warning.kind == WarningKind::kWiderThanTest) {
      texts.push_back(calibrationText(result, warning));
      continue;
    }
    if (warning.kind == WarningKind::kWeightsNotCounts) {
      texts.push_back(weightsText(study, warning));
      continue;
    }
    const Key key = keyOf(warning);
    // The null test comes first, so that columnsOf gets no entry for a key without a factor. A
    // factor with a single affected column keeps the ordinary sentence that names that column.
    if (key.second == nullptr || columnsOf[key].size() < 2) {
      for (std::string& text : warningTexts(warning)) texts.push_back(std::move(text));
      continue;
    }
    // The first warning of a group writes the sentence for all of them; insert reports later ones
    // as already present, and they are skipped.
    if (!folded.insert(key).second) continue;
    const std::vector<std::string>& columns = columnsOf[key];
    // If three of a factor's four columns are constant, this reads "3 of the 4 indicator columns
    // of factor", then the factor's name and the three column names in warning order.
    const std::string subject =
        std::to_string(columns.size()) + " of the " + std::to_string(key.second->columns()) +
        " indicator columns of factor " + quoted(key.second->name) + " (" + textList(columns) + ")";
    texts.push_back(covariateWarningText(warning.kind, subject, true, !warning.dominated.empty()));
  }
  return texts;
}

std::string refusalText(const AnalysisRefusal& refusal, const StudyTable& study) {
  switch (refusal.kind) {
    case RefusalKind::kNothingToFit:
      return refusal.reason;
    case RefusalKind::kCovariateScale:
      // refusal.covariate is 1-based, so column 1 is covariateNames[0]; a value of 0 would index
      // out of range.
      return study.file + ": column " +
             quoted(study.covariateNames[static_cast<std::size_t>(refusal.covariate - 1)]) + ": " +
             refusal.reason + "; rescale it";
    case RefusalKind::kUnknownTargetGroup:
      // The group is shown with the marginal prefix put back, as the option takes it. The list of
      // choices reads groups[0] and groups[1], so the study must hold two groups by now.
      return "--at " + quoted(std::string(kMarginalGroupPrefix) + refusal.group) + ": no group " +
             quotedExcerpt(refusal.group) + " to average over; the groups are " +
             textList({study.groups[0].label, study.groups[1].label});
    case RefusalKind::kTargetColumns:
      return "--target: the rows to average over are not rows of " + std::to_string(study.nef()) +
             " finite numbers, one for each covariate column";
    case RefusalKind::kSurvivalTime:
    case RefusalKind::kRmstHorizon: {
      const bool survival = refusal.kind == RefusalKind::kSurvivalTime;
      const std::string what =
          std::string(survival ? "--survival-at: the time " : "--rmst: the horizon ") +
          text::shortestText(refusal.value);
      // The order of these tests matters: NaN compares false with 0, so without this line it would
      // be reported as lying beyond the follow-up, as would positive infinity.
      if (!std::isfinite(refusal.value)) return what + " is not a finite number";
      if (refusal.value < 0.0) return what + " is negative";
      const std::string last = text::shortestText(refusal.lastTime);
      // A value that is finite and not negative can only have been refused for lying past
      // lastTime, so no further comparison is made.
      return what + " is beyond the follow-up of group " + quoted(refusal.group) +
             ", whose last time (event or censoring) is " + last + "; " +
             (survival ? "times" : "horizons") + " go up to " + last +
             ", the earlier end of the two groups";
    }
    case RefusalKind::kMarginalModel: {
      // The option is found by comparing the reason's exact words, so rewording a reason in the
      // engine would change the option named here. Any reason other than these two is put down to
      // --ties efron.
      const std::string option = refusal.reason == "case weights" ? "--weights"
                                 : refusal.reason == "clusters"   ? "--cluster"
                                                                  : "--ties efron";
      return "--at: a marginal profile is not answered yet with " + refusal.reason + " (" + option +
             "); ask for covariate profiles";
    }
  }
  // Reached only when the kind matches none of the cases; the engine's own reason is then passed
  // on unchanged.
  return refusal.reason;
}

}  // namespace pctdiff::batch
