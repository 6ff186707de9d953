#include "batch/plot_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "batch/analysis_result.h"
#include "engine/parallel_tasks.h"
#include "plot/axis_ticks.h"
#include "plot/page_layout.h"
#include "text/message_text.h"
#include "text/shortest_text.h"

namespace pctdiff {

namespace {

using plot::complementText;
using plot::valueText;

std::optional<plot::Interval> interval(const std::optional<Limits>& limits) {
  if (!limits) return std::nullopt;
  return plot::Interval{limits->lower, limits->upper};
}

// Why a query's page shows no interval at a level, or nothing when both
// levels have one: no candidate accepted, or a single difference only.
std::string missingIntervalNote(const QueryResult& query) {
  const bool found95 = query.ci95.has_value();
  const bool found90 = query.ci90.has_value();
  const bool point95 = query.singlePoint95.has_value();
  const bool point90 = query.singlePoint90.has_value();
  if (found95 && found90) return {};
  if (!point95 && !point90) {
    return std::string("No candidate difference is accepted at ") + (!found95 && !found90
                                                                         ? "95 % or 90 %."
                                                                     : !found95 ? "95 %."
                                                                                : "90 %.");
  }
  const double point = point95 ? *query.singlePoint95 : *query.singlePoint90;
  const std::string levels = point95 && point90 ? "95 % and 90 %" : point95 ? "95 %" : "90 %";
  std::string note = "Only the single difference " + valueText(point) + " is accepted at " +
                     levels + ", which is no interval.";
  // The 90 % level accepts within the 95 % one: with a single point at 95 %
  // it has that point or nothing.
  if (point95 && !found90 && !point90) {
    note += " No candidate difference is accepted at 90 %.";
  }
  return note;
}

std::string intervalText(const char* level,
                         const std::optional<plot::Interval>& limits,
                         const OpenSides& open = {}) {
  std::string text = std::string(level) + " % interval ";
  if (!limits) return text + "none";
  return text + (open.lower ? "(not closed" : "[" + valueText(limits->lower)) + ", " +
         (open.upper ? "not closed)" : valueText(limits->upper) + "]");
}

// The p-value of the null difference, as the subtitle gives it; empty
// when the query has none.
std::string pValueText(const QueryResult& query, double nullDifference) {
  if (!query.pValue) return {};
  const bool calibrated = query.bootstrap.has_value();
  const std::string relation = !query.pValueBound ? " " : calibrated ? " \u2264 " : " < ";
  return "     p-value" + relation + valueText(*query.pValue) + " (difference " +
         valueText(nullDifference) + ")";
}

// The subtitle of a refused query: the curves that do not fall to the level.
std::string refusalSubtitle(const QueryResult& query, const PlotLabels& labels, double p) {
  const std::string level = complementText(p);
  if (query.outcome == QueryOutcome::kRefusedBoth) {
    return "not estimable: the curves of " + labels.group1 + " and " + labels.group2 +
           " do not fall to " + level;
  }
  const bool first = query.outcome == QueryOutcome::kRefusedGroup1;
  return "not estimable: the curve of " + (first ? labels.group1 : labels.group2) +
         " does not fall to " + level;
}

// Two notes in one line.
std::string joined(const std::string& first, const std::string& second) {
  if (first.empty()) return second;
  if (second.empty()) return first;
  return first + "  " + second;
}

// What the note says of the query's percentile times that rest on fewer
// than kSparseAtRisk at risk in their groups; empty when none does.
std::string sparseNote(const AdjustedStudy& study,
                       const QueryResult& query,
                       const PlotLabels& labels) {
  std::string few;
  const struct {
    int group;
    const std::optional<double>& time;
    const std::string& label;
  } readings[] = {{1, query.time1, labels.group1}, {2, query.time2, labels.group2}};
  for (const auto& reading : readings) {
    if (!reading.time) continue;
    const int atRisk = study.atRisk(reading.group, *reading.time);
    if (atRisk >= kSparseAtRisk) continue;
    few += (few.empty() ? "" : ", ") + reading.label + " on " + std::to_string(atRisk);
  }
  if (few.empty()) return few;
  return "*: read where fewer than " + std::to_string(kSparseAtRisk) + " are at risk (" + few +
         ").";
}

std::string pairText(const PlotLabels& labels) {
  return labels.group1 + " \u2212 " + labels.group2;
}

// The profile as a title names it: "Profile mean", or for a marginal one
// "Profile marginal, marginal over all 137 rows of the study".
std::string profileText(const PlotLabels& labels) {
  std::string text = "Profile " + labels.profile;
  if (!labels.target.empty()) text += ", marginal over " + labels.target;
  return text;
}

// Why the query's level p was refused for one group: its curve does not
// fall to the level within its event times.
std::string refusalNote(int group, const plot::StepCurve& curve, double p, bool marginal) {
  const std::string who = std::string("Refused: the ") + (marginal ? "marginal" : "adjusted") +
                          " curve of group " + std::to_string(group) + " (" + curve.label + ") ";
  const std::string target = "the survival level 1 \u2212 p = " + complementText(p);
  if (curve.survival.empty()) return who + "has no event time, so it stays at 1, above " + target;
  return who + "stays above " + target + " up to its last event time, " +
         valueText(curve.time.back()) + ", where it is " + valueText(curve.survival.back()) + ".";
}

// Why neither group's curve reaches the level, in one short line: where
// each ends.
std::string refusalNoteOfBoth(const plot::StepCurve& one,
                              const plot::StepCurve& two,
                              double p,
                              bool marginal) {
  const auto end = [](const plot::StepCurve& curve) {
    if (curve.survival.empty()) return curve.label + " has no event time";
    return curve.label + " ends at " + valueText(curve.survival.back()) + " (time " +
           valueText(curve.time.back()) + ")";
  };
  return std::string("Refused: neither ") + (marginal ? "marginal" : "adjusted") +
         " curve falls to the survival level 1 \u2212 p = " + complementText(p) +
         " within its event times: " + end(one) + ", " + end(two) + ".";
}

// The stretch on which a percentile time at `level` is interpolated: from
// the last event-time point at or above the level to the next one. None
// when the curve meets the level on a step (the time is then an event time).
std::optional<plot::Chord> chordAt(const plot::StepCurve& curve, double level) {
  // The search runs backwards to find the last step at or above the level. For survival 0.9, 0.7,
  // 0.4 and level 0.5 it stops at 0.7.
  const auto above = std::find_if(
      curve.survival.rbegin(), curve.survival.rend(), [level](double s) { return s >= level; });
  // Without a step at or above the level the chord has no left end, and when the last step is
  // still at or above it there is no right end. The second test also keeps at + 1 below within the
  // vectors.
  if (above == curve.survival.rend() || above == curve.survival.rbegin()) return std::nullopt;
  // Converts the reverse position into a forward index: in the example above rend() - above is 2,
  // so the index is 1 and the chord runs from 0.7 to 0.4.
  const auto at = static_cast<std::size_t>(curve.survival.rend() - above) - 1;
  if (curve.survival[at] == level) return std::nullopt;
  return plot::Chord{
      curve.time[at], curve.survival[at], curve.time[at + 1], curve.survival[at + 1]};
}

// The steps of a curve of `group` given at its times with standard errors.
plot::StepCurve stepCurve(const AdjustedStudy& study,
                          int group,
                          AdjustedCurve curve,
                          const std::string& label,
                          bool bands) {
  plot::StepCurve steps;
  steps.label = label;
  if (bands) {
    CurveBand band = logBand(curve);
    steps.lower = std::move(band.lower);
    steps.upper = std::move(band.upper);
  }
  steps.time = std::move(curve.time);
  steps.survival = std::move(curve.survival);
  const std::vector<double>& censored = study.group(group).censorTimes;
  std::unique_copy(censored.begin(), censored.end(), std::back_inserter(steps.censorTimes));
  return steps;
}

// The chord of a marginal curve drawn on a grid at its percentile time:
// between the curve's values at the event times around it, as chordAt
// finds it on a curve drawn at every event time. None when the time is an
// event time or lies outside the event times.
std::optional<plot::Chord> marginalChordAt(const AdjustedStudy& study,
                                           const MarginalTarget& target,
                                           int group,
                                           CurveForm form,
                                           double time) {
  const std::vector<double>& tau = study.group(group).tau;
  const auto after = std::upper_bound(tau.begin(), tau.end(), time);
  if (after == tau.begin() || after == tau.end() || *(after - 1) == time) return std::nullopt;
  const MarginalPoints ends = marginalCurve(study, target, group, form, {*(after - 1), *after});
  return plot::Chord{*(after - 1), ends.survival[0], *after, ends.survival[1]};
}

}  // namespace

std::vector<double> marginalCurveTimes(const AdjustedGroup& group, double rows) {
  const std::vector<double>& tau = group.tau;
  if (tau.size() <= kMarginalEventTimesDrawn &&
      static_cast<double>(tau.size()) * rows <= kMarginalCurveWork) {
    return tau;
  }
  std::vector<double> times(kMarginalGridTimes);
  const double first = tau.front();
  const double span = tau.back() - first;
  const double last = static_cast<double>(kMarginalGridTimes - 1);
  for (std::size_t i = 0; i < kMarginalGridTimes; ++i) {
    times[i] = first + span * (static_cast<double>(i) / last);
  }
  times.back() = tau.back();
  return times;
}

ProfileCurves conditionalCurves(const AdjustedStudy& study,
                                const double* z,
                                CurveForm form,
                                const PlotLabels& labels,
                                bool bands) {
  return {stepCurve(study, 1, adjustedCurve(study, 1, z, form), labels.group1, bands),
          stepCurve(study, 2, adjustedCurve(study, 2, z, form), labels.group2, bands)};
}

ProfileCurves marginalCurves(const AdjustedStudy& study,
                             const MarginalTarget& target,
                             CurveForm form,
                             const PlotLabels& labels,
                             bool bands,
                             int threads) {
  // Each evaluation sums over the target's rows and the study's.
  const double rows = static_cast<double>(target.n) + static_cast<double>(study.rows().n);
  const auto curve = [&](int group, const std::string& label) {
    return stepCurve(
        study,
        group,
        marginalCurveAt(
            study, target, group, form, marginalCurveTimes(study.group(group), rows), threads),
        label,
        bands);
  };
  return {curve(1, labels.group1), curve(2, labels.group2), &target};
}

plot::QueryPage queryPage(const AdjustedStudy& study,
                          CurveForm form,
                          const QueryResult& query,
                          const PlotLabels& labels,
                          bool bands) {
  return queryPage(study,
                   form,
                   query,
                   labels,
                   conditionalCurves(study, query.covariates.data(), form, labels, bands));
}

plot::QueryPage queryPage(const AdjustedStudy& study,
                          CurveForm form,
                          const QueryResult& query,
                          const PlotLabels& labels,
                          const ProfileCurves& curves) {
  const double p = query.p;
  const bool marginal = curves.marginal();
  plot::QueryPage page;
  page.canvas = labels.canvas;
  page.survivalAxis = labels.survivalAxis;
  page.censorMarks = labels.censorMarks;
  page.p = p;
  page.adjusted = labels.adjusted;
  page.marginal = marginal;
  page.timeLabel = labels.time;
  page.group1 = curves.group1;
  page.group2 = curves.group2;
  page.title = profileText(labels) + ", p = " + text::shortestFixedText(p) + " (survival level " +
               complementText(p) + "): " + pairText(labels);
  const double level = 1.0 - p;
  const struct {
    int group;
    const std::optional<double>& time;
    plot::StepCurve& curve;
  } readings[] = {{1, query.time1, page.group1}, {2, query.time2, page.group2}};
  for (const auto& reading : readings) {
    if (!reading.time) continue;
    reading.curve.percentile = *reading.time;
    // A marginal curve drawn on a grid has no points at the event times
    // around the reading: the chord's ends are evaluated for it.
    const bool onEventTimes = !marginal || reading.curve.time == study.group(reading.group).tau;
    reading.curve.chord =
        onEventTimes ? chordAt(reading.curve, level)
                     : marginalChordAt(study, *curves.target, reading.group, form, *reading.time);
    reading.curve.sparse = study.atRisk(reading.group, *reading.time) < kSparseAtRisk;
  }
  const std::string sparse = sparseNote(study, query, labels);
  // The numbers at risk go under the ticks of the time axis, which the
  // curves and their readings decide.
  page.atRiskTimes = plot::queryLayout(page).curves.x.ticks;
  for (const double time : page.atRiskTimes) {
    page.group1.atRisk.push_back(study.atRisk(1, time));
    page.group2.atRisk.push_back(study.atRisk(2, time));
  }

  if (!query.difference) {
    page.subtitle = refusalSubtitle(query, labels, p);
    if (query.outcome == QueryOutcome::kRefusedBoth) {
      page.note = refusalNoteOfBoth(page.group1, page.group2, p, marginal);
    } else {
      const int group = query.outcome == QueryOutcome::kRefusedGroup1 ? 1 : 2;
      page.note = refusalNote(group, group == 1 ? page.group1 : page.group2, p, marginal);
    }
    page.note = joined(page.note, sparse);
    if (marginal) page.footnote = kMarginalStatisticFootnote;
    return page;
  }
  const std::optional<plot::Interval> ci95 = interval(query.ci95);
  const std::optional<plot::Interval> ci90 = interval(query.ci90);
  page.subtitle = "difference " + valueText(*query.difference) + "     " +
                  intervalText("95", ci95, query.open95) + "     " +
                  intervalText("90", ci90, query.open90) + pValueText(query, labels.nullDifference);
  page.note = joined(missingIntervalNote(query), sparse);
  if (batch::manyReplicatesLeftOut(query)) {
    const BootstrapCounts& counts = *query.bootstrap;
    page.note = joined(page.note,
                       "The bootstrap left out " + std::to_string(counts.leftOut()) + " of its " +
                           std::to_string(counts.made()) + " replicates, more than " +
                           text::shortestFixedText(kLeftOutWarningShare * 100) + " %.");
  }
  if (marginal) {
    page.footnote = kMarginalStatisticFootnote;
    return page;
  }
  if (!labels.statisticPanel) return page;
  // A query whose calibration kept too few replicates has no critical
  // values of its own; its panel shows the test's.
  const auto [crit95, crit90] = query.critical.value_or(testCriticalValues());

  // Pairs whose statistic lies far above the panel are left out: they
  // cost time and would be drawn nowhere.
  StatisticSteps steps =
      smallestStatistics(study,
                         query.covariates.data(),
                         p,
                         form,
                         kStatisticDrawnUpTo * plot::kStatisticAxisCritMultiple * crit95);
  plot::StatisticProfile statistic;
  statistic.start = std::move(steps.start);
  statistic.value = std::move(steps.value);
  statistic.end = steps.end;
  // The full range of candidates: the differences of the two groups' event
  // times, from the smallest to the largest.
  const std::vector<double>& tau1 = study.group(1).tau;
  const std::vector<double>& tau2 = study.group(2).tau;
  if (!tau1.empty() && !tau2.empty()) {
    statistic.low = tau1.front() - tau2.back();
    statistic.high = tau1.back() - tau2.front();
  }
  statistic.crit95 = crit95;
  statistic.crit90 = crit90;
  statistic.ci95 = ci95;
  statistic.ci90 = ci90;
  statistic.difference = *query.difference;
  page.statistic = std::move(statistic);
  return page;
}

std::optional<plot::SummaryPage> summaryPage(std::span<const QueryResult> queries,
                                             const PlotLabels& labels,
                                             const AdjustedStudy* study) {
  plot::SummaryPage page;
  page.canvas = labels.canvas;
  std::vector<double> without;
  std::vector<double> sparse;
  std::size_t withDifference = 0;
  for (const QueryResult& query : queries) {
    plot::SummaryPoint point{query.p, query.difference, interval(query.ci95), interval(query.ci90)};
    point.simultaneous95 = interval(query.simultaneous95);
    point.simultaneous90 = interval(query.simultaneous90);
    point.sparse =
        study != nullptr && query.difference && !sparseNote(*study, query, labels).empty();
    if (point.sparse) sparse.push_back(query.p);
    if (query.difference) {
      ++withDifference;
    } else {
      without.push_back(query.p);
    }
    page.points.push_back(point);
  }
  if (withDifference < kSummaryMinimumLevels) return std::nullopt;
  std::stable_sort(page.points.begin(), page.points.end(), [](const auto& a, const auto& b) {
    return a.p < b.p;
  });
  std::sort(without.begin(), without.end());

  page.title = profileText(labels) + ": difference of the percentile times, " + pairText(labels);
  page.subtitle = "at each level p, with its 95 % and 90 % intervals";
  if (plot::hasSimultaneous(page)) page.subtitle += ", and the simultaneous bands over the levels";
  if (!without.empty()) {
    page.note = "Not estimable (a curve does not fall to 1 \u2212 p):";
    for (std::size_t i = 0; i < without.size(); ++i) {
      page.note += (i == 0 ? " p = " : ", ") + text::shortestFixedText(without[i]);
    }
  }
  if (!sparse.empty()) {
    std::sort(sparse.begin(), sparse.end());
    std::string levels;
    for (std::size_t i = 0; i < sparse.size(); ++i) {
      levels += (i == 0 ? "p = " : ", ") + text::shortestFixedText(sparse[i]);
    }
    page.note = joined(page.note,
                       "Ringed (" + levels + "): a percentile time rests on fewer than " +
                           std::to_string(kSparseAtRisk) + " at risk.");
  }
  page.timeLabel = labels.time;
  page.adjusted = labels.adjusted;
  page.marginal = !labels.target.empty();
  page.group1 = labels.group1;
  page.group2 = labels.group2;
  return page;
}

plot::RmstPage rmstPage(const FixedTimeResult& rmst,
                        const PlotLabels& labels,
                        const ProfileCurves& curves) {
  plot::RmstPage page;
  page.canvas = labels.canvas;
  page.survivalAxis = labels.survivalAxis;
  page.censorMarks = labels.censorMarks;
  page.tau = rmst.time;
  page.rmst1 = rmst.group1.estimate;
  page.rmst2 = rmst.group2.estimate;
  page.adjusted = labels.adjusted;
  page.marginal = curves.marginal();
  page.timeLabel = labels.time;
  for (plot::StepCurve* curve : {&page.group1, &page.group2}) {
    const plot::StepCurve& drawn = curve == &page.group1 ? curves.group1 : curves.group2;
    curve->label = drawn.label;
    curve->time = drawn.time;
    curve->survival = drawn.survival;
    curve->censorTimes = drawn.censorTimes;
  }
  page.title =
      profileText(labels) + ": RMST to \u03c4 = " + valueText(rmst.time) + ", " + pairText(labels);
  const DifferenceEstimate& difference = rmst.difference;
  page.subtitle = "difference " + valueText(difference.estimate) + " (se " +
                  valueText(difference.se) + ")     " +
                  intervalText("95", interval(difference.ci95));
  if (difference.pValue) page.subtitle += "     p-value " + valueText(*difference.pValue);
  return page;
}

}  // namespace pctdiff
