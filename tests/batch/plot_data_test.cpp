// The page data of the plots, from the adjusted engine on the veteran study
// (examples/veteran.csv with R's fit): the curves, bands, censoring marks
// and numbers at risk against the engine and the data, the percentile
// readings on the curves as drawn, the statistic panel and the summaries.

#include "batch/plot_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "batch/plot_writer.h"
#include "plot/page_layout.h"
#include "veteran_plots.h"

namespace pctdiff {
namespace {

using testing::kCrit90;
using testing::kCrit95;
using testing::veteranPlots;

const PlotLabels kLabels{"standard", "test", "days", "mean"};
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
        EXPECT_EQ(drawn.label, group == 1 ? "standard" : "test");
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
    EXPECT_TRUE(q.page.note.empty()) << q.page.note;
  }
}

TEST(QueryPage, ARefusedQueryHasItsCurvesAndANoteButNoStatistic) {
  const Query q = query(profile(true), 0.9);
  ASSERT_EQ(q.answer.outcome, QueryOutcome::kRefusedGroup1);
  EXPECT_FALSE(q.page.statistic);
  EXPECT_FALSE(q.page.group1.percentile);
  EXPECT_FALSE(q.page.group2.percentile);
  EXPECT_FALSE(q.page.group1.time.empty());
  EXPECT_EQ(
      q.page.note.rfind("Refused: the adjusted curve of group 1 (\"standard\") stays above", 0), 0u)
      << q.page.note;
  EXPECT_EQ(q.page.title,
            "Profile mean, p = 0.9 (survival level 0.1): \"standard\" \u2212 \"test\"");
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
  EXPECT_EQ(page->group1, "standard");
  EXPECT_EQ(page->group2, "test");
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

}  // namespace
}  // namespace pctdiff
