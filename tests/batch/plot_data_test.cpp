// The page data of the plots, from the adjusted engine on the veteran study
// (examples/veteran.csv with R's fit): the curves, bands, censoring marks
// and numbers at risk against the engine and the data, the percentile
// readings on the curves as drawn, the statistic panel and the summaries.

#include "batch/plot_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "batch/plot_writer.h"
#include "engine/marginal_curve.h"
#include "plot/golden_svg.h"
#include "plot/page_layout.h"
#include "support/golden_file.h"
#include "veteran_plots.h"

namespace pctdiff {
namespace {

using testing::kCrit90;
using testing::kCrit95;
using testing::VeteranPlots;
using testing::veteranPlots;

// The groups as the pages show labels of the data, quoted.
const PlotLabels kLabels{"\"standard\"", "\"test\"", "days", "mean"};
constexpr CurveForm kForm = CurveForm::kExponential;

// The covariates at their means, or with the Karnofsky score at 99, under
// which both curves stay above the level 0.1 (p = 0.9 is refused).
std::vector<double> profile(bool karno99) {
  std::vector<double> z = veteranPlots().table.means;
  if (karno99) z[0] = 99.0;
  return z;
}

// A query as the run answers it (`result`), the engine's answer it was
// made from, and its page.
struct Query {
  AdjustedAnswer answer;
  QueryResult result;
  plot::QueryPage page;
};

Query query(const std::vector<double>& z, double p, bool bands = true) {
  const AdjustedStudy& study = veteranPlots().study;
  Query q{answerAdjusted(study, z.data(), p, kForm, kCrit95, kCrit90), {}, {}};
  q.result.covariates = z;
  q.result.p = p;
  setAnswer(q.answer, q.result);
  q.result.critical = CriticalValues{kCrit95, kCrit90};
  q.page = queryPage(study, kForm, q.result, kLabels, bands);
  return q;
}

const double kLevels[] = {0.005, 0.1, 0.25, 0.5, 0.75, 0.9, 0.99};

TEST(LogBand, TheLogTransformOfSurvivalSoftwareClippedToTheUnitInterval) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  AdjustedCurve curve;
  curve.survival = {0.5, 0.95, 0.02, 0.0, 0.4, 0.3};
  curve.se = {0.1, 0.2, 0.001, 0.0, inf, nan};
  curve.time.resize(curve.survival.size());
  const CurveBand band = logBand(curve);
  // exp(1.959964 * 0.1 / 0.5) = 1.479927 (a hand computation).
  EXPECT_NEAR(band.lower[0], 0.5 / 1.479927, 1e-6);
  EXPECT_NEAR(band.upper[0], 0.5 * 1.479927, 1e-6);
  EXPECT_NEAR(band.lower[1], 0.95 / std::exp(1.959964 * 0.2 / 0.95), 1e-6);
  EXPECT_EQ(band.upper[1], 1.0);
  EXPECT_NEAR(band.lower[2], 0.02 / std::exp(1.959964 * 0.05), 1e-8);
  for (std::size_t i = 3; i < curve.survival.size(); ++i) {
    EXPECT_TRUE(std::isnan(band.lower[i]) && std::isnan(band.upper[i])) << i;
  }
}

TEST(QueryPage, CurvesBandsAndCensoringAreTheEnginesAndTheDatas) {
  const testing::VeteranPlots& veteran = veteranPlots();
  for (const bool karno99 : {false, true}) {
    const std::vector<double> z = profile(karno99);
    for (const double p : kLevels) {
      SCOPED_TRACE(::testing::Message() << (karno99 ? "karno 99" : "mean") << ", p " << p);
      const Query q = query(z, p);
      const plot::StepCurve* curves[] = {&q.page.group1, &q.page.group2};
      for (const int group : {1, 2}) {
        const plot::StepCurve& drawn = *curves[group - 1];
        const AdjustedCurve curve = adjustedCurve(veteran.study, group, z.data(), kForm);
        ASSERT_GT(curve.time.size(), 10u);
        EXPECT_EQ(drawn.label, group == 1 ? "\"standard\"" : "\"test\"");
        EXPECT_EQ(drawn.time, curve.time);
        EXPECT_EQ(drawn.survival, curve.survival);
        // The band lies between the curve's limits: it holds the curve and
        // stays within [0, 1].
        ASSERT_EQ(drawn.lower.size(), curve.time.size());
        ASSERT_EQ(drawn.upper.size(), curve.time.size());
        for (std::size_t i = 0; i < curve.time.size(); ++i) {
          if (std::isnan(drawn.lower[i])) continue;
          EXPECT_LE(0.0, drawn.lower[i]);
          EXPECT_LE(drawn.lower[i], drawn.survival[i]);
          EXPECT_LE(drawn.survival[i], drawn.upper[i]);
          EXPECT_LE(drawn.upper[i], 1.0);
          EXPECT_LT(drawn.lower[i], drawn.upper[i]) << i;
        }
        // One mark per censoring time of the group in the data.
        std::vector<double> censored;
        for (int row = 0; row < veteran.rows(); ++row) {
          if (veteran.group(row) == group && veteran.event[static_cast<std::size_t>(row)] == 0)
            censored.push_back(veteran.time(row));
        }
        std::sort(censored.begin(), censored.end());
        censored.erase(std::unique(censored.begin(), censored.end()), censored.end());
        ASSERT_FALSE(censored.empty());
        EXPECT_EQ(drawn.censorTimes, censored);
      }
    }
  }
  const Query bare = query(profile(false), 0.5, false);
  EXPECT_TRUE(bare.page.group1.lower.empty() && bare.page.group1.upper.empty());
  EXPECT_TRUE(bare.page.group2.lower.empty() && bare.page.group2.upper.empty());
}

TEST(QueryPage, TheNumbersAtRiskAreTheCountsOfTheDataAtTheTimeAxisTicks) {
  const testing::VeteranPlots& veteran = veteranPlots();
  for (const double p : {0.1, 0.5, 0.9}) {
    SCOPED_TRACE(p);
    const Query q = query(profile(false), p);
    EXPECT_EQ(q.page.atRiskTimes, plot::queryLayout(q.page).curves.x.ticks);
    ASSERT_GE(q.page.atRiskTimes.size(), 5u);
    const plot::StepCurve* curves[] = {&q.page.group1, &q.page.group2};
    for (const int group : {1, 2}) {
      const std::vector<int>& drawn = curves[group - 1]->atRisk;
      ASSERT_EQ(drawn.size(), q.page.atRiskTimes.size());
      for (std::size_t i = 0; i < drawn.size(); ++i) {
        const double time = q.page.atRiskTimes[i];
        int count = 0;
        for (int row = 0; row < veteran.rows(); ++row)
          count += veteran.group(row) == group && veteran.time(row) >= time;
        EXPECT_EQ(drawn[i], count) << "group " << group << " at " << time;
      }
      // Everyone is at risk at 0; the tail of the axis holds few.
      EXPECT_EQ(drawn.front(), veteran.table.groups[static_cast<std::size_t>(group - 1)].rows);
      EXPECT_LT(drawn.back(), 10);
    }
  }
}

TEST(QueryPage, EachPercentileTimeLiesOnTheCurveAsDrawn) {
  int chords = 0;
  for (const bool karno99 : {false, true}) {
    for (const double p : kLevels) {
      SCOPED_TRACE(::testing::Message() << (karno99 ? "karno 99" : "mean") << ", p " << p);
      const Query q = query(profile(karno99), p);
      const double level = 1.0 - p;
      const struct {
        bool defined;
        double time;
        const plot::StepCurve& curve;
      } groups[] = {{q.answer.timeDefined1, q.answer.Q1, q.page.group1},
                    {q.answer.timeDefined2, q.answer.Q2, q.page.group2}};
      for (const auto& group : groups) {
        const plot::StepCurve& curve = group.curve;
        ASSERT_EQ(curve.percentile.has_value(), group.defined);
        if (!group.defined) {
          EXPECT_FALSE(curve.chord);
          continue;
        }
        EXPECT_EQ(*curve.percentile, group.time);
        const std::vector<double>& t = curve.time;
        const std::vector<double>& s = curve.survival;
        if (curve.chord) {
          // Read off the chord between two neighbouring event-time points
          // of the curve, which passes through (time, 1 - p).
          ++chords;
          const plot::Chord& chord = *curve.chord;
          const auto from = std::find(t.begin(), t.end(), chord.fromTime);
          ASSERT_NE(from, t.end());
          const auto i = static_cast<std::size_t>(from - t.begin());
          ASSERT_LT(i + 1, t.size());
          EXPECT_EQ(chord.toTime, t[i + 1]);
          EXPECT_EQ(chord.fromSurvival, s[i]);
          EXPECT_EQ(chord.toSurvival, s[i + 1]);
          EXPECT_GE(s[i], level);
          EXPECT_LT(s[i + 1], level);
          const double onChord = s[i] + (group.time - t[i]) * (s[i + 1] - s[i]) / (t[i + 1] - t[i]);
          EXPECT_NEAR(onChord, level, 1e-12);
        } else {
          // Otherwise on a vertical stretch of the steps: at an event time
          // where the curve drops through the level.
          const auto at = std::find(t.begin(), t.end(), group.time);
          ASSERT_NE(at, t.end()) << group.time;
          const auto i = static_cast<std::size_t>(at - t.begin());
          EXPECT_GE(i == 0 ? 1.0 : s[i - 1], level);
          EXPECT_LE(s[i], level);
        }
      }
    }
  }
  EXPECT_GT(chords, 10);
}

TEST(QueryPage, TheStatisticPanelHoldsTheLimitsZoomedAndNamesTheFullRange) {
  const AdjustedStudy& study = veteranPlots().study;
  const std::vector<double> z = profile(false);
  for (const double p : {0.1, 0.5, 0.9}) {
    SCOPED_TRACE(p);
    const Query q = query(z, p);
    ASSERT_EQ(q.answer.outcome, QueryOutcome::kAnswered);
    ASSERT_TRUE(q.page.statistic);
    const plot::StatisticProfile& statistic = *q.page.statistic;
    const StatisticSteps steps =
        smallestStatistics(study,
                           z.data(),
                           p,
                           kForm,
                           kStatisticDrawnUpTo * plot::kStatisticAxisCritMultiple * kCrit95);
    EXPECT_EQ(statistic.start, steps.start);
    EXPECT_EQ(statistic.value, steps.value);
    EXPECT_EQ(statistic.end, steps.end);
    // The full range: the differences of the event times, -996 to 552.
    EXPECT_EQ(statistic.low, study.group(1).tau.front() - study.group(2).tau.back());
    EXPECT_EQ(statistic.high, study.group(1).tau.back() - study.group(2).tau.front());
    EXPECT_LT(statistic.low, -900.0);
    EXPECT_GT(statistic.high, 500.0);
    EXPECT_EQ(statistic.difference, q.answer.difference);
    EXPECT_EQ(statistic.crit95, kCrit95);
    EXPECT_EQ(statistic.crit90, kCrit90);
    ASSERT_TRUE(statistic.ci95 && statistic.ci90);
    EXPECT_EQ(statistic.ci95->lower, q.answer.ci95.lower);
    EXPECT_EQ(statistic.ci95->upper, q.answer.ci95.upper);
    EXPECT_EQ(statistic.ci90->lower, q.answer.ci90.lower);
    EXPECT_EQ(statistic.ci90->upper, q.answer.ci90.upper);

    // The panel shows both limits with a margin of the interval's width on
    // either side, and is zoomed: for the narrower intervals, far narrower
    // than the full range.
    const plot::PanelFrame panel = *plot::queryLayout(q.page).statistic;
    const double width = q.answer.ci95.upper - q.answer.ci95.lower;
    EXPECT_LE(panel.x.lo, q.answer.ci95.lower - width);
    EXPECT_GE(panel.x.hi, q.answer.ci95.upper + width);
    if (p < 0.9) {
      EXPECT_LT(panel.x.hi - panel.x.lo, 0.25 * (statistic.high - statistic.low));
    }
    // A note only for a reading where few are at risk (the late levels).
    const bool sparse = q.page.group1.sparse || q.page.group2.sparse;
    EXPECT_EQ(q.page.note.empty(), !sparse) << q.page.note;
  }
}

TEST(QueryPage, ARefusedQueryHasItsCurvesAndANoteButNoStatistic) {
  const Query q = query(profile(true), 0.9);
  ASSERT_EQ(q.answer.outcome, QueryOutcome::kRefusedBoth);
  EXPECT_EQ(q.page.subtitle,
            "not estimable: the curves of \"standard\" and \"test\" do not fall to 0.1");
  EXPECT_EQ(q.page.note.rfind("Refused: neither adjusted curve falls to the survival level 1 "
                              "\u2212 p = 0.1 within its event times: \"standard\" ends at ",
                              0),
            0u)
      << q.page.note;
  EXPECT_NE(q.page.note.find(", \"test\" ends at "), std::string::npos) << q.page.note;
  EXPECT_EQ(q.page.subtitle.find("no difference"), std::string::npos);
  EXPECT_FALSE(q.page.statistic);
  EXPECT_FALSE(q.page.group1.percentile);
  EXPECT_FALSE(q.page.group2.percentile);
  EXPECT_FALSE(q.page.group1.time.empty());
  EXPECT_EQ(q.page.title,
            "Profile mean, p = 0.9 (survival level 0.1): \"standard\" \u2212 \"test\"");
}

// A calibrated query that left out more than a quarter of its replicates
// says so in its page's note, as its status does; at a quarter it does not.
TEST(QueryPage, ManyReplicatesLeftOutAreNoted) {
  const AdjustedStudy& study = veteranPlots().study;
  for (const auto& [counts, noted] : {std::pair{BootstrapCounts{149, 30, 21}, true},
                                      std::pair{BootstrapCounts{150, 30, 20}, false}}) {
    Query q = query(profile(false), 0.5);
    q.result.bootstrap = counts;
    const plot::QueryPage page = queryPage(study, kForm, q.result, kLabels, false);
    EXPECT_EQ(page.note == "The bootstrap left out 51 of its 200 replicates, more than 25 %.",
              noted)
        << page.note;
    if (!noted) {
      EXPECT_EQ(page.note, "");
    }
  }
}

TEST(SummaryPage, EveryLevelAskedIsAPointInLevelOrderTheRefusedOnesWithoutADifference) {
  // Levels in the order a user might give them, one of them refused.
  const std::vector<double> levels = {0.6, 0.9, 0.25, 0.005, 0.5};
  std::vector<AdjustedAnswer> answers;
  std::vector<QueryResult> results;
  for (const double p : levels) {
    const Query q = query(profile(true), p);
    answers.push_back(q.answer);
    results.push_back(q.result);
  }
  const std::optional<plot::SummaryPage> page = summaryPage(results, kLabels);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->group1, "\"standard\"");
  EXPECT_EQ(page->group2, "\"test\"");
  EXPECT_EQ(page->timeLabel, "days");
  EXPECT_EQ(page->title,
            "Profile mean: difference of the percentile times, \"standard\" \u2212 \"test\"");
  EXPECT_NE(page->note.find("p = 0.9"), std::string::npos) << page->note;
  const std::vector<std::size_t> order = {3, 2, 4, 0, 1};  // 0.005, 0.25, 0.5, 0.6, 0.9
  ASSERT_EQ(page->points.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const plot::SummaryPoint& point = page->points[i];
    const AdjustedAnswer& answer = answers[order[i]];
    SCOPED_TRACE(point.p);
    EXPECT_EQ(point.p, levels[order[i]]);
    EXPECT_EQ(point.difference.has_value(), answer.timeDefined1 && answer.timeDefined2);
    if (point.difference) {
      EXPECT_EQ(*point.difference, answer.difference);
    }
    EXPECT_EQ(point.ci95.has_value(), answer.ci95.found);
    EXPECT_EQ(point.ci90.has_value(), answer.ci90.found);
    if (point.ci95) {
      EXPECT_EQ(point.ci95->lower, answer.ci95.lower);
      EXPECT_EQ(point.ci95->upper, answer.ci95.upper);
    }
  }
  EXPECT_FALSE(page->points.back().difference);
  EXPECT_FALSE(plot::hasSimultaneous(*page));
  // Two levels with a difference are too few for a summary.
  EXPECT_FALSE(summaryPage(std::span<const QueryResult>(results).first(3), kLabels));
}

