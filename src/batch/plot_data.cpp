#include "batch/plot_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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

std::string intervalText(const char* level, const std::optional<plot::Interval>& limits) {
  std::string text = std::string(level) + " % interval ";
  if (!limits) return text + "none";
  return text + "[" + valueText(limits->lower) + ", " + valueText(limits->upper) + "]";
}

std::string pairText(const PlotLabels& labels) {
  return text::quoted(labels.group1) + " \u2212 " + text::quoted(labels.group2);
}

// Why the query's level p was refused for one group: its curve does not
// fall to the level within its event times.
std::string refusalNote(int group, const plot::StepCurve& curve, double p) {
  const std::string who = "Refused: the adjusted curve of group " + std::to_string(group) + " (" +
                          text::quoted(curve.label) + ") ";
  const std::string target = "the survival level 1 \u2212 p = " + complementText(p);
  if (curve.survival.empty()) return who + "has no event time, so it stays at 1, above " + target;
  return who + "stays above " + target + " up to its last event time, " +
         valueText(curve.time.back()) + ", where it is " + valueText(curve.survival.back()) + ".";
}

// The stretch on which a percentile time at `level` is interpolated: from
// the last event-time point at or above the level to the next one. None
// when the curve meets the level on a step (the time is then an event time).
std::optional<plot::Chord> chordAt(const plot::StepCurve& curve, double level) {
  const auto above = std::find_if(
      curve.survival.rbegin(), curve.survival.rend(), [level](double s) { return s >= level; });
  if (above == curve.survival.rend() || above == curve.survival.rbegin()) return std::nullopt;
  const auto at = static_cast<std::size_t>(curve.survival.rend() - above) - 1;
  if (curve.survival[at] == level) return std::nullopt;
  return plot::Chord{
      curve.time[at], curve.survival[at], curve.time[at + 1], curve.survival[at + 1]};
}

plot::StepCurve stepCurve(const AdjustedStudy& study,
                          int group,
                          const double* z,
                          CurveForm form,
                          const std::string& label,
                          bool bands) {
  AdjustedCurve curve = adjustedCurve(study, group, z, form);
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

}  // namespace

CurveBand logBand(const AdjustedCurve& curve) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  CurveBand band;
  band.lower.reserve(curve.survival.size());
  band.upper.reserve(curve.survival.size());
  for (std::size_t i = 0; i < curve.survival.size(); ++i) {
    const double survival = curve.survival[i];
    const double se = curve.se[i];
    if (!(survival > 0.0) || !std::isfinite(se)) {
      band.lower.push_back(nan);
      band.upper.push_back(nan);
      continue;
    }
    const double spread = std::exp(kBandQuantile * se / survival);
    band.lower.push_back(std::clamp(survival / spread, 0.0, 1.0));
    band.upper.push_back(std::clamp(survival * spread, 0.0, 1.0));
  }
  return band;
}

plot::QueryPage queryPage(const AdjustedStudy& study,
                          CurveForm form,
                          const QueryResult& query,
                          const PlotLabels& labels,
                          bool bands) {
  const double* z = query.covariates.data();
  const double p = query.p;
  plot::QueryPage page;
  page.p = p;
  page.adjusted = labels.adjusted;
  page.timeLabel = labels.time;
  page.group1 = stepCurve(study, 1, z, form, labels.group1, bands);
  page.group2 = stepCurve(study, 2, z, form, labels.group2, bands);
  page.title = "Profile " + labels.profile + ", p = " + text::shortestFixedText(p) +
               " (survival level " + complementText(p) + "): " + pairText(labels);
  const double level = 1.0 - p;
  const struct {
    const std::optional<double>& time;
    plot::StepCurve& curve;
  } readings[] = {{query.time1, page.group1}, {query.time2, page.group2}};
  for (const auto& reading : readings) {
    if (!reading.time) continue;
    reading.curve.percentile = *reading.time;
    reading.curve.chord = chordAt(reading.curve, level);
  }
  // The numbers at risk go under the ticks of the time axis, which the
  // curves and their readings decide.
  page.atRiskTimes = plot::queryLayout(page).curves.x.ticks;
  for (const double time : page.atRiskTimes) {
    page.group1.atRisk.push_back(study.atRisk(1, time));
    page.group2.atRisk.push_back(study.atRisk(2, time));
  }

  if (!query.difference) {
    page.subtitle = "no difference";
    const int group = query.outcome == QueryOutcome::kRefusedGroup1 ? 1 : 2;
    page.note = refusalNote(group, group == 1 ? page.group1 : page.group2, p);
    return page;
  }
  const std::optional<plot::Interval> ci95 = interval(query.ci95);
  const std::optional<plot::Interval> ci90 = interval(query.ci90);
  page.subtitle = "difference " + valueText(*query.difference) + "     " +
                  intervalText("95", ci95) + "     " + intervalText("90", ci90);
  page.note = missingIntervalNote(query);
  // A query whose calibration kept too few replicates has no critical
  // values of its own; its panel shows the test's.
  const auto [crit95, crit90] = query.critical.value_or(testCriticalValues());

  // Pairs whose statistic lies far above the panel are left out: they
  // cost time and would be drawn nowhere.
  StatisticSteps steps = smallestStatistics(
      study, z, p, form, kStatisticDrawnUpTo * plot::kStatisticAxisCritMultiple * crit95);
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
                                             const PlotLabels& labels) {
  plot::SummaryPage page;
  std::vector<double> without;
  std::size_t withDifference = 0;
  for (const QueryResult& query : queries) {
    plot::SummaryPoint point{query.p, query.difference, interval(query.ci95), interval(query.ci90)};
    point.simultaneous95 = interval(query.simultaneous95);
    point.simultaneous90 = interval(query.simultaneous90);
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

  page.title =
      "Profile " + labels.profile + ": difference of the percentile times, " + pairText(labels);
  page.subtitle = "at each level p, with its 95 % and 90 % intervals";
  if (plot::hasSimultaneous(page)) page.subtitle += ", and the simultaneous bands over the levels";
  if (!without.empty()) {
    page.note = "No difference (a curve does not reach 1 \u2212 p):";
    for (std::size_t i = 0; i < without.size(); ++i) {
      page.note += (i == 0 ? " p = " : ", ") + text::shortestFixedText(without[i]);
    }
  }
  page.timeLabel = labels.time;
  page.adjusted = labels.adjusted;
  page.group1 = labels.group1;
  page.group2 = labels.group2;
  return page;
}

}  // namespace pctdiff
