// The engine's front door on hand-made studies: which fields of a query's
// result hold a value for each way a query ends, the typed warnings and
// the typed refusals.

#include "engine/analysis.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "numeric/column_major.h"

namespace pctdiff {
namespace {

// One row of a hand-made study: time, event (1) or censored (0), group 1
// or 2, covariate values.
struct Row {
  double time;
  int event;
  int group;
  std::vector<double> x;
};

// The study of `rows` (group 1's rows first) in the engine's layout, its
// covariates numbers named by `names`.
StudyTable study(const std::vector<Row>& rows, const std::vector<std::string>& names) {
  StudyTable table;
  table.file = "hand.csv";
  table.covariateNames = names;
  for (std::size_t k = 0; k < names.size(); ++k) {
    table.covariates.push_back({names[k], {}, static_cast<int>(k)});
  }
  table.groups = {GroupCount{"a", 0, 0}, GroupCount{"b", 0, 0}};
  const int n = static_cast<int>(rows.size());
  const int nef = static_cast<int>(names.size());
  table.rowsRead = table.rowsUsed = n;
  table.data.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(nef + 3), 0.0);
  table.means.assign(names.size(), 0.0);
  ColMajor<double> data(table.data.data(), n);
  for (int i = 1; i <= n; ++i) {
    const Row& row = rows[static_cast<std::size_t>(i - 1)];
    data(i, 1) = row.time;
    data(i, 2) = row.event;
    data(i, 3) = row.group;
    GroupCount& group = table.groups[static_cast<std::size_t>(row.group - 1)];
    ++group.rows;
    group.events += row.event;
    for (int k = 1; k <= nef; ++k) {
      data(i, k + 3) = row.x[static_cast<std::size_t>(k - 1)];
      table.means[static_cast<std::size_t>(k - 1)] += row.x[static_cast<std::size_t>(k - 1)] / n;
    }
  }
  return table;
}

// Group 1 has an event at each of its eight times; group 2 three events
// and five censored times after them, so that its curve falls to about
// 0.6 and no further: p = 0.3 is answered, p = 0.6 refused for group 2.
const std::vector<Row> kEightEach = {
    {2, 1, 1, {0.5}},
    {4, 1, 1, {1.2}},
    {5, 1, 1, {0.3}},
    {7, 1, 1, {2.0}},
    {9, 1, 1, {1.1}},
    {11, 1, 1, {0.7}},
    {13, 1, 1, {1.6}},
    {15, 1, 1, {0.9}},
    {3, 1, 2, {1.0}},
    {6, 1, 2, {0.4}},
    {8, 0, 2, {1.8}},
    {10, 1, 2, {0.6}},
    {12, 0, 2, {1.3}},
    {14, 0, 2, {0.2}},
    {16, 0, 2, {1.5}},
    {18, 0, 2, {0.8}},
};

AnalysisRequest meanRequest(const StudyTable& table, const std::vector<double>& levels) {
  AnalysisRequest request;
  request.profiles = {{"mean", table.means}};
  request.levels = levels;
  return request;
}

TEST(AnalysisFrontDoor, AnAnsweredAndARefusedQueryDefineWhatTheirEndingDefines) {
  const StudyTable table = study(kEightEach, {"x"});
  const AnalysisResult result = runAnalysis(table, meanRequest(table, {0.3, 0.6}));
  ASSERT_EQ(result.queries.size(), 2u);
  EXPECT_FALSE(result.bootstrap);
  ASSERT_EQ(result.coefficients.size(), 1u);
  EXPECT_EQ(result.coefficients[0].name, "x");

  const QueryResult& answered = result.queries[0];
  ASSERT_EQ(answered.outcome, QueryOutcome::kAnswered);
  ASSERT_TRUE(answered.time1 && answered.time2 && answered.difference);
  EXPECT_EQ(*answered.difference, *answered.time1 - *answered.time2);
  ASSERT_TRUE(answered.ci95);
  EXPECT_LE(answered.ci95->lower, answered.ci95->upper);
  EXPECT_EQ(answered.inside95.has_value(), true);
  EXPECT_EQ(answered.inside90.has_value(), answered.ci90.has_value());
  EXPECT_FALSE(answered.singlePoint95);
  ASSERT_TRUE(answered.critical);
  EXPECT_EQ(answered.critical->crit95, testCriticalValues().crit95);
  EXPECT_EQ(answered.critical->crit90, testCriticalValues().crit90);
  EXPECT_FALSE(answered.bootstrap);
  EXPECT_FALSE(answered.bootstrapFailed);
  EXPECT_FALSE(answered.gridRange);

  const QueryResult& refused = result.queries[1];
  EXPECT_EQ(refused.outcome, QueryOutcome::kRefusedGroup2);
  EXPECT_TRUE(refused.time1);  // the group that reaches the level keeps its time
  EXPECT_FALSE(refused.time2);
  EXPECT_FALSE(refused.difference);
  EXPECT_FALSE(refused.ci95 || refused.ci90 || refused.singlePoint95 || refused.singlePoint90);
  EXPECT_FALSE(refused.inside95 || refused.inside90);
  EXPECT_TRUE(refused.critical);  // the test's values hold for every query
}

TEST(AnalysisFrontDoor, ALevelThatAcceptsOneDifferenceHasASinglePointAndNoInterval) {
  // One row per group: each curve is one step at a single time, and the
  // test accepts the difference 100 - 1027 only.
  const StudyTable table = study({{100, 1, 1, {1}}, {1027, 1, 2, {2}}}, {"x"});
  const AnalysisResult result = runAnalysis(table, meanRequest(table, {0.5}));
  const QueryResult& query = result.queries.at(0);
  EXPECT_EQ(query.difference, -927.0);
  EXPECT_FALSE(query.ci95);
  EXPECT_FALSE(query.ci90);
  EXPECT_EQ(query.singlePoint95, -927.0);
  EXPECT_EQ(query.singlePoint90, -927.0);
  EXPECT_FALSE(query.inside95);
  EXPECT_FALSE(query.inside90);
}

TEST(AnalysisFrontDoor, ACalibrationWithTooFewReplicatesHasCountsButNoCriticalValues) {
  const StudyTable table = study(kEightEach, {"x"});
  AnalysisRequest request = meanRequest(table, {0.3, 0.6});
  request.interval = IntervalMethod::kCalibrated;
  request.bootstrap.replicates = kMinimumReplicatesKept - 1;
  request.bootstrap.seed = 7;
  request.bootstrap.threads = 1;
  const AnalysisResult result = runAnalysis(table, request);
  ASSERT_TRUE(result.bootstrap);
  EXPECT_EQ(result.bootstrap->replicates, kMinimumReplicatesKept - 1);
  EXPECT_EQ(result.bootstrap->seed, 7u);

  const QueryResult& failed = result.queries[0];
  EXPECT_TRUE(failed.bootstrapFailed);
  ASSERT_TRUE(failed.bootstrap);
  EXPECT_EQ(failed.bootstrap->made(), kMinimumReplicatesKept - 1);
  EXPECT_FALSE(failed.critical);
  EXPECT_TRUE(failed.difference);
  EXPECT_FALSE(failed.ci95 || failed.ci90 || failed.inside95 || failed.inside90);

  // A refused query gets no bootstrap and reports none.
  const QueryResult& refused = result.queries[1];
  EXPECT_FALSE(refused.bootstrap);
  EXPECT_FALSE(refused.critical);
  EXPECT_FALSE(refused.bootstrapFailed);
}

TEST(AnalysisFrontDoor, TheFitsWarningsComeAsDataNamingTheCovariate) {
  std::vector<Row> rows = kEightEach;
  for (Row& row : rows) row.x.push_back(4.0);  // "c" does not vary
  const StudyTable table = study(rows, {"x", "c"});
  const AnalysisResult result = runAnalysis(table, meanRequest(table, {0.3}));
  ASSERT_EQ(result.warnings.size(), 1u);
  const AnalysisWarning& warning = result.warnings[0];
  EXPECT_EQ(warning.kind, WarningKind::kConstantCovariate);
  EXPECT_EQ(warning.covariate, 2);
  EXPECT_EQ(warning.covariateName, "c");
  EXPECT_TRUE(warning.dominated.empty());
}

TEST(AnalysisFrontDoor, RefusalsAreTypedAndNameTheCovariate) {
  std::vector<Row> censored = kEightEach;
  for (Row& row : censored) row.event = 0;
  std::vector<Row> huge = kEightEach;
  huge[3].x[0] = 1.0e150;
  const struct {
    std::vector<Row> rows;
    RefusalKind kind;
    int covariate;
  } cases[] = {{censored, RefusalKind::kNothingToFit, 0}, {huge, RefusalKind::kCovariateScale, 1}};
  for (const auto& c : cases) {
    const StudyTable table = study(c.rows, {"x"});
    try {
      runAnalysis(table, meanRequest(table, {0.5}));
      ADD_FAILURE() << "no refusal";
    } catch (const AnalysisRefusal& refusal) {
      EXPECT_EQ(refusal.kind, c.kind);
      EXPECT_EQ(refusal.covariate, c.covariate);
      EXPECT_FALSE(refusal.reason.empty());
    }
  }
}

// The rule of setAnswer, case by case: an answer's flags in, the fields
// that hold a value out.
TEST(SetAnswer, EachFieldHoldsAValueExactlyWhenTheAnswerDefinesIt) {
  const struct {
    bool time1, time2, found95, point95;
    bool difference, ci95, inside95, singlePoint95;
  } cases[] = {
      {true, true, true, false, true, true, true, false},
      {true, true, false, true, true, false, false, true},
      {true, true, false, false, true, false, false, false},
      {true, false, false, false, false, false, false, false},
      {false, true, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    AdjustedAnswer answer;
    answer.timeDefined1 = c.time1;
    answer.timeDefined2 = c.time2;
    answer.Q1 = 5.0;
    answer.Q2 = 3.0;
    answer.difference = 2.0;
    answer.ci95 = {c.found95, 1.0, c.point95 ? 1.0 : 4.0, c.point95};
    answer.inside95 = true;
    QueryResult query;
    setAnswer(answer, query);
    SCOPED_TRACE(testing::Message() << c.time1 << c.time2 << c.found95 << c.point95);
    EXPECT_EQ(query.time1.has_value(), c.time1);
    EXPECT_EQ(query.time2.has_value(), c.time2);
    EXPECT_EQ(query.difference.has_value(), c.difference);
    EXPECT_EQ(query.ci95.has_value(), c.ci95);
    EXPECT_EQ(query.inside95.has_value(), c.inside95);
    EXPECT_EQ(query.singlePoint95.has_value(), c.singlePoint95);
  }
}

}  // namespace
}  // namespace pctdiff