TEST(SummaryPage, CarriesEachLevelsSimultaneousIntervalsAndSaysSo) {
  std::vector<QueryResult> results;
  for (const double p : {0.25, 0.5, 0.6}) results.push_back(query(profile(true), p).result);
  results[0].simultaneous95 = Limits{-50.0, 40.0};
  results[0].simultaneous90 = Limits{-45.0, 35.0};
  results[2].simultaneous95 = Limits{-80.0, 90.0};
  const std::optional<plot::SummaryPage> page = summaryPage(results, kLabels);
  ASSERT_TRUE(page);
  ASSERT_EQ(page->points.size(), 3u);
  ASSERT_TRUE(page->points[0].simultaneous95);
  EXPECT_EQ(page->points[0].simultaneous95->lower, -50.0);
  EXPECT_EQ(page->points[0].simultaneous90->upper, 35.0);
  EXPECT_FALSE(page->points[1].simultaneous95);
  EXPECT_EQ(page->points[2].simultaneous95->upper, 90.0);
  EXPECT_FALSE(page->points[2].simultaneous90);
  EXPECT_NE(page->subtitle.find("simultaneous bands over the levels"), std::string::npos)
      << page->subtitle;
}

TEST(AnalysisPages, AProfileGivenTwiceHasASummaryOfItsOwnAndBandsCanBeLeftOut) {
  const std::vector<double> means = veteranPlots().table.means;
  const std::vector<double> levels = {0.25, 0.5, 0.6};
  const batch::AnalysisReport result = testing::veteranResult(
      {{"mean", means}, {"mean", means}, {"karno=99", profile(true)}}, levels);
  const std::vector<plot::Page> pages = batch::analysisPlotPages(result, {});
  ASSERT_EQ(pages.size(), 9u + 3u);
  for (std::size_t i = 0; i < 9; ++i) {
    const auto& page = std::get<plot::QueryPage>(pages[i]);
    EXPECT_FALSE(page.group1.lower.empty());
    EXPECT_EQ(page.p, levels[i % 3]);
  }
  const char* titles[] = {
      "Profile mean (profile 1): ", "Profile mean (profile 2): ", "Profile karno=99: "};
  for (std::size_t k = 0; k < 3; ++k) {
    const auto& summary = std::get<plot::SummaryPage>(pages[9 + k]);
    EXPECT_EQ(summary.title.rfind(titles[k], 0), 0u) << summary.title;
    ASSERT_EQ(summary.points.size(), 3u);
  }
  EXPECT_EQ(
      std::get<plot::QueryPage>(pages[3]).title.rfind("Profile mean (profile 2), p = 0.25", 0), 0u);

  for (const plot::Page& page : batch::analysisPlotPages(result, batch::PlotChoices{false})) {
    if (const auto* query = std::get_if<plot::QueryPage>(&page)) {
      EXPECT_TRUE(query->group1.lower.empty() && query->group2.upper.empty());
    }
  }
}

