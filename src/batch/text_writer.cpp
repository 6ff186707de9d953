/*
 * Prints an AnalysisReport as plain text, from the data and the fit down to the queries and the
 * answers at fixed times. writeText sets the order of the blocks, and the helpers write to the
 * same stream, formatting results that are already computed. A result that is absent, held as an
 * empty optional or an empty list, decides the wording: either its block is skipped or the reason
 * for its absence is printed. Group numbers passed between the helpers are 1 and 2, while the
 * table's groups are indexed from 0.
 */
#include "batch/text_writer.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "batch/batch_error.h"
#include "batch/number_text.h"
#include "batch/option_values.h"
#include "engine/calibrated_intervals.h"

namespace pctdiff::batch {

namespace {

// Width of each number column of the coefficient table: the longest
// readable number ("-1.23457e-05") and a blank.
constexpr int kNumberWidth = 13;

// The name column is as wide as the longest name, but at least as wide as its heading. setw holds
// for the next item only and so is repeated for each one, while left and right stay in force on
// the stream; each row therefore switches back to right before its numbers.
void writeCoefficients(const AnalysisReport& result, std::ostream& out) {
  std::size_t nameWidth = std::string("covariate").size();
  for (const Coefficient& c : result.coefficients) nameWidth = std::max(nameWidth, c.name.size());
  const int width = static_cast<int>(nameWidth);
  out << "  " << std::left << std::setw(width) << "covariate" << std::right;
  for (const char* heading : {"estimate", "std.error", "z", "p-value", "hazard ratio"}) {
    // One more than the number width, 14 in all, here and in the rows below, so that headings and
    // values end in the same place. The longest number, 12 characters, keeps two blanks before it.
    out << std::setw(kNumberWidth + 1) << heading;
  }
  out << '\n';
  for (const Coefficient& c : result.coefficients) {
    out << "  " << std::left << std::setw(width) << c.name << std::right;
    for (const double value : {c.estimate, c.se, c.z, c.pValue, c.hazardRatio}) {
      out << std::setw(kNumberWidth + 1) << readableText(value);
    }
    out << '\n';
  }
}

// `group` is 1 or 2, hence the index less one: group 2 is groups[1].
std::string groupName(const AnalysisReport& result, int group) {
  return quoted(result.table.groups[group - 1].label) + " (group " + std::to_string(group) + ")";
}

// What a calibration says of one level's interval: that a critical value
// of a limit is infinite (no interval), or that the interval reaches beyond
// the test's.
struct LevelNotes {
  bool infiniteCritical = false;
  bool widerThanTest = false;
};

// One level's interval of a query: its limits (an open one as not closed,
// with a note on where the accepted differences end), or why it has none.
void writeLimits(const AnalysisReport& result,
                 const char* level,
                 const std::optional<Limits>& limits,
                 const OpenSides& open,
                 const std::optional<double>& singlePoint,
                 const std::optional<bool>& inside,
                 double difference,
                 const LevelNotes& notes,
                 std::ostream& out) {
  out << "  " << level << " interval: ";
  // Tested first because an infinite critical value also leaves no interval; further down, its
  // absence would be put down to the test accepting no difference.
  if (!limits && notes.infiniteCritical) {
    out << "none (the bootstrap's critical value of a limit is infinite at this level: the test "
           "cannot be inverted there, and the whole range of differences is no answer)\n";
    return;
  }
  if (!limits) {
    // The test does accept something here, one difference alone, so this case has to come before
    // the message that none is accepted.
    if (singlePoint) {
      out << "none (the test accepts only the single difference " << readableText(*singlePoint)
          << " at this level: too few steps of the curves near it for an interval)\n";
      return;
    }
    out << (result.singlePrecision()
                ? "none (no difference on the grid is accepted at this level)\n"
                : "none (no difference is accepted at this level)\n");
    return;
  }
  // An open side prints words in place of its number. The number is still set and appears in the
  // note below as the end of the accepted differences.
  out << (open.lower ? std::string("not closed") : readableText(limits->lower)) << " to "
      << (open.upper ? std::string("not closed") : readableText(limits->upper)) << '\n';
  // One pass per side, with the words that belong to it. The limits can be read here because both
  // cases without an interval have returned. With an open lower side ending at -12, the note says
  // that every difference down to -12 is accepted.
  for (const auto& [isOpen, side, direction, end, extreme] :
       {std::tuple{open.lower, "lower", "down", limits->lower, "smallest"},
        std::tuple{open.upper, "upper", "up", limits->upper, "largest"}}) {
    if (!isOpen) continue;
    out << "  note: the " << level << " interval's " << side
        << " limit is not closed: the test accepts every difference " << direction << " to "
        << readableText(end) << ", the " << extreme
        << " difference of the event times, beyond which there is no candidate\n";
  }
  if (notes.widerThanTest) {
    out << "  note: this calibrated " << level
        << " interval reaches beyond the test's: a critical value of a limit lies above the "
           "chi-squared point\n";
  }
  // Three states: an empty `inside` means nothing is known and prints nothing, true needs no
  // remark, and only a known false gives the note.
  if (inside && !*inside) {
    out << "  note: the difference " << readableText(difference) << " lies outside its " << level
        << " interval (a percentile time read off between event times, where its curve is flat)\n";
  }
}

// The p-value of the null difference, with a note where the null lies
// within an interval's limits but the test rejects it.
void writePValue(const AnalysisReport& result, const QueryResult& query, std::ostream& out) {
  // A query without a p-value gets no line at all, and no gap notes either.
  if (!query.pValue) return;
  const std::string null = readableText(result.nullDifference);
  out << "  p-value (difference " << null << "): ";
  // The value is then a bound and not the p-value itself, so a word goes before it: "at most" for
  // calibrated intervals, "below" for the others.
  if (query.pValueBound) {
    out << (result.interval == IntervalMethod::kCalibrated ? "at most " : "below ")
        << readableText(*query.pValue) << " (the statistic at " << null
        << " lies beyond the steps searched)\n";
  } else {
    out << readableText(*query.pValue) << '\n';
  }
  for (const auto& [inGap, level] :
       {std::pair{query.nullInGap95, "95%"}, std::pair{query.nullInGap90, "90%"}}) {
    // Passes over a level whose gap test was not made (empty) as well as one where the null is not
    // in a gap (false).
    if (!inGap || !*inGap) continue;
    out << "  note: " << null << " lies within the limits of the " << level
        << " interval but the test rejects it: the accepted differences have a gap there\n";
  }
}

// One line on how the numbers were obtained.
void writeMethod(const AnalysisReport& result, std::ostream& out) {
  // Returns at once, because the sentences below describe the other engine's curves, exact limits
  // and bootstrap and would contradict this one.
  if (result.singlePrecision()) {
    out << "\nMethod: the dialogue's engine (--as-dialogue): single precision, curves at "
           "covariates "
           "0, group 2's event times paired with group 1's steps, differences on a grid of 0.1\n";
    return;
  }
  // Two choices give four wordings: with or without covariates, and the product or the exponential
  // form of the curve. The unadjusted formulas have no b'(z - xbar) term, as there are no
  // coefficients.
  if (result.table.covariateNames.empty()) {
    out << "\nMethod: unadjusted curves "
        << (result.form == CurveForm::kProduct
                ? "prod (1 - d/n), each group's product-limit (Kaplan-Meier) curve"
                : "exp(-H(t)), H each group's Nelson-Aalen cumulative hazard")
        << "; intervals by inverting the test over the pairs of steps of both groups, limits "
           "exact\n";
  } else {
    out << "\nMethod: adjusted curves "
        << (result.form == CurveForm::kProduct ? "prod (1 - h0)^exp(b'(z - xbar))"
                                               : "exp(-H0(t) exp(b'(z - xbar)))")
        << " at the covariate means; intervals by inverting the test over the pairs of steps of "
           "both groups, limits exact\n";
  }
  // Non-empty target words mark a profile averaged over a target. One such profile is enough for
  // the explanation, which is then printed once for the whole report.
  const bool marginal = std::any_of(result.targetWords.begin(),
                                    result.targetWords.end(),
                                    [](const std::string& words) { return !words.empty(); });
  if (marginal) {
    out << "Marginal profiles: each group's curve is the mean of its curves over the target's "
           "rows; its standard errors come from the influence function (the coefficients, the "
           "baseline hazard and, for a target drawn from the study, the sampling of its rows)\n";
  }
  // Each kind of answer counts only if it is both wanted in the text and present, the same flags
  // that let writeText print the blocks at the end. Results held for other uses do not bring up
  // this line.
  if ((result.survivalInText && !result.survivalAt.empty()) ||
      (result.rmstInText && !result.rmst.empty())) {
    out << "Answers at fixed times: each group's survival with its 95% interval S exp(-+1.96 se "
           "/ S) (at most 1), Wald intervals for the differences\n";
  }
  if (result.bootstrap) {
    out << "Intervals calibrated by a bootstrap within the groups: " << result.bootstrap->replicates
        << " replicates, seed " << result.bootstrap->seed
        << "; each limit's critical value is the 0.975 (95% interval) or 0.95 (90%) quantile "
           "(the inverse empirical distribution) of each replicate's smallest statistic over the "
           "pairs of steps reaching the point difference from that limit's side, so that each "
           "limit misses with half the error rate; the two-sided 0.95 and 0.90 quantiles of the "
           "smallest statistic at the point difference are shown beside them\n";
  }
  // Asks only whether bands exist, not whether they have critical values; writeBand tells of a
  // band that could not be formed.
  if (!result.bands.empty()) {
    out << "Simultaneous bands over the levels of each profile: the test inverted with common "
           "critical values, the 0.95 and 0.90 quantiles of each replicate's largest statistic "
           "over the profile's levels (each at its own point difference), and at least each "
           "level's own, so that the band holds for all the levels at once\n";
  }
}

// The common critical values of a profile's simultaneous band.
void writeBand(const SimultaneousBand& band, std::ostream& out) {
  out << "\nSimultaneous band of profile " << quoted(band.profile) << " over its " << band.members
      << (band.members == 1 ? " answered level" : " answered levels") << ": ";
  // Without critical values the line gives the count of replicates that kept every level and the
  // minimum needed, so that the reader can see how far short it fell.
  if (!band.critical) {
    out << "none (" << band.kept << " replicates kept every level; at least "
        << kMinimumReplicatesKept << " are needed, each level with an interval of its own)\n";
    return;
  }
  out << "common critical values " << readableText(band.critical->crit95) << " (95%) and "
      << readableText(band.critical->crit90) << " (90%), from the " << band.kept
      << " replicates that kept every level\n";
}

// A query's intervals in its profile's simultaneous band.
void writeSimultaneous(const AnalysisReport& result, const QueryResult& query, std::ostream& out) {
  // Leaves in silence, since the reason is printed elsewhere: an unanswered query and a failed
  // bootstrap have their own lines, and a band without critical values is explained by writeBand
  // ahead of the profile's queries.
  if (result.bands.empty() || !query.difference || query.bootstrapFailed) return;
  const auto position = static_cast<std::size_t>(query.profileIndex);
  // Bands are found by the profile's index. The bound is tested before the element is read; a
  // negative index, turned into a very large unsigned number by the cast, is caught by it too.
  if (position >= result.bands.size() || !result.bands[position].critical) return;
  for (const auto& [level, limits, open] :
       {std::tuple{"95%", query.simultaneous95, query.simultaneousOpen95},
        std::tuple{"90%", query.simultaneous90, query.simultaneousOpen90}}) {
    out << "  simultaneous " << level << " interval: ";
    // A band with critical values can still give this level no interval, so the lack is stated per
    // level.
    if (!limits) {
      out << "none\n";
      continue;
    }
    out << (open.lower ? std::string("not closed") : readableText(limits->lower)) << " to "
        << (open.upper ? std::string("not closed") : readableText(limits->upper)) << '\n';
  }
}

void writeCalibration(const QueryResult& query, std::ostream& out) {
  // Without a bootstrap there is nothing to report, which lets writeQuery call this for any query
  // that gets as far as its intervals.
  if (!query.bootstrap) return;
  const BootstrapCounts& counts = *query.bootstrap;
  out << "  bootstrap: " << counts.kept << " of " << counts.made() << " replicates kept";
  if (counts.leftOut() > 0) {
    out << " (left out: " << counts.leftOutFit << " fits, " << counts.leftOutLevel
        << " curves not reaching the level)";
  }
  // Ends the line begun above with the reason. This is the only notice of a failed bootstrap, as
  // writeQuery then stops before the intervals.
  if (query.bootstrapFailed || !query.critical) {
    out << "; too few for an interval (at least " << kMinimumReplicatesKept << " are needed)\n";
    return;
  }
  out << "; critical values " << readableText(query.critical->crit95) << " (95%) and "
      << readableText(query.critical->crit90) << " (90%)";
  if (query.limitCritical) {
    const LimitCriticalValues& limits = *query.limitCritical;
    // Spells out an infinite critical value, the case in which writeLimits prints no interval for
    // its level.
    const auto value = [](double c) {
      return std::isinf(c) ? std::string("infinite") : readableText(c);
    };
    out << "; of the limits: 95% lower " << value(limits.lower95) << ", upper "
        << value(limits.upper95) << "; 90% lower " << value(limits.lower90) << ", upper "
        << value(limits.upper90);
  }
  out << '\n';
  // The line break above has closed the bootstrap line, so the note stands on its own. The share
  // is a fraction and is multiplied by 100 for the percentage.
  if (manyReplicatesLeftOut(query)) {
    out << "  note: more than " << kLeftOutWarningShare * 100
        << "% of the replicates were left out (status many_replicates_left_out); the critical "
           "values come from those kept\n";
  }
}

// Writes one query's block, from its heading down to the intervals, and returns early at three
// points: no difference, a range too wide for the grid, and too few bootstrap replicates. Each of
// these prints its reason first, so a new line of output must be placed with regard to which of
// these cases should show it. `number` counts from 1 and is only printed.
void writeQuery(const AnalysisReport& result,
                std::size_t number,
                const QueryResult& query,
                std::ostream& out) {
  const std::vector<std::string>& names = result.table.covariateNames;
  out << "\nQuery " << number << ": profile " << quoted(query.profile)
      << ", p = " << readableText(query.p) << " (the time at which survival falls to "
      << readableText(query.survivalLevel) << ")\n";
  // A marginal query has no single set of covariate values to show, so it names its target
  // instead, in general words if the profile's index lies beyond the list of target words.
  if (query.estimand == Estimand::kMarginal) {
    const auto position = static_cast<std::size_t>(query.profileIndex);
    out << "  marginal: each group's curve averaged over "
        << (position < result.targetWords.size() ? result.targetWords[position]
                                                 : std::string("its target"))
        << '\n';
  } else if (!names.empty()) {
    out << "  covariates:";
    // Names and values are matched by position, so the query must hold a value for each covariate
    // name, in the same order.
    for (std::size_t k = 0; k < names.size(); ++k) {
      out << (k == 0 ? " " : ", ") << names[k] << " = " << readableText(query.covariates[k]);
    }
    out << '\n';
  }
  // Skips a group without a time. Both the refused and the answered branch use it, so when only
  // one curve falls far enough the other group's time can still be shown.
  const auto writeTime = [&](int group, const std::optional<double>& time) {
    if (time) out << "  time, " << groupName(result, group) << ": " << readableText(*time) << '\n';
  };
  if (!query.difference) {
    if (result.singlePrecision()) {
      // The dialogue's engine names group 1 also when neither curve falls.
      const int group = query.outcome == QueryOutcome::kRefusedGroup1 ? 1 : 2;
      out << "  not answered: the survival curve of " << groupName(result, group)
          << " does not fall to " << readableText(query.survivalLevel)
          << " within its event times\n";
    } else {
      out << "  " << refusalText(result.table, query) << '\n';
    }
    writeTime(1, query.time1);
    writeTime(2, query.time2);
    return;
  }
  writeTime(1, query.time1);
  writeTime(2, query.time2);
  const double difference = *query.difference;
  out << "  difference (" << quoted(result.table.groups[0].label) << " - "
      << quoted(result.table.groups[1].label) << "): " << readableText(difference) << '\n';
  // The difference itself stands, but no interval was searched for; the block ends here so that
  // writeLimits does not report that no difference was accepted.
  if (query.gridRange) {
    out << "  intervals: not computed; the differences of the event times range from "
        << readableText(query.gridRange->lower) << " to " << readableText(query.gridRange->upper)
        << ", too wide for a grid of steps of 0.1\n";
    return;
  }
  writeCalibration(query, out);
  // The calibration line has just said that too few replicates were kept, so neither intervals nor
  // a p-value follow.
  if (query.bootstrapFailed) return;
  // The two calls differ only in their level, and the arguments of both levels have the same
  // types: a 90% field passed among the 95% ones would compile and print under the wrong heading.
  // The braces fill LevelNotes in its order, infinite critical value first.
  writeLimits(result,
              "95%",
              query.ci95,
              query.open95,
              query.singlePoint95,
              query.inside95,
              difference,
              {query.infiniteCritical95, query.widerThanTest95},
              out);
  writeLimits(result,
              "90%",
              query.ci90,
              query.open90,
              query.singlePoint90,
              query.inside90,
              difference,
              {query.infiniteCritical90, query.widerThanTest90},
              out);
  writePValue(result, query, out);
  writeSimultaneous(result, query, out);
}

// The opening line of an answer at a fixed time or horizon: `what` and
// the time, the profile and its estimand.
void writeAnswerHeading(const char* what, const FixedTimeResult& answer, std::ostream& out) {
  out << '\n'
      << what << ' ' << readableText(answer.time) << ", profile " << quoted(answer.profile) << " ("
      << estimandWord(answer.estimand) << ")\n";
}

// Begins with a comma so that it can be appended to a line already holding an estimate. Absent
// limits are put down to the standard error, so this wording suits the answers at fixed times and
// not the inverted tests of the queries.
std::string intervalText(const char* level, const std::optional<Limits>& limits) {
  return std::string(", ") + level + " interval " +
         (limits ? readableText(limits->lower) + " to " + readableText(limits->upper)
                 : std::string("none (its standard error is 0 or undefined)"));
}

// One group's answer: the estimate, its standard error and, for survival,
// its 95% interval.
void writeGroupEstimate(const AnalysisReport& result,
                        int group,
                        const GroupEstimate& estimate,
                        bool survival,
                        std::ostream& out) {
  // For a restricted mean the interval is replaced by an empty text, so its line ends after the
  // standard error.
  out << "  " << groupName(result, group) << ": " << readableText(estimate.estimate) << " (se "
      << readableText(estimate.se) << ")" << (survival ? intervalText("95%", estimate.ci95) : "")
      << '\n';
}

// Survival differences get the 95% interval alone; restricted means get the 90% one as well. An
// absent p-value is shown by the fixed text for a number that is not finite, so the line keeps its
// shape.
void writeDifferenceEstimate(const AnalysisReport& result,
                             const DifferenceEstimate& difference,
                             bool survival,
                             std::ostream& out) {
  out << "  difference (" << quoted(result.table.groups[0].label) << " - "
      << quoted(result.table.groups[1].label) << "): " << readableText(difference.estimate)
      << " (se " << readableText(difference.se) << ")" << intervalText("95%", difference.ci95)
      << (survival ? "" : intervalText("90%", difference.ci90)) << ", p-value "
      << (difference.pValue ? readableText(*difference.pValue) : kNotFiniteText) << '\n';
}

// The answers at fixed times or horizons, one block each.
void writeFixedTimes(const AnalysisReport& result,
                     const std::vector<FixedTimeResult>& answers,
                     bool survival,
                     std::ostream& out) {
  // `survival` picks the heading and which intervals are printed, and holds for the whole list;
  // survival and restricted mean answers therefore come in separate calls.
  for (const FixedTimeResult& answer : answers) {
    writeAnswerHeading(
        survival ? "Survival at time" : "Restricted mean survival time to", answer, out);
    writeGroupEstimate(result, 1, answer.group1, survival, out);
    writeGroupEstimate(result, 2, answer.group2, survival, out);
    writeDifferenceEstimate(result, answer.difference, survival, out);
  }
}

}  // namespace

// The second part appears only if rows of other groups were left out, so the usual text stays
// short. Both counts are printed as they stand, without being added up.
std::string leftOutText(const StudyTable& table) {
  std::string text = std::to_string(table.rowsLeftOut) + " left out for missing values";
  if (table.rowsOtherGroups > 0) {
    text += ", " + std::to_string(table.rowsOtherGroups) + " of other groups";
  }
  return text;
}

// The top-level order of the report. Blocks after the first begin with a line break of their own,
// so one that is left out leaves no gap and no doubled blank line.
void writeText(const AnalysisReport& result, std::ostream& out) {
  const StudyTable& table = result.table;
  out << "Data: " << table.file << '\n';
  out << "  rows: " << table.rowsRead << " read, " << table.rowsUsed << " used, "
      << leftOutText(table) << '\n';
  for (int group = 1; group <= 2; ++group) {
    const GroupCount& summary = table.groups[group - 1];
    out << "  group " << group << ": " << quoted(summary.label) << ", " << summary.rows << " rows, "
        << summary.events << " events\n";
  }
  const std::string statusReading = statusReadingText(table.statusCodes);
  // An empty reading means there is nothing to tell about the status codes, and the line is
  // dropped.
  if (!statusReading.empty()) out << "  status: " << statusReading << '\n';
  for (const StudyCovariate& covariate : table.covariates) {
    if (!covariate.isFactor()) continue;
    out << "  factor " << quoted(covariate.name) << ": levels";
    // The first level is marked as the reference, the one without an indicator column: a factor
    // with three levels has two coefficients in the table below.
    for (std::size_t level = 0; level < covariate.levels.size(); ++level) {
      out << (level == 0 ? " " : ", ") << quoted(covariate.levels[level])
          << (level == 0 ? " (reference)" : "");
    }
    out << '\n';
  }
  if (table.covariateNames.empty()) {
    out << "\nFit: no covariates (--covariates none), log partial likelihood "
        << readableText(result.loglik) << '\n';
  } else {
    out << "\nFit: Cox model stratified by group, log partial likelihood "
        << readableText(result.loglik) << '\n';
    writeCoefficients(result, out);
  }
  if (!result.warningTexts.empty()) {
    out << "\nWarnings of the fit:\n";
    for (const std::string& warning : result.warningTexts) out << "  " << warning << '\n';
  }
  writeMethod(result, out);
  // Prints a profile's band once, ahead of its first query. With the profile indices 0, 0, 1 the
  // bands come before queries 1 and 3. This counts on the queries of a profile standing together;
  // if they were interleaved, a band would be printed again at each change of profile.
  for (std::size_t q = 0; q < result.queries.size(); ++q) {
    const auto position = static_cast<std::size_t>(result.queries[q].profileIndex);
    const bool first =
        q == 0 || result.queries[q - 1].profileIndex != result.queries[q].profileIndex;
    // With no bands the list is empty and the test fails for any position, so reports without a
    // bootstrap pass through the same loop.
    if (first && position < result.bands.size()) writeBand(result.bands[position], out);
    writeQuery(result, q + 1, result.queries[q], out);
  }
  // Survival comes before restricted means, after all the queries. The flags decide whether
  // answers held in the report are also shown in the text; an empty list prints nothing.
  if (result.survivalInText) writeFixedTimes(result, result.survivalAt, true, out);
  if (result.rmstInText) writeFixedTimes(result, result.rmst, false, out);
}

}  // namespace pctdiff::batch
