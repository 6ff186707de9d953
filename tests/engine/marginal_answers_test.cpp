// Marginal (standardized) answers through the front door: their standard
// errors against riskRegression's G-formula, their invariance under the
// covariates' origin, the time unit and the order of the groups, the walk
// that finds the steps worth pairing, and the refusals of a bad request.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/adjusted_curve.h"
#include "engine/analysis.h"
#include "engine/fixed_time_answers.h"
#include "engine/limit_search.h"
#include "engine/marginal_curve.h"
#include "engine/marginal_query.h"
#include "engine/marginal_steps.h"
#include "engine/pair_statistic.h"
#include "numeric/column_major.h"

namespace pctdiff {
namespace {

// One subject of a made or read study. The helpers index by group - 1, so group has to be 1 or 2,
// and event has to be 0 or 1 because tableOf adds it up as a count. x needs a value for each of
// the study's nef covariates.
struct Row {
  double time;
  int event;
  int group;
  std::vector<double> x;
};

// The study of `rows` in the engine's layout (group 1's rows first, as
// every producer orders them), groups labelled `labels`.
StudyTable tableOf(const std::vector<Row>& rows, int nef, std::array<std::string, 2> labels) {
  StudyTable table;
  table.file = "generated.csv";
  for (int k = 0; k < nef; ++k) {
    table.covariateNames.push_back("x" + std::to_string(k + 1));
    table.covariates.push_back({table.covariateNames.back(), {}, k});
  }
  // The labels are set here with zero counts; the row loop below fills in rows and events, with
  // labels[0] going to group 1.
  table.groups = {GroupCount{labels[0], 0, 0}, GroupCount{labels[1], 0, 0}};
  std::vector<Row> ordered;
  // One pass per group puts group 1's rows first and keeps the given order within each group. A
  // study with its groups exchanged therefore reaches the engine with its two blocks in the other
  // order, not just with other group numbers.
  for (const int group : {1, 2}) {
    for (const Row& row : rows) {
      if (row.group == group) ordered.push_back(row);
    }
  }
  const int n = static_cast<int>(ordered.size());
  table.rowsRead = table.rowsUsed = n;
  // Column by column: time, event, group, then the covariates from column 4 on. With 40 rows and 2
  // covariates that is 40 * 5 = 200 values.
  table.data.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(nef + 3), 0.0);
  table.means.assign(static_cast<std::size_t>(nef), 0.0);
  // The leading dimension is kept at 1 or more, so that a study without rows still describes a
  // valid matrix.
  ColMajor<double> data(table.data.data(), std::max(n, 1));
  for (int i = 1; i <= n; ++i) {
    const Row& row = ordered[static_cast<std::size_t>(i - 1)];
    data(i, 1) = row.time;
    data(i, 2) = row.event;
    data(i, 3) = row.group;
    GroupCount& group = table.groups[static_cast<std::size_t>(row.group - 1)];
    ++group.rows;
    // Events are coded 0 or 1, so their sum is the number of events in the group.
    group.events += row.event;
    for (int k = 1; k <= nef; ++k) {
      data(i, k + 3) = row.x[static_cast<std::size_t>(k - 1)];
      // Each value is divided by n before it is added, so the means are complete when the loop
      // ends. With no rows the loop does not run, nothing is divided by 0 and the means stay 0.
      table.means[static_cast<std::size_t>(k - 1)] += row.x[static_cast<std::size_t>(k - 1)] / n;
    }
  }
  return table;
}

// A study of 15 to 60 rows per group with 0 to 2 covariates far from 0 and
// a group effect, times exponential or (every third study) rounded so that
// they tie, a third of the rows or so censored.
struct Generated {
  std::vector<Row> rows;
  // The length of x in each of the rows; it has to be handed to tableOf along with them.
  int nef = 0;
};

// The index fixes the shape of the study: index % 3 is the number of covariates, and the studies
// with rounded times are those with 2 covariates. The random engine is shared by reference, so a
// study also depends on the draws made before it: changing the count or order of studies in a loop
// changes the later ones.
Generated generate(std::mt19937& random, int index) {
  Generated made;
  made.nef = index % 3;
  std::uniform_int_distribution<int> size(15, 60);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (const int group : {1, 2}) {
    const int n = size(random);
    for (int i = 0; i < n; ++i) {
      Row row;
      row.group = group;
      // eta is the log of the hazard ratio; being in group 2 multiplies the hazard by exp(0.4),
      // about 1.49.
      double eta = group == 2 ? 0.4 : 0.0;
      for (int k = 0; k < made.nef; ++k) {
        const double x = normal(random);
        // The recorded covariate is moved and stretched while eta uses the standard normal x.
        // Covariate 1 lies around 100 and covariate 2 around 200, both with standard deviation 10,
        // so the effect is 0.05 per recorded unit.
        row.x.push_back(100.0 * (k + 1) + 10.0 * x);
        eta += 0.5 * x;
      }
      // Minus the log of a uniform draw is exponential with mean 1, so t is exponential with mean
      // 30 * exp(-eta), which gives proportional hazards. For eta = 0.4 the mean is about 20.1
      // instead of 30.
      double t = -std::log(uniform(random)) * std::exp(-eta) * 30.0;
      const double c = -std::log(uniform(random)) * 60.0;
      // Whether the row is an event is settled on the exact times, before any rounding, so that
      // rounding makes ties but turns no event into a censoring.
      row.event = t <= c ? 1 : 0;
      t = std::min(t, c);
      // Rounding up makes 3.2 and 3.9 tie at 4, and keeps a short time such as 0.3 from becoming
      // 0.
      if (index % 3 == 2) t = std::ceil(t);
      // A floor that keeps the time above 0 however small the draw was.
      row.time = std::max(t, 0.01);
      made.rows.push_back(row);
    }
  }
  return made;
}

// The group label matters to a kGroup target and has to be one of the table's labels. For kRows
// the caller still has to set target.rows and target.values, the values column by column.
Profile marginalProfile(TargetKind kind, std::string group = {}) {
  Profile profile;
  profile.name = "marginal";
  profile.estimand = Estimand::kMarginal;
  profile.target.kind = kind;
  profile.target.group = std::move(group);
  return profile;
}

// The shortest follow-up of the two groups.
double followUp(const std::vector<Row>& rows) {
  // Events and censorings count alike here, since follow-up lasts until the last time seen. Group
  // maxima of 40 and 55 give 40, the latest time at which both curves are still observed; later
  // times are refused, as the test of bad requests checks.
  double last[2] = {0.0, 0.0};
  for (const Row& row : rows) {
    last[row.group - 1] = std::max(last[row.group - 1], row.time);
  }
  return std::min(last[0], last[1]);
}

// Two targets at two levels give four queries, and three fixed times are asked of each target. The
// times are fractions below 1 of the follow-up of the rows passed in, so they stay within it, and
// rows with rescaled times get request times rescaled with them. The table analysed needs a group
// labelled "b".
AnalysisRequest marginalRequest(const std::vector<Row>& rows, double timeFactor = 1.0) {
  AnalysisRequest request;
  request.profiles = {marginalProfile(TargetKind::kStudy),
                      marginalProfile(TargetKind::kGroup, "b")};
  request.levels = {0.25, 0.5};
  const double last = followUp(rows) / timeFactor;
  request.survivalTimes = {0.3 * last * timeFactor, 0.7 * last * timeFactor};
  request.rmstHorizons = {0.8 * last * timeFactor};
  return request;
}

// The tolerance is relative to a scale the caller picks, not to the expected value, because a
// difference or a limit may be close to 0. A scale of 100 allows an error of 1e-7.
void expectClose(double actual, double expected, double scale, const std::string& where) {
  EXPECT_NEAR(actual, expected, 1e-9 * scale) << where;
}

// One change of the study that leaves every marginal answer as it was, up
// to rounding: times scaled by `timeFactor` (and the answers' times with
// them), and with `swapped` the groups exchanged (every difference and
// limit negated).
struct Change {
  const char* name;
  double timeFactor;
  bool swapped;
  // Edits a copy of the rows in place. It has to do just what timeFactor and swapped declare,
  // because the test converts the expected answers by those two alone.
  std::function<void(std::vector<Row>&)> apply;
};

// Each generated study is analysed once as it is and once after each change. The answers of the
// changed study are then compared with the unchanged ones, converted by the factor f for times and
// by exchanging the groups and the sign of the differences.
TEST(MarginalAnswers, DoNotDependOnTheCovariatesOriginTheTimeUnitOrTheGroupOrder) {
  const Change changes[] = {
      {"covariate 1 shifted by -58.569",
       1.0,
       false,
       [](std::vector<Row>& rows) {
         for (Row& row : rows) {
           // Every third study has no covariates; the shift then leaves it as it was.
           if (!row.x.empty()) row.x[0] -= 58.569;
         }
       }},
      {"times in thousandths",
       1000.0,
       false,
       [](std::vector<Row>& rows) {
         // Equal times stay equal under the same multiplication, so the ties of the rounded
         // studies survive.
         for (Row& row : rows) row.time *= 1000.0;
       }},
      {"groups exchanged",
       1.0,
       true,
       [](std::vector<Row>& rows) {
         // 3 - group turns 1 into 2 and 2 into 1.
         for (Row& row : rows) row.group = 3 - row.group;
       }},
  };
  // The fixed seed repeats the same studies on each run with a given standard library. The
  // distributions' algorithms are left to the library, so another one may generate other studies.
  std::mt19937 random(28001);
  int compared = 0;
  for (int index = 0; index < 30; ++index) {
    const Generated generated = generate(random, index);
    const AnalysisResult expected = runAnalysis(tableOf(generated.rows, generated.nef, {"a", "b"}),
                                                marginalRequest(generated.rows));
    for (const Change& change : changes) {
      std::vector<Row> rows = generated.rows;
      change.apply(rows);
      // The labels move with the groups, so that "b" still names the same subjects. Otherwise the
      // target of group "b" would average over the other group's covariates and its answers would
      // rightly differ.
      const std::array<std::string, 2> labels = change.swapped
                                                    ? std::array<std::string, 2>{"b", "a"}
                                                    : std::array<std::string, 2>{"a", "b"};
      const AnalysisResult actual =
          runAnalysis(tableOf(rows, generated.nef, labels), marginalRequest(rows));
      const double f = change.timeFactor;
      const double sign = change.swapped ? -1.0 : 1.0;
      const std::string study = "study " + std::to_string(index) + ", " + change.name;
      ASSERT_EQ(actual.queries.size(), expected.queries.size());
      for (std::size_t q = 0; q < expected.queries.size(); ++q) {
        const QueryResult& one = actual.queries[q];
        const QueryResult& two = expected.queries[q];
        const std::string where = study + ", query " + std::to_string(q);
        ASSERT_EQ(one.outcome, two.outcome) << where;
        // After an exchange the engine's group 2 is the former group 1, so its time is the one to
        // hold against the expected time 1.
        const std::optional<double>& time1 = change.swapped ? one.time2 : one.time1;
        const std::optional<double>& time2 = change.swapped ? one.time1 : one.time2;
        ASSERT_EQ(time1.has_value(), two.time1.has_value()) << where;
        ASSERT_EQ(time2.has_value(), two.time2.has_value()) << where;
        if (time1) expectClose(*time1, f * *two.time1, f * 100.0, where + ", time 1");
        if (time2) expectClose(*time2, f * *two.time2, f * 100.0, where + ", time 2");
        for (const auto& [mine, theirs] :
             {std::pair{one.ci95, two.ci95}, std::pair{one.ci90, two.ci90}}) {
          ASSERT_EQ(mine.has_value(), theirs.has_value()) << where;
          if (!mine) continue;
          // Negating a difference turns its interval round: -3 to 8 becomes -8 to 3, so the new
          // lower limit is minus the old upper one.
          const double lower = change.swapped ? -mine->upper : mine->lower;
          const double upper = change.swapped ? -mine->lower : mine->upper;
          expectClose(lower, f * theirs->lower, f * 100.0, where + ", lower");
          expectClose(upper, f * theirs->upper, f * 100.0, where + ", upper");
          ++compared;
        }
      }
      // Survival is a probability and has no time unit, so its scale is 1. A restricted mean is an
      // area under the curve over time, so it grows with f.
      for (const auto& [mine, theirs, scale] :
           {std::tuple{&actual.survivalAt, &expected.survivalAt, 1.0},
            std::tuple{&actual.rmst, &expected.rmst, f}}) {
        ASSERT_EQ(mine->size(), theirs->size());
        for (std::size_t a = 0; a < mine->size(); ++a) {
          const FixedTimeResult& one = (*mine)[a];
          const FixedTimeResult& two = (*theirs)[a];
          const std::string where = study + ", fixed time " + std::to_string(a);
          const GroupEstimate& group1 = change.swapped ? one.group2 : one.group1;
          const GroupEstimate& group2 = change.swapped ? one.group1 : one.group2;
          for (const GroupEstimate* group : {&one.group1, &one.group2}) {
            if (scale == 1.0 && group->ci95) {
              EXPECT_LE(group->ci95->upper, 1.0) << where;
            }
          }
          // The groups have been matched up again above, so their estimates and standard errors
          // need the scale but no sign.
          expectClose(group1.estimate, scale * two.group1.estimate, scale, where);
          expectClose(group2.estimate, scale * two.group2.estimate, scale, where);
          expectClose(group1.se, scale * two.group1.se, scale, where);
          expectClose(group2.se, scale * two.group2.se, scale, where);
          expectClose(
              sign * one.difference.estimate, scale * two.difference.estimate, scale, where);
          // A standard error does not change sign when the difference does.
          expectClose(one.difference.se, scale * two.difference.se, scale, where);
          ASSERT_EQ(one.difference.pValue.has_value(), two.difference.pValue.has_value()) << where;
          if (one.difference.pValue) {
            // Neither the time unit nor the direction of the difference may move the p-value, so
            // it is compared without factor or sign.
            expectClose(*one.difference.pValue, *two.difference.pValue, 1.0, where);
          }
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 500);
}

// The reference: veteran with distinct times, riskRegression's ate.
struct PeerMarginal {
  double time;
  int group;  // 0 for the difference
  double value;
  double se;
};

// Reads the reference values by the first word of each line and passes over lines with another
// key. A file that cannot be opened gives an empty vector, which the caller's check of the count
// catches.
std::vector<PeerMarginal> peerMarginal() {
  std::ifstream in(std::string(PCTDIFF_PEER_DIR) + "/marginal_veteran.txt");
  std::vector<PeerMarginal> values;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream items(line);
    std::string key;
    items >> key;
    // Zeroing the value leaves group at 0 on a difference line, which has no group field; the test
    // recognises a difference by that 0.
    PeerMarginal value{};
    if (key == "survival") {
      items >> value.time >> value.group >> value.value >> value.se;
    } else if (key == "difference") {
      items >> value.time >> value.value >> value.se;
    } else {
      continue;
    }
    values.push_back(value);
  }
  return values;
}

// Turns the commas into spaces so that stream extraction can split the line. Each line has to hold
// time, event, group, karno and age, in that order; the last two become covariates 1 and 2.
std::vector<Row> untiedVeteran() {
  std::ifstream in(std::string(PCTDIFF_PEER_DIR) + "/veteran-untied.csv");
  std::string line;
  // The first line holds the column names and is thrown away.
  std::getline(in, line);
  std::vector<Row> rows;
  while (std::getline(in, line)) {
    for (char& c : line) {
      if (c == ',') c = ' ';
    }
    std::istringstream items(line);
    Row row;
    double karno = 0.0;
    double age = 0.0;
    items >> row.time >> row.event >> row.group >> karno >> age;
    row.x = {karno, age};
    rows.push_back(row);
  }
  return rows;
}

// Looks up each reference value in the analysis of the same data, by its time and group. Estimates
// are held to an absolute 1e-7 and standard errors to a relative one.
TEST(MarginalAnswers, SurvivalAndStandardErrorsAreRiskRegressionsGFormula) {
  const std::vector<PeerMarginal> peer = peerMarginal();
  // Three times, each with two groups and a difference.
  ASSERT_EQ(peer.size(), 9u);
  AnalysisRequest request;
  request.profiles = {marginalProfile(TargetKind::kStudy)};
  // These have to be the times in the reference file, since the answers are found by equal time.
  request.survivalTimes = {30, 100, 250};
  const AnalysisResult result = runAnalysis(tableOf(untiedVeteran(), 2, {"1", "2"}), request);
  ASSERT_EQ(result.survivalAt.size(), 3u);
  for (const PeerMarginal& value : peer) {
    // Exact comparison of times works for whole numbers such as 30, which a double holds exactly
    // in both the request and the text that was read.
    const auto at = std::find_if(result.survivalAt.begin(),
                                 result.survivalAt.end(),
                                 [&](const FixedTimeResult& r) { return r.time == value.time; });
    ASSERT_NE(at, result.survivalAt.end());
    const std::string where =
        "t = " + std::to_string(value.time) + ", group " + std::to_string(value.group);
    if (value.group == 0) {
      EXPECT_NEAR(at->difference.estimate, value.value, 1e-7) << where;
      EXPECT_NEAR(at->difference.se, value.se, 1e-7 * value.se) << where;
      continue;
    }
    const GroupEstimate& group = value.group == 1 ? at->group1 : at->group2;
    EXPECT_NEAR(group.estimate, value.value, 1e-7) << where;
    EXPECT_NEAR(group.se, value.se, 1e-7 * value.se) << where;
  }
}

// The p-value of a difference at a fixed time is below 0.05 (0.10) exactly
// when its 95% (90%) interval leaves out 0, also where 0 is at a limit.
TEST(MarginalAnswers, FixedTimePValuesAgreeWithTheirIntervals) {
  std::mt19937 random(28009);
  int compared = 0;
  for (int index = 0; index < 20; ++index) {
    const Generated generated = generate(random, index);
    const StudyTable table = tableOf(generated.rows, generated.nef, {"a", "b"});
    AnalysisRequest request;
    // A conditional and a marginal profile, so that the agreement is checked for both kinds of
    // answer.
    request.profiles = {Profile{"mean", table.means}, marginalProfile(TargetKind::kStudy)};
    const double last = followUp(generated.rows);
    for (int k = 1; k <= 9; ++k) {
      // From one tenth to nine tenths of the follow-up, so that none of the times is refused.
      request.survivalTimes.push_back(last * k / 10.0);
      request.rmstHorizons.push_back(last * k / 10.0);
    }
    const AnalysisResult result = runAnalysis(table, request);
    for (const std::vector<FixedTimeResult>* answers : {&result.survivalAt, &result.rmst}) {
      for (const FixedTimeResult& answer : *answers) {
        const DifferenceEstimate& d = answer.difference;
        if (!d.pValue) continue;
        // A limit of exactly 0 counts as containing 0, so the p-value must then not be below the
        // level. The optional is dereferenced unchecked: a 95% interval has to come with every
        // p-value, while the 90% one is tested first.
        const auto excludes = [](const std::optional<Limits>& limits) {
          return limits->lower > 0.0 || limits->upper < 0.0;
        };
        EXPECT_EQ(*d.pValue < 0.05, excludes(d.ci95)) << "study " << index;
        if (d.ci90) {
          EXPECT_EQ(*d.pValue < 0.10, excludes(d.ci90)) << "study " << index;
        }
        ++compared;
      }
    }
  }
  // At most 20 studies * 2 profiles * 9 times * 2 kinds of answer = 720 are compared, so no more
  // than 219 may lack a p-value.
  EXPECT_GT(compared, 500);
}

// A fixed target of one row is the conditional curve at that row.
TEST(MarginalAnswers, AFixedTargetOfOneRowIsTheConditionalCurveThere) {
  std::mt19937 random(28002);
  for (int index = 0; index < 12; ++index) {
    const Generated generated = generate(random, index);
    const StudyTable table = tableOf(generated.rows, generated.nef, {"a", "b"});
    std::vector<double> z = table.means;
    // Moves the point away from the covariate means, so that an answer computed at the means would
    // not pass where the covariates have an effect.
    for (double& value : z) value += 3.0;
    Profile fixed = marginalProfile(TargetKind::kRows);
    fixed.target.rows = 1;
    // With a single row the column-by-column layout is z itself.
    fixed.target.values = z;
    AnalysisRequest request;
    request.profiles = {Profile{"z", z}, fixed};
    request.levels = {0.3, 0.5};
    request.survivalTimes = {0.5 * followUp(generated.rows)};
    request.rmstHorizons = {0.9 * followUp(generated.rows)};
    const AnalysisResult result = runAnalysis(table, request);
    const std::string where = "study " + std::to_string(index);
    for (std::size_t q = 0; q < 2; ++q) {
      const QueryResult& conditional = result.queries[q];
      // Queries run through the levels of one profile before the next profile, so with two levels
      // the conditional answers are at 0 and 1 and the marginal ones at 2 and 3.
      const QueryResult& marginal = result.queries[q + 2];
      ASSERT_EQ(conditional.time1.has_value(), marginal.time1.has_value()) << where;
      ASSERT_EQ(conditional.time2.has_value(), marginal.time2.has_value()) << where;
      if (conditional.time1) {
        EXPECT_NEAR(*marginal.time1, *conditional.time1, 1e-9) << where;
      }
      if (conditional.time2) {
        EXPECT_NEAR(*marginal.time2, *conditional.time2, 1e-9) << where;
      }
    }
    for (const std::vector<FixedTimeResult>* answers : {&result.survivalAt, &result.rmst}) {
      ASSERT_EQ(answers->size(), 2u);
      // One time was asked of each profile, so entry 0 is the conditional answer and entry 1 the
      // marginal one.
      EXPECT_NEAR((*answers)[1].group1.estimate, (*answers)[0].group1.estimate, 1e-10) << where;
      EXPECT_NEAR((*answers)[1].group2.estimate, (*answers)[0].group2.estimate, 1e-10) << where;
    }
  }
}

// The limits found by walking out from the level are those of pairing
// every step of both curves.
TEST(MarginalAnswers, TheWalkFindsEveryStepThatAPairingOfAllStepsAccepts) {
  // Rebuilds each query's limits the long way: estimates the curve at each step of both groups,
  // hands the complete lists to searchLimits and expects the limits that runAnalysis reported.
  std::mt19937 random(28003);
  // These have to be the critical values behind the analysis' own intervals, or the two searches
  // would accept different pairs.
  const CriticalValues test = testCriticalValues();
  int compared = 0;
  for (int index = 0; index < 24; ++index) {
    const Generated generated = generate(random, index);
    const StudyTable table = tableOf(generated.rows, generated.nef, {"a", "b"});
    AnalysisRequest request;
    request.profiles = {marginalProfile(TargetKind::kStudy)};
    request.levels = {0.2, 0.5, 0.7};
    const AnalysisResult result = runAnalysis(table, request);
    const AdjustedStudy& study = result.adjusted;
    const MarginalTarget& target = result.targets[0];
    for (const QueryResult& query : result.queries) {
      if (query.outcome != QueryOutcome::kAnswered && query.outcome != QueryOutcome::kNoDifference)
        continue;
      // p is the fraction that has had the event, so the curve is tested against 1 - p: the 0.2
      // quantile is where survival crosses 0.8.
      const double level = 1.0 - query.p;
      std::vector<int> steps[2];
      std::vector<double> own[2];
      std::vector<MarginalEstimate> estimates[2];
      for (const int g : {1, 2}) {
        for (int step = 1; step <= study.group(g).KE; ++step) {
          // One step with weight 1 makes the estimate the curve's value at that step.
          MarginalEstimate estimate(study, target, g, CurveForm::kExponential, {{step}, {1.0}});
          const double e = estimate.value() - level;
          steps[g - 1].push_back(step);
          // The squared distance from the level in units of the variance. Survival 0.56 against
          // level 0.5 with variance 0.0009 gives 0.0036 / 0.0009 = 4.
          own[g - 1].push_back(e * e / influenceVariance(estimate));
          // The estimate is moved away last, after its value and variance have been read; the pair
          // statistic needs it again later.
          estimates[g - 1].push_back(std::move(estimate));
        }
      }
      // a and b are positions in the lists, which start at 0, not step numbers, which start at 1.
      const auto statistic = [&](std::size_t a, std::size_t b) {
        const MarginalEstimate& one = estimates[0][a];
        const MarginalEstimate& two = estimates[1][b];
        const double W = pairStatisticOfCovariance(one.value(),
                                                   two.value(),
                                                   influenceVariance(one),
                                                   influenceVariance(two),
                                                   influenceCovariance(one, two),
                                                   level);
        // NaN compares false with every critical value, so a pair without a finite statistic
        // cannot pass as being below one.
        if (!std::isfinite(W)) return std::nan("");
        // A pair is never better than either of its steps alone: a pair statistic of 1.0 with own
        // values 4.2 and 0.3 counts as 4.2. A step too far from the level by itself is thus ruled
        // out with every partner.
        return std::max(W, std::max(own[0][a], own[1][b]));
      };
      const AdjustedGroup& group1 = study.group(1);
      const AdjustedGroup& group2 = study.group(2);
      const DifferenceLimits all = searchLimits(group1.tau.data(),
                                                group1.KE,
                                                group2.tau.data(),
                                                group2.KE,
                                                steps[0],
                                                own[0],
                                                steps[1],
                                                own[1],
                                                statistic,
                                                bothLimits(test.crit95, test.crit90));
      const std::string where = "study " + std::to_string(index) + ", p " + std::to_string(query.p);
      for (const auto& [walked, paired] :
           {std::pair{query.ci95, all.ci95}, std::pair{query.ci90, all.ci90}}) {
        // Both searches must also agree that there is no interval; such a query is not counted as
        // compared.
        ASSERT_EQ(walked.has_value(), paired.found) << where;
        if (!walked) continue;
        // Equality is exact: the walk has to end at the same steps, not merely at nearby times.
        EXPECT_EQ(walked->lower, paired.lower) << where;
        EXPECT_EQ(walked->upper, paired.upper) << where;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 60);
}

// Applies one faulty change at a time to a request that is otherwise valid and checks the kind and
// the details of the refusal thrown.
TEST(MarginalAnswers, ABadRequestIsRefusedNamingWhatIsWrong) {
  std::mt19937 random(28004);
  const Generated generated = generate(random, 1);
  const StudyTable table = tableOf(generated.rows, generated.nef, {"a", "b"});
  const double last = followUp(generated.rows);
  // What to change and what the refusal should say. An empty group is not checked, and value is
  // compared for refused times and horizons only.
  struct Case {
    const char* name;
    std::function<void(AnalysisRequest&)> change;
    RefusalKind kind;
    std::string group;
    double value;
  };
  const Case cases[] = {
      {"unknown target group",
       [](AnalysisRequest& r) { r.profiles = {marginalProfile(TargetKind::kGroup, "c")}; },
       RefusalKind::kUnknownTargetGroup,
       "c",
       0.0},
      {"target rows of the wrong width",
       [](AnalysisRequest& r) {
         // Study index 1 has one covariate, so two target rows need two values; one is given.
         Profile profile = marginalProfile(TargetKind::kRows);
         profile.target.rows = 2;
         profile.target.values = {1.0};
         r.profiles = {profile};
       },
       RefusalKind::kTargetColumns,
       "",
       0.0},
      {"negative survival time",
       [](AnalysisRequest& r) { r.survivalTimes = {-1.0}; },
       RefusalKind::kSurvivalTime,
       "",
       -1.0},
      {"survival time beyond follow-up",
       [&](AnalysisRequest& r) {
         // The refused time is the second of the two, so the value reported has to single it out.
         r.survivalTimes = {1.0, 2.0 * last};
       },
       RefusalKind::kSurvivalTime,
       "",
       2.0 * last},
      {"horizon beyond follow-up",
       [&](AnalysisRequest& r) { r.rmstHorizons = {last * 1.5}; },
       RefusalKind::kRmstHorizon,
       "",
       1.5 * last},
  };
  for (const Case& c : cases) {
    AnalysisRequest request;
    request.profiles = {Profile{"mean", table.means}};
    request.levels = {0.5};
    c.change(request);
    try {
      runAnalysis(table, request);
      // Reached when nothing was thrown. An exception of another type is not caught here and fails
      // the test through the framework.
      ADD_FAILURE() << c.name << ": not refused";
    } catch (const AnalysisRefusal& refusal) {
      EXPECT_EQ(refusal.kind, c.kind) << c.name;
      if (!c.group.empty()) {
        EXPECT_EQ(refusal.group, c.group) << c.name;
      }
      if (c.kind == RefusalKind::kSurvivalTime || c.kind == RefusalKind::kRmstHorizon) {
        // The refusal carries the requested number itself, so it can be compared exactly.
        EXPECT_EQ(refusal.value, c.value) << c.name;
        EXPECT_EQ(refusal.lastTime, last) << c.name;
        // A refused time comes with the name of a group, the negative time included.
        EXPECT_FALSE(refusal.group.empty()) << c.name;
      }
    }
  }
}

// The calibrated marginal interval: the same on any number of threads,
// its critical values the same with the groups exchanged.
TEST(MarginalAnswers, CalibratedIntervalsDependOnNeitherThreadsNorGroupOrder) {
  std::mt19937 random(28005);
  const Generated generated = generate(random, 4);
  AnalysisRequest request;
  request.profiles = {marginalProfile(TargetKind::kStudy)};
  request.levels = {0.5};
  request.interval = IntervalMethod::kCalibrated;
  request.bootstrap.replicates = 60;
  request.bootstrap.threads = 1;
  const StudyTable table = tableOf(generated.rows, generated.nef, {"a", "b"});
  const AnalysisResult one = runAnalysis(table, request);
  // Nothing but the number of threads differs from the first run, so any difference in the answers
  // would come from how the work is divided.
  request.bootstrap.threads = 3;
  const AnalysisResult three = runAnalysis(table, request);
  std::vector<Row> swapped = generated.rows;
  for (Row& row : swapped) row.group = 3 - row.group;
  // Each group keeps its label when its number changes, as in the test of invariance above.
  const AnalysisResult exchanged =
      runAnalysis(tableOf(swapped, generated.nef, {"b", "a"}), request);
  const QueryResult& query = one.queries[0];
  ASSERT_TRUE(query.critical.has_value());
  ASSERT_TRUE(query.bootstrap.has_value());
  // Of the 60 replicates at most 9 may be dropped.
  EXPECT_GT(query.bootstrap->kept, 50);
  for (const AnalysisResult* other : {&three, &exchanged}) {
    const QueryResult& same = other->queries[0];
    ASSERT_TRUE(same.critical.has_value());
    // Critical values are compared exactly, for the exchanged groups too; it is the limits that
    // may differ by rounding after an exchange.
    EXPECT_EQ(same.critical->crit95, query.critical->crit95);
    EXPECT_EQ(same.critical->crit90, query.critical->crit90);
    EXPECT_EQ(same.bootstrap->kept, query.bootstrap->kept);
  }
  ASSERT_TRUE(query.ci95.has_value());
  EXPECT_EQ(three.queries[0].ci95->lower, query.ci95->lower);
  EXPECT_EQ(three.queries[0].ci95->upper, query.ci95->upper);
  // Exchanging the groups negates the difference, so the exchanged upper limit mirrors the lower
  // one. The tolerance is 1e-7 in units of time.
  EXPECT_NEAR(-exchanged.queries[0].ci95->upper, query.ci95->lower, 1e-9 * 100.0);
}

// The steps' variances and the pairs' covariances formed from sums over the
// rows (and from the series around a centre) are those of the rows'
// influences, for targets drawn from the study and fixed ones.
TEST(MarginalAnswers, StepSumsGiveTheVariancesAndCovariancesOfTheInfluences) {
  std::mt19937 random(28007);
  int compared = 0;
  for (int index = 0; index < 18; ++index) {
    const Generated generated = generate(random, index);
    const StudyTable table = tableOf(generated.rows, generated.nef, {"a", "b"});
    Profile fixed = marginalProfile(TargetKind::kRows);
    fixed.target.rows = 2;
    // Two rows, column by column.
    for (int k = 0; k < table.nef(); ++k) {
      // For each covariate the value of row 1 and then that of row 2: means of 100 and 200 give
      // 95, 108, 195, 208.
      fixed.target.values.push_back(table.means[static_cast<std::size_t>(k)] - 5.0);
      fixed.target.values.push_back(table.means[static_cast<std::size_t>(k)] + 8.0);
    }
    AnalysisRequest request;
    request.profiles = {
        marginalProfile(TargetKind::kStudy), marginalProfile(TargetKind::kGroup, "a"), fixed};
    const AnalysisResult result = runAnalysis(table, request);
    const AdjustedStudy& study = result.adjusted;
    for (std::size_t t = 0; t < result.targets.size(); ++t) {
      const MarginalTarget& target = result.targets[t];
      MarginalSteps summaries(study, target, CurveForm::kExponential);
      std::vector<MarginalSteps::Step> steps[2];
      std::vector<MarginalEstimate> estimates[2];
      for (const int g : {1, 2}) {
        const int KE = study.group(g).KE;
        // A group without events has no steps to centre on. Its lists stay empty and the loops
        // below skip it.
        if (KE == 0) continue;
        // The middle step is set as the centre before any steps are asked for; with KE = 9 it is
        // step 5.
        summaries.centre(g, (KE + 1) / 2);
        std::vector<int> which;
        // Takes steps spread over the whole curve: KE = 40 gives a stride of 5 and the steps 1, 6,
        // ..., 36, while a curve of fewer than 14 steps is taken whole.
        for (int a = 1; a <= KE; a += std::max(1, KE / 7)) which.push_back(a);
        steps[g - 1] = summaries.steps(g, which, 2);
        for (const int a : which) {
          estimates[g - 1].emplace_back(
              study, target, g, CurveForm::kExponential, StepWeights{{a}, {1.0}});
        }
      }
      const std::string where = "study " + std::to_string(index) + ", target " + std::to_string(t);
      // g counts from 0 here, as an index into the arrays, whereas the loop above used the
      // engine's group numbers 1 and 2.
      for (const int g : {0, 1}) {
        for (std::size_t i = 0; i < steps[g].size(); ++i) {
          const double expected = influenceVariance(estimates[g][i]);
          EXPECT_NEAR(steps[g][i].survival, estimates[g][i].value(), 1e-12) << where;
          // The small absolute term leaves room for rounding where the expected variance is 0 or
          // nearly so.
          EXPECT_NEAR(steps[g][i].variance, expected, 1e-9 * expected + 1e-18) << where;
          ++compared;
        }
      }
      const std::vector<double> covariance = summaries.covariances(steps[0], steps[1], 2);
      for (std::size_t a = 0; a < steps[0].size(); ++a) {
        for (std::size_t b = 0; b < steps[1].size(); ++b) {
          const double expected = influenceCovariance(estimates[0][a], estimates[1][b]);
          // A covariance may be close to 0 while both variances are not, so its error is measured
          // against the product of the standard deviations, the largest size it can have.
          // Variances of 4e-4 and 9e-4 give a scale of 6e-4.
          const double scale = std::sqrt(steps[0][a].variance * steps[1][b].variance);
          // The covariances are laid out with group 2's steps running fastest: with 8 of them, a =
          // 2 and b = 3 is entry 2 * 8 + 3 = 19.
          EXPECT_NEAR(covariance[a * steps[1].size() + b], expected, 1e-9 * scale + 1e-18) << where;
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 1000);
}

// A restricted mean over many steps, read from its series, is the
// weighted sum of the single steps' curves, and its influences the
// weighted sums of theirs.
TEST(MarginalAnswers, ARestrictedMeanOverManyStepsIsTheSumOfItsSteps) {
  std::mt19937 random(28008);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<Row> rows;
  for (const int group : {1, 2}) {
    // Enough rows that more than 300 steps fall before the horizon, which is asserted below; a
    // smaller study would not reach the case of many steps.
    for (int i = 0; i < 700; ++i) {
      const double x1 = normal(random);
      const double x2 = normal(random);
      const double eta = 0.5 * x1 - 0.3 * x2 + (group == 2 ? 0.4 : 0.0);
      const double t = -std::log(uniform(random)) * std::exp(-eta) * 30.0;
      const double c = -std::log(uniform(random)) * 80.0;
      // The covariates are recorded far from 0, around 50 and 2000, while eta uses their
      // standardized values.
      rows.push_back({std::min(t, c), t <= c ? 1 : 0, group, {50.0 + 10.0 * x1, 2000.0 + x2}});
    }
  }
  const StudyTable table = tableOf(rows, 2, {"a", "b"});
  AnalysisRequest request;
  request.profiles = {marginalProfile(TargetKind::kStudy)};
  request.levels = {0.5};
  const AnalysisResult result = runAnalysis(table, request);
  const AdjustedStudy& study = result.adjusted;
  const MarginalTarget& target = result.targets[0];
  for (const int g : {1, 2}) {
    // The curve is flat between events, so its area up to the horizon is a weighted sum of its
    // values. With events at 10 and 25 and a horizon of 30 it is 10 S(0) + 15 S(1) + 5 S(2).
    const StepWeights weights = areaWeights(study.group(g), 0.9 * followUp(rows));
    ASSERT_GT(weights.step.size(), 300u);
    const MarginalEstimate area(study, target, g, CurveForm::kExponential, weights, 3);
    double value = 0.0;
    // One influence per row of the estimate; the single steps' influences are read with the same
    // row index, so they have to cover the same rows in the same order.
    std::vector<double> influence(static_cast<std::size_t>(area.rows()), 0.0);
    for (std::size_t i = 0; i < weights.step.size(); ++i) {
      const MarginalEstimate step(
          study, target, g, CurveForm::kExponential, StepWeights{{weights.step[i]}, {1.0}});
      value += weights.weight[i] * step.value();
      for (int l = 0; l < area.rows(); ++l) {
        influence[static_cast<std::size_t>(l)] += weights.weight[i] * step.influence(l);
      }
    }
    EXPECT_NEAR(area.value(), value, 1e-12 * value) << "group " << g;
    double variance = 0.0;
    for (int l = 0; l < area.rows(); ++l) {
      const double phi = influence[static_cast<std::size_t>(l)];
      // An influence can be close to 0, where a relative tolerance alone would ask for more than
      // rounding allows.
      EXPECT_NEAR(area.influence(l), phi, 1e-9 * std::abs(phi) + 1e-12)
          << "group " << g << ", row " << l;
      // The influences are already scaled so that their plain sum of squares is the variance; no
      // mean is taken off and nothing is divided by the number of rows.
      variance += phi * phi;
    }
    EXPECT_NEAR(influenceVariance(area, 2), variance, 1e-9 * variance) << "group " << g;
  }
}

// The variance of a restricted mean is that of a sum of the curve at its
// steps: the double sum of the steps' covariances, formed here from the
// pieces of the curves (conditional: S(a) S(b) r^2 (VA(min(a, b)) + G(a)
// V G(b)'); marginal: the sums of the products of the single steps'
// influences).
TEST(MarginalAnswers, RestrictedMeanVariancesAreDoubleSumsOfTheStepsCovariances) {
  std::mt19937 random(28006);
  for (int index = 0; index < 9; ++index) {
    const Generated generated = generate(random, index);
    const StudyTable table = tableOf(generated.rows, generated.nef, {"a", "b"});
    const double tau = 0.8 * followUp(generated.rows);
    AnalysisRequest request;
    // This order fixes the indices used below: entry 0 of the restricted means is the conditional
    // answer, entry 1 the marginal one, and the marginal target is likewise at 1.
    request.profiles = {Profile{"mean", table.means}, marginalProfile(TargetKind::kStudy)};
    request.rmstHorizons = {tau};
    const AnalysisResult result = runAnalysis(table, request);
    const AdjustedStudy& study = result.adjusted;
    const std::string where = "study " + std::to_string(index);
    const QueryCurves curves = queryCurves(study, table.means.data(), CurveForm::kExponential);
    // This is r^2 of the formula above, the squared relative risk at the covariate means; a linear
    // predictor of 0.5 gives exp(1), about 2.72.
    const double scale = std::exp(2.0 * curves.query.LPZ);
    const int nef = study.nef();
    ColMajor<const double> V(study.cov().data(), std::max(nef, 1));
    for (const int g : {1, 2}) {
      const AdjustedGroup& group = study.group(g);
      const GroupCurve& curve = g == 1 ? curves.one : curves.two;
      const StepWeights weights = areaWeights(group, tau);
      ColMajor<const double> G(curve.G.data(), std::max(group.KE, 1));
      double conditional = 0.0;
      double marginal = 0.0;
      // Runs parallel to weights.step, so that i and j index both.
      std::vector<MarginalEstimate> steps;
      for (const int step : weights.step) {
        steps.emplace_back(
            study, result.targets[1], g, CurveForm::kExponential, StepWeights{{step}, {1.0}});
      }
      for (std::size_t i = 0; i < weights.step.size(); ++i) {
        for (std::size_t j = 0; j < weights.step.size(); ++j) {
          const int a = weights.step[i];
          const int b = weights.step[j];
          const double w = weights.weight[i] * weights.weight[j];
          marginal += w * influenceCovariance(steps[i], steps[j]);
          // Step 0 lies before the first event, where the curve is 1 and has no variance. Leaving
          // it out also keeps the index into VA from becoming -1. The marginal sum has been added
          // to already, so there the influences at step 0 have to give the zero themselves.
          if (a == 0 || b == 0) continue;
          // Two points of the curve share the variance built up to the earlier one: steps 3 and 5
          // use VA at step 3, which is stored at index 2.
          double form = group.VA[static_cast<std::size_t>(std::min(a, b) - 1)];
          for (int k = 1; k <= nef; ++k) {
            // Adds G(a) V G(b)', the part due to the estimated coefficients. Without covariates
            // the loops do not run and VA stands alone.
            for (int l = 1; l <= nef; ++l) form += G(a, k) * V(k, l) * G(b, l);
          }
          // S is indexed from step 0, so it takes a and b as they are, unlike VA, which starts at
          // step 1.
          conditional += w * scale * curve.S[static_cast<std::size_t>(a)] *
                         curve.S[static_cast<std::size_t>(b)] * form;
        }
      }
      const GroupEstimate& mean = g == 1 ? result.rmst[0].group1 : result.rmst[0].group2;
      const GroupEstimate& standardized = g == 1 ? result.rmst[1].group1 : result.rmst[1].group2;
      // The double sums are variances, so the reported standard errors are squared before the
      // comparison.
      EXPECT_NEAR(mean.se * mean.se, conditional, 1e-9 * conditional) << where << ", group " << g;
      EXPECT_NEAR(standardized.se * standardized.se, marginal, 1e-9 * marginal)
          << where << ", group " << g;
    }
  }
}

}  // namespace
}  // namespace pctdiff