// The marginal profile of every row of the study, and of group LABEL's.
Profile marginalProfile(const std::string& group = "") {
  Profile profile;
  profile.name = group.empty() ? "marginal" : "marginal:" + group;
  profile.estimand = Estimand::kMarginal;
  if (!group.empty()) {
    profile.target.kind = TargetKind::kGroup;
    profile.target.group = group;
  }
  return profile;
}

// A run of the engine on `table` with its plot pages, as `analyse --plot`
// makes them (`words`: with the report's words for the targets).
struct PlottedRun {
  batch::AnalysisReport report;
  std::vector<plot::Page> pages;
};

PlottedRun plottedRun(const StudyTable& table, const AnalysisRequest& request, bool words = true) {
  PlottedRun run{batch::reportOf(table, runAnalysis(table, request)), {}};
  if (words) run.report.targetWords = batch::targetTexts(run.report, request.profiles, "");
  run.pages = batch::analysisPlotPages(run.report, {});
  return run;
}

// The linear reading of the chord at `level`: where it crosses it.
double chordReading(const plot::Chord& chord, double level) {
  return chord.fromTime + (chord.fromSurvival - level) / (chord.fromSurvival - chord.toSurvival) *
                              (chord.toTime - chord.fromTime);
}

// Checks that a marginal page's curve is the marginal curve at the times
// drawn, with its log-scale band, and that its reading lies on its chord,
// whose ends are the curve at two neighbouring event times.
void expectMarginalCurve(const plot::StepCurve& curve,
                         const AnalysisResult& result,
                         const MarginalTarget& target,
                         int group,
                         const std::optional<double>& reading,
                         double level) {
  const AdjustedStudy& study = result.adjusted;
  ASSERT_FALSE(curve.time.empty());
  const double rows = static_cast<double>(target.n) + static_cast<double>(study.rows().n);
  EXPECT_EQ(curve.time, marginalCurveTimes(study.group(group), rows));
  const MarginalPoints expected = marginalCurve(study, target, group, result.form, curve.time);
  EXPECT_EQ(curve.survival, expected.survival);
  const CurveBand band = logBand(expected.survival, expected.se);
  // The same limits, NaN where the band has none: the first step that
  // differs, or none.
  const auto firstDifference = [](const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return std::string("sizes ") + std::to_string(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i] && !(std::isnan(a[i]) && std::isnan(b[i]))) {
        return "step " + std::to_string(i) + ": " + std::to_string(a[i]);
      }
    }
    return std::string();
  };
  EXPECT_EQ(firstDifference(curve.lower, band.lower), "");
  EXPECT_EQ(firstDifference(curve.upper, band.upper), "");
  ASSERT_TRUE(reading);
  ASSERT_TRUE(curve.percentile);
  EXPECT_EQ(*curve.percentile, *reading);
  ASSERT_TRUE(curve.chord);
  const plot::Chord& chord = *curve.chord;
  const std::vector<double>& tau = study.group(group).tau;
  const auto from = std::find(tau.begin(), tau.end(), chord.fromTime);
  ASSERT_NE(from, tau.end());
  ASSERT_NE(from + 1, tau.end());
  EXPECT_EQ(*(from + 1), chord.toTime);
  const MarginalPoints ends =
      marginalCurve(study, target, group, result.form, {chord.fromTime, chord.toTime});
  EXPECT_EQ(chord.fromSurvival, ends.survival[0]);
  EXPECT_EQ(chord.toSurvival, ends.survival[1]);
  EXPECT_NEAR(chordReading(chord, level), *reading, 1e-9 * std::fabs(*reading));
}

// A marginal page draws each group's marginal curve, on veteran at every
// event time, over the target asked; it names the estimand and has no
// statistic panel, which its footnote explains.
TEST(MarginalPages, EachCurveIsTheMarginalCurveAtTheTimesDrawn) {
  const VeteranPlots& veteran = veteranPlots();
  AnalysisRequest request;
  request.profiles = {marginalProfile(), marginalProfile("test")};
  request.levels = {0.5};
  const PlottedRun run = plottedRun(veteran.table, request);
  ASSERT_EQ(run.pages.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(request.profiles[k].name);
    const auto& page = std::get<plot::QueryPage>(run.pages[k]);
    const QueryResult& query = run.report.queries[k];
    const MarginalTarget& target = run.report.targets[k];
    expectMarginalCurve(page.group1, run.report, target, 1, query.time1, 0.5);
    expectMarginalCurve(page.group2, run.report, target, 2, query.time2, 0.5);
    EXPECT_EQ(page.group1.time, veteran.study.group(1).tau);
    EXPECT_TRUE(page.marginal);
    EXPECT_FALSE(page.statistic);
    EXPECT_EQ(page.footnote, kMarginalStatisticFootnote);
    EXPECT_NE(page.title.find("marginal over " + run.report.targetWords[k] + ", p = 0.5"),
              std::string::npos)
        << page.title;
  }
  // Without the report's words, the title counts the target's rows.
  const PlottedRun bare = plottedRun(veteran.table, request, false);
  const auto& page = std::get<plot::QueryPage>(bare.pages[1]);
  const std::string rows = std::to_string(bare.report.targets[1].n) + " rows of its target";
  EXPECT_NE(page.title.find("marginal over the " + rows), std::string::npos) << page.title;
  EXPECT_EQ(run.report.targets[0].n, veteran.rows());
  EXPECT_LT(run.report.targets[1].n, veteran.rows());
}

// Two groups of `rows` rows each, every fifth row of group "B" censored, with one
// covariate: more event times than a page evaluates a marginal curve at.
StudyTable manyEventTimes(int rows) {
  std::mt19937_64 random(11);
  const auto uniform = [&random] {
    return (static_cast<double>(random() >> 11) + 0.5) / 9007199254740992.0;
  };
  std::ostringstream csv;
  csv << "time,status,arm,x\n";
  for (int i = 0; i < 2 * rows; ++i) {
    const double x = uniform();
    const double rate = (i % 2 == 0 ? 0.02 : 0.03) * std::exp(0.8 * x);
    csv << -std::log(uniform()) / rate << ',' << (i % 10 == 9 ? 0 : 1) << ','
        << (i % 2 == 0 ? "A" : "B") << ',' << x << '\n';
  }
  batch::ColumnChoice columns;
  columns.time = "time";
  columns.status = "status";
  columns.group = "arm";
  columns.covariates = {"x"};
  std::istringstream in(csv.str());
  return batch::readStudyTable(in, "many.csv", columns);
}

// With more event times than kMarginalEventTimesDrawn a curve is drawn on
// its grid, its chords evaluated at the event times around the reading.
TEST(MarginalPages, ACurveOfManyEventTimesIsDrawnOnItsGrid) {
  const StudyTable table = manyEventTimes(2600);
  AnalysisRequest request;
  request.profiles = {marginalProfile()};
  request.levels = {0.4};
  const PlottedRun run = plottedRun(table, request);
  ASSERT_EQ(run.pages.size(), 1u);
  const auto& page = std::get<plot::QueryPage>(run.pages[0]);
  const QueryResult& query = run.report.queries[0];
  for (const int g : {1, 2}) {
    SCOPED_TRACE(g);
    const plot::StepCurve& curve = g == 1 ? page.group1 : page.group2;
    const AdjustedGroup& group = run.report.adjusted.group(g);
    ASSERT_GT(group.tau.size(), kMarginalEventTimesDrawn);
    EXPECT_EQ(curve.time.size(), kMarginalGridTimes);
    expectMarginalCurve(
        curve, run.report, run.report.targets[0], g, g == 1 ? query.time1 : query.time2, 0.6);
  }
  // The same curves on one thread and on three.
  for (const int threads : {1, 3}) {
    const ProfileCurves curves = marginalCurves(
        run.report.adjusted, run.report.targets[0], run.report.form, kLabels, true, threads);
    EXPECT_EQ(curves.group1.survival, page.group1.survival) << threads;
    EXPECT_EQ(curves.group2.upper, page.group2.upper) << threads;
  }
}

// Up to kMarginalEventTimesDrawn event times whose evaluation visits at
// most kMarginalCurveWork rows, a marginal curve is taken at each; beyond
// either, at kMarginalGridTimes times evenly spread from the first event
// time to the last.
TEST(MarginalCurveTimes, EveryEventTimeUpToTheLimitsThenAnEvenGrid) {
  const std::size_t most = kMarginalEventTimesDrawn;
  const double rowsAtMost = kMarginalCurveWork / static_cast<double>(most);
  const struct {
    std::size_t count;
    double rows;
    bool eventTimes;
  } cases[] = {
      {0, 1e6, true},
      {1, 1e6, true},
      {3, 274, true},
      {most, rowsAtMost, true},
      {most, rowsAtMost + 1, false},
      {most + 1, 10, false},
      {kMarginalGridTimes, 1e6, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " event times, " + std::to_string(c.rows) + " rows");
    AdjustedGroup group;
    for (std::size_t i = 0; i < c.count; ++i) group.tau.push_back(2.0 + 0.5 * i * i);
    const std::vector<double> times = marginalCurveTimes(group, c.rows);
    if (c.eventTimes) {
      EXPECT_EQ(times, group.tau);
      continue;
    }
    ASSERT_EQ(times.size(), kMarginalGridTimes);
    EXPECT_EQ(times.front(), group.tau.front());
    EXPECT_EQ(times.back(), group.tau.back());
    const double step = (group.tau.back() - group.tau.front()) / (kMarginalGridTimes - 1);
    for (std::size_t i = 1; i < times.size(); ++i) {
      EXPECT_NEAR(times[i] - times[i - 1], step, 1e-9 * step);
    }
  }
}

// A page per profile and horizon after the query pages: the horizon, the
// restricted means and the difference as the engine gives them, drawn on
// the profile's curves (those of its query pages, without their bands).
TEST(RmstPages, OnePerProfileAndHorizonOnTheProfilesCurves) {
  const VeteranPlots& veteran = veteranPlots();
  AnalysisRequest request;
  request.profiles = {Profile{"mean", veteran.table.means}, marginalProfile()};
  request.levels = {0.5};
  request.rmstHorizons = {100.0, 250.0};
  const PlottedRun run = plottedRun(veteran.table, request);
  ASSERT_EQ(run.report.rmst.size(), 4u);
  ASSERT_EQ(run.pages.size(), 2u + 4u);
  EXPECT_EQ(batch::mostPlotPages(2, 1, 2), run.pages.size());
  for (std::size_t k = 0; k < 4; ++k) {
    const FixedTimeResult& rmst = run.report.rmst[k];
    SCOPED_TRACE(rmst.profile + " " + std::to_string(rmst.time));
    const auto& page = std::get<plot::RmstPage>(run.pages[2 + k]);
    const auto& query = std::get<plot::QueryPage>(run.pages[k / 2]);
    EXPECT_EQ(page.tau, request.rmstHorizons[k % 2]);
    EXPECT_EQ(page.rmst1, rmst.group1.estimate);
    EXPECT_EQ(page.rmst2, rmst.group2.estimate);
    EXPECT_EQ(page.marginal, k >= 2);
    for (const auto& [drawn, queried] :
         {std::pair{&page.group1, &query.group1}, std::pair{&page.group2, &query.group2}}) {
      EXPECT_EQ(drawn->time, queried->time);
      EXPECT_EQ(drawn->survival, queried->survival);
      EXPECT_EQ(drawn->censorTimes, queried->censorTimes);
      EXPECT_TRUE(drawn->lower.empty() && drawn->upper.empty() && drawn->atRisk.empty());
      EXPECT_FALSE(drawn->percentile);
    }
    const std::string horizon = "\u03c4 = " + plot::valueText(rmst.time);
    EXPECT_NE(page.title.find(horizon), std::string::npos) << page.title;
    const std::string difference = "difference " + plot::valueText(rmst.difference.estimate) +
                                   " (se " + plot::valueText(rmst.difference.se) + ")";
    EXPECT_EQ(page.subtitle.rfind(difference, 0), 0u) << page.subtitle;
    ASSERT_TRUE(rmst.difference.ci95);
    EXPECT_NE(page.subtitle.find("[" + plot::valueText(rmst.difference.ci95->lower) + ", " +
                                 plot::valueText(rmst.difference.ci95->upper) + "]"),
              std::string::npos)
        << page.subtitle;
  }
}

// A marginal query's page and an RMST page of the veteran study, pinned
// (see support/golden_file.h to rewrite them after a change made on
// purpose).
TEST(MarginalPages, AMarginalPageAndAnRmstPageDrawAsTheirGoldenFiles) {
  const VeteranPlots& veteran = veteranPlots();
  AnalysisRequest request;
  request.profiles = {marginalProfile()};
  request.levels = {0.5};
  request.rmstHorizons = {200.0};
  const PlottedRun run = plottedRun(veteran.table, request);
  ASSERT_EQ(run.pages.size(), 2u);
  EXPECT_TRUE(testing::matchesGolden(plot::drawnSvg(run.pages[0]), "plot/marginal-query.svg"));
  EXPECT_TRUE(testing::matchesGolden(plot::drawnSvg(run.pages[1]), "plot/rmst.svg"));
}

}  // namespace
}  // namespace pctdiff

namespace pctdiff {
namespace {

// A reading where fewer than kSparseAtRisk of its group are at risk is
// marked and named in the note with the count; the median is not (the
// veteran study at its means: "standard" has 6 at risk at its time at
// p = 0.9, 39 at the median).
TEST(QueryPage, APercentileReadWhereFewAreAtRiskIsMarkedAndNoted) {
  const AdjustedStudy& study = veteranPlots().study;
  const std::vector<double> z = profile(false);
  const Query median = query(z, 0.5);
  EXPECT_FALSE(median.page.group1.sparse);
  EXPECT_FALSE(median.page.group2.sparse);
  EXPECT_EQ(median.page.note.find("at risk"), std::string::npos) << median.page.note;
  const Query late = query(z, 0.9);
  ASSERT_TRUE(late.result.time1 && late.result.time2);
  const int atRisk1 = study.atRisk(1, *late.result.time1);
  const int atRisk2 = study.atRisk(2, *late.result.time2);
  EXPECT_EQ(atRisk1, 6);
  EXPECT_EQ(late.page.group1.sparse, atRisk1 < kSparseAtRisk);
  EXPECT_EQ(late.page.group2.sparse, atRisk2 < kSparseAtRisk);
  EXPECT_NE(late.page.note.find("*: read where fewer than 10 are at risk (\"standard\" on 6"),
            std::string::npos)
      << late.page.note;
  // The summary of the levels rings the same levels.
  std::vector<QueryResult> results;
  for (const double p : {0.25, 0.5, 0.9}) results.push_back(query(z, p).result);
  const std::optional<plot::SummaryPage> summary = summaryPage(results, kLabels, &study);
  ASSERT_TRUE(summary);
  ASSERT_EQ(summary->points.size(), 3u);
  EXPECT_FALSE(summary->points[1].sparse);
  EXPECT_TRUE(summary->points[2].sparse);
  EXPECT_NE(summary->note.find("Ringed (p = 0.9)"), std::string::npos) << summary->note;
}

}  // namespace
}  // namespace pctdiff
