// The three writers on a result that holds every query status: which
// numbers each status defines, empty fields and nulls for the others, and
// texts that need quoting.

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "batch/csv_writer.h"
#include "batch/json_writer.h"
#include "batch/text_writer.h"
#include "support/golden_file.h"

namespace pctdiff::batch {
namespace {

// A query as the dialogue's engine answers it: single-precision numbers,
// limits only where the outcome searched them, the fields defined by the
// engine's rule (setAnswer).
QueryResult query(QueryOutcome outcome, bool found95, bool found90) {
  QueryResult q;
  q.profile = "mean";
  // One value for each of the two covariate names in everyStatus, in the same order.
  q.covariates = {56.17f, 1.5f};
  // The literals are floats on purpose: under Engine::kDialogue the writers must give the shortest
  // text that reads back as the same float, such as 56.17, and not the longer digits of the float
  // widened to a double.
  q.p = 0.25f;
  q.survivalLevel = 0.75f;
  AdjustedAnswer answer;
  answer.outcome = outcome;
  // The engine's own rules decide which fields an outcome defines, so the queries made here follow
  // those rules instead of a second copy of them.
  const bool times = timesDefined(outcome);
  const bool searched = intervalsSearched(outcome);
  answer.timeDefined1 = times;
  answer.timeDefined2 = times;
  answer.Q1 = 7499.9873f;
  answer.Q2 = 0.1f;
  // Subtracted in single precision, where floats near 7500 lie 1/2048 apart. The result's shortest
  // text is therefore 7499.887, the value the CSV test expects, and not 7499.8873.
  answer.difference = 7499.9873f - 0.1f;
  // The limits are filled in even when the flag is false, so a limit that shows up where none is
  // defined makes a test fail. With kNoDifference, found95 false and found90 true, only the 90%
  // interval is defined.
  answer.ci95 = {searched && found95, -295.0f, 8272.9f};
  answer.ci90 = {searched && found90, -250.5f, 7000.25f};
  setAnswer(answer, q);
  q.critical = CriticalValues{3.8414588f, 2.7055435f};
  // The range of the grid is given for this one outcome.
  if (outcome == QueryOutcome::kGridTooLarge) q.gridRange = Limits{-5000.0f, 9000.0f};
  return q;
}

// The shared result of most tests below, which address its queries by index, so their order must
// stay. The comma in "ecog, ps" and the quotes in the second label are there to need quoting.
AnalysisReport everyStatus() {
  AnalysisReport result;
  result.engine = Engine::kDialogue;
  result.table.file = "study.csv";
  result.table.covariateNames = {"age", "ecog, ps"};
  result.table.groups[0] = {"treated", 13, 7};
  result.table.groups[1] = {"control \"B\"", 13, 5};
  // The counts agree with each other: 13 + 13 rows of the groups are the 26 used, and with the 2
  // left out they make the 28 read.
  result.table.rowsRead = 28;
  result.table.rowsUsed = 26;
  result.table.rowsLeftOut = 2;
  result.loglik = -25.5f;
  // The figures of a row fit together: 0.15 / 0.05 is the 3.0 in third place, 0.0027 is its
  // p-value, and 1.16 is exp(0.15) rounded.
  result.coefficients = {{"age", 0.15f, 0.05f, 3.0f, 0.0027f, 1.16f},
                         {"ecog, ps", -0.1f, 0.5f, -0.2f, 0.84f, 0.9f}};
  result.loglik = -25.5f;
  result.warningTexts = {"WARNING  ERROR 3 from P3GLM.  Additional strata have been formed."};
  // kNoDifference appears twice because its status depends on the intervals: at index 1 the 90%
  // interval exists and the status is ok, at index 5 neither does and it is no_interval.
  result.queries = {query(QueryOutcome::kAnswered, true, true),
                    query(QueryOutcome::kNoDifference, false, true),
                    query(QueryOutcome::kGridTooLarge, true, true),
                    query(QueryOutcome::kRefusedGroup1, true, true),
                    query(QueryOutcome::kRefusedGroup2, true, true),
                    query(QueryOutcome::kNoDifference, false, false)};
  // The limits of queries 3 to 5 are left over: their outcomes define none.
  result.queries[0].profile = "age=56.17,ecog, ps=1.5";
  // The group that reaches the level keeps its time.
  result.queries[3].time2 = 0.1f;
  result.queries[4].time1 = 7499.9873f;
  return result;
}

// Compares the whole output, so a column added, moved or renamed shows up here as well as a
// changed number.
TEST(Writers, CsvLeavesUndefinedNumbersEmptyAndQuotesTextsThatNeedIt) {
  std::ostringstream out;
  writeCsv(everyStatus(), out);
  // The level, the survival level and the two covariate values, which are the same in all six
  // rows.
  const std::string numbers = "0.25,0.75,56.17,1.5";
  const std::string times = "7499.9873,0.1,7499.887";
  // The interval method's columns: the test, with its critical values.
  const std::string test = ",test,,,,,3.8414588,2.7055435,conditional,,,,,,";
  // An undefined number keeps its place as an empty field. In the not_reached_group1 row the first
  // time is empty, 0.1 follows, and then the difference and the four limits are empty. Quotes are
  // put round the profile and the header name that contain commas.
  EXPECT_EQ(out.str(),
            "profile,p,survival_level,age,\"ecog, ps\",time_group1,time_group2,difference,"
            "lower95,upper95,lower90,upper90,status,difference_in95,difference_in90,interval,"
            "bootstrap,seed,replicates_kept,replicates_left_out,crit95,crit90,estimand,"
            "crit95_lower,crit95_upper,crit90_lower,crit90_upper,wider_than_test95,"
            "wider_than_test90\n"
            "\"age=56.17,ecog, ps=1.5\"," +
                numbers + "," + times + ",-295,8272.9,-250.5,7000.25,ok,false,false" + test +
                "\n"
                "mean," +
                numbers + "," + times + ",,,-250.5,7000.25,ok,,false" + test +
                "\n"
                "mean," +
                numbers + "," + times + ",,,,,grid_too_large,," + test +
                "\n"
                "mean," +
                numbers + ",,0.1,,,,,,not_reached_group1,," + test +
                "\n"
                "mean," +
                numbers + ",7499.9873,,,,,,,not_reached_group2,," + test +
                "\n"
                "mean," +
                numbers + "," + times + ",,,,,no_interval,," + test + "\n");
}

// Goes through the queries by index: a number that is defined must be there with its value, and
// one that is not must be null under its usual key.
TEST(Writers, JsonHoldsTheDataFitAndQueriesWithNullsForUndefinedNumbers) {
  std::ostringstream out;
  writeJson(everyStatus(), out);
  const nlohmann::json json = nlohmann::json::parse(out.str());
  EXPECT_EQ(json["data"]["file"], "study.csv");
  EXPECT_EQ(json["data"]["rows_left_out"], 2);
  EXPECT_EQ(json["data"]["groups"][1]["label"], "control \"B\"");
  EXPECT_EQ(json["data"]["groups"][0]["events"], 7);
  EXPECT_EQ(json["fit"]["warnings"].size(), 1u);
  EXPECT_EQ(json["fit"]["coefficients"][1]["name"], "ecog, ps");
  // The text is parsed as a double, and the double nearest 0.0027 is not the float 0.0027f
  // widened. Reading it back as a float gives the same value again, so the comparison can be
  // exact.
  EXPECT_EQ(json["fit"]["coefficients"][0]["p_value"].get<float>(), 0.0027f);
  const nlohmann::json& queries = json["queries"];
  // A fatal check, since the lines below index up to query 5.
  ASSERT_EQ(queries.size(), 6u);
  EXPECT_EQ(queries[0]["covariates"]["ecog, ps"].get<float>(), 1.5f);
  EXPECT_EQ(queries[0]["time_group1"].get<float>(), 7499.9873f);
  EXPECT_EQ(queries[0]["ci95"][0].get<float>(), -295.0f);
  EXPECT_EQ(queries[0]["ci95"][1].get<float>(), 8272.9f);
  EXPECT_TRUE(queries[1]["ci95"].is_null());
  EXPECT_EQ(queries[1]["ci90"][1].get<float>(), 7000.25f);
  EXPECT_EQ(queries[2]["status"], "grid_too_large");
  // A grid that is too large stops the search for intervals but not the times, so the difference
  // is still given.
  EXPECT_EQ(queries[2]["difference"].get<float>(), 7499.9873f - 0.1f);
  EXPECT_TRUE(queries[2]["ci90"].is_null());
  // Queries 3 and 4 each lack the time of one group, so neither a difference nor an interval can
  // be defined.
  for (std::size_t q = 3; q < 5; ++q) {
    for (const char* key : {"difference", "ci95", "ci90"}) {
      EXPECT_TRUE(queries[q][key].is_null()) << q << " " << key;
    }
  }
  EXPECT_TRUE(queries[4]["time_group2"].is_null());
  EXPECT_TRUE(queries[3]["time_group1"].is_null());
  EXPECT_EQ(queries[3]["time_group2"].get<float>(), 0.1f);
  EXPECT_EQ(queries[4]["time_group1"].get<float>(), 7499.9873f);
  EXPECT_EQ(queries[4]["status"], "not_reached_group2");
  EXPECT_EQ(queries[5]["status"], "no_interval");
  // The last query has no interval at either level, yet its times and its difference remain.
  EXPECT_EQ(queries[5]["difference"].get<float>(), 7499.9873f - 0.1f);
  EXPECT_TRUE(queries[5]["ci95"].is_null());
  // The numbers are written as the shortest text of the float.
  EXPECT_NE(out.str().find("\"time_group2\": 0.1,"), std::string::npos) << out.str();
}

TEST(Writers, TextShowsLabelsTimesAndLimitsWithoutAsterisks) {
  std::ostringstream out;
  writeText(everyStatus(), out);
  const std::string text = out.str();
  EXPECT_EQ(text.find('*'), std::string::npos) << text;
  // The two refusal texts run on to the next query's heading, which pins the time of the group
  // that does reach the level as the last line of its query.
  for (const char* line :
       {"  rows: 28 read, 26 used, 2 left out for missing values\n",
        "  group 2: \"control \"B\"\", 13 rows, 5 events\n",
        "  time, \"treated\" (group 1): 7499.99\n",
        "  95% interval: -295 to 8272.9\n",
        "  95% interval: none (no difference on the grid is accepted at this level)\n",
        "  covariates: age = 56.17, ecog, ps = 1.5\n",
        "  not answered: the survival curve of \"treated\" (group 1) does not fall to 0.75 within "
        "its event times\n  time, \"control \"B\"\" (group 2): 0.1\n\nQuery 5",
        "  not answered: the survival curve of \"control \"B\"\" (group 2) does not fall to 0.75 "
        "within its event times\n  time, \"treated\" (group 1): 7499.99\n\nQuery 6",
        "  WARNING  ERROR 3 from P3GLM.  Additional strata have been formed.\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

// Every number the report prints, not finite: a coefficient that runs
// away, a calibration whose critical values are infinite.
AnalysisReport notFinite() {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Starts from everyStatus and replaces its numbers, so the names and labels that need quoting
  // are kept.
  AnalysisReport result = everyStatus();
  // The adjusted engine's results are written in double precision and with more CSV columns than
  // the dialogue's.
  result.engine = Engine::kAdjusted;
  result.interval = IntervalMethod::kCalibrated;
  result.bootstrap = BootstrapSettings{};
  result.loglik = -inf;
  // The second row ends in the finite values 1 and 0, to show that a dash replaces single numbers
  // and not the whole row.
  result.coefficients = {{"age", inf, inf, nan, nan, inf}, {"ecog, ps", -inf, nan, -inf, 1, 0}};
  QueryResult& q = result.queries[0];
  q.covariates = {nan, inf};
  q.time1 = inf;
  q.time2 = -inf;
  q.difference = nan;
  // The intervals are present though their limits are not finite, so the query keeps the status ok
  // and the writers have to deal with each limit.
  q.ci95 = Limits{-inf, inf};
  q.ci90 = Limits{nan, inf};
  // The first count is of the replicates kept; the other two together are those left out. The CSV
  // row therefore shows 20 and 0.
  q.bootstrap = BootstrapCounts{20, 0, 0};
  q.critical = CriticalValues{inf, nan};
  // Drops the other five queries, whose numbers are finite. Shrinking a vector leaves its first
  // element in place, so q stays valid.
  result.queries.resize(1);
  return result;
}

TEST(Writers, TextShowsADashForEveryNumberThatIsNotFinite) {
  std::ostringstream out;
  writeText(notFinite(), out);
  const std::string text = out.str();
  // These are searched as plain substrings, so no word of this report may contain them either,
  // "infinite" for example.
  for (const char* spelling : {"inf", "nan", "INF", "NAN"}) {
    EXPECT_EQ(text.find(spelling), std::string::npos) << spelling << "\n" << text;
  }
  for (const char* line :
       {"log partial likelihood -\n",
        "  age                   -             -             -             -             -\n",
        "  ecog, ps              -             -             -             1             0\n",
        "  covariates: age = -, ecog, ps = -\n",
        "  time, \"treated\" (group 1): -\n",
        "  time, \"control \"B\"\" (group 2): -\n",
        "): -\n",
        "; critical values - (95%) and - (90%)\n",
        "  95% interval: - to -\n",
        "  90% interval: - to -\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

TEST(Writers, CsvAndJsonLeaveEveryNumberThatIsNotFiniteEmptyOrNull) {
  std::ostringstream csv;
  writeCsv(notFinite(), csv);
  // The first line is the header and the second the only query's row, since notFinite keeps one
  // query.
  std::istringstream lines(csv.str());
  std::string header;
  std::string row;
  std::getline(lines, header);
  std::getline(lines, row);
  // The nine empty fields after 0.75 are the two covariates, the two times, the difference and the
  // four limits. The status and the counts around them are still written, so the row keeps its
  // columns.
  EXPECT_EQ(row,
            "\"age=56.17,ecog, ps=1.5\",0.25,0.75,,,,,,,,,,ok,false,false,calibrated,0,0,20,0,,,"
            "conditional,false,false,false,false,0,,,,,,,,,,")
      << csv.str();
  std::ostringstream json;
  writeJson(notFinite(), json);
  // JSON has no spelling for these values. This result sets no critical values by limit, the one
  // place where the text "inf" is allowed.
  EXPECT_EQ(json.str().find("inf"), std::string::npos) << json.str();
  EXPECT_EQ(json.str().find("nan"), std::string::npos) << json.str();
}

// A calibrated query whose 95% interval is withheld (an infinite critical
// value of its lower limit) and whose 90% interval reaches beyond the
// test's: every output gives each limit's critical value, "inf" for the
// infinite one (never null, which is for what is not defined), the status
// and the notes.
TEST(Writers, EveryOutputGivesTheCriticalValueOfEachLimit) {
  AnalysisReport result = everyStatus();
  result.interval = IntervalMethod::kCalibrated;
  result.bootstrap = BootstrapSettings{200, 7};
  result.queries.resize(1);
  QueryResult& query = result.queries[0];
  // The interval and the flag that says whether the difference lies inside it are withdrawn
  // together, as the flag means nothing without the interval.
  query.ci95.reset();
  query.inside95.reset();
  query.bootstrap = BootstrapCounts{200, 0, 0};
  query.critical = CriticalValues{3.5, 2.5};
  // The order is 95% lower, 95% upper, 90% lower, 90% upper, as in the columns crit95_lower to
  // crit90_upper. The infinite value is thus that of the 95% lower limit.
  query.limitCritical = LimitCriticalValues{std::numeric_limits<double>::infinity(), 2.5, 1.5, 3.0};
  query.infiniteCritical95 = true;
  query.widerThanTest90 = true;
  std::ostringstream csv;
  writeCsv(result, csv);
  EXPECT_NE(csv.str().find(",infinite_critical_value,"), std::string::npos) << csv.str();
  // These are the last columns of the row, which the newline pins: the four critical values, then
  // whether each interval is wider than the test's. The value 3.0 is written as 3.
  EXPECT_NE(csv.str().find(",conditional,inf,2.5,1.5,3,false,true\n"), std::string::npos)
      << csv.str();
  std::ostringstream json;
  writeJson(result, json);
  const nlohmann::json parsed = nlohmann::json::parse(json.str());
  const nlohmann::json& answer = parsed["queries"][0];
  EXPECT_EQ(answer["status"], "infinite_critical_value");
  EXPECT_TRUE(answer["ci95"].is_null());
  // The infinite value is a string inside the array, because JSON has no number for it.
  EXPECT_EQ(answer["critical_values_by_limit"],
            nlohmann::json::parse(R"({"ci95": ["inf", 2.5], "ci90": [1.5, 3]})"));
  EXPECT_EQ(answer["wider_than_test"], nlohmann::json::parse("[false, true]"));
  std::ostringstream text;
  writeText(result, text);
  for (const char* line :
       {"; of the limits: 95% lower infinite, upper 2.5; 90% lower 1.5, upper 3\n",
        "  95% interval: none (the bootstrap's critical value of a limit is infinite at this "
        "level",
        "  note: this calibrated 90% interval reaches beyond the test's"}) {
    EXPECT_NE(text.str().find(line), std::string::npos) << line << "\n" << text.str();
  }
}

// A calibrated query that kept its interval but left out more than a
// quarter of its replicates says so in its status in every output; at a
// quarter exactly it is ok, and a failed bootstrap keeps its own status.
TEST(Writers, ManyReplicatesLeftOutAreTheStatusOfEveryOutput) {
  // Each case has 200 replicates, and the second and third counts add up to those left out. 30 +
  // 20 = 50 is exactly a quarter and still ok; 30 + 21 = 51 is more than a quarter. The last case
  // leaves out 190, but its failure takes precedence.
  const struct {
    BootstrapCounts counts;
    bool failed;
    const char* status;
  } cases[] = {
      {{150, 30, 20}, false, "ok"},
      {{149, 30, 21}, false, "many_replicates_left_out"},
      {{100, 0, 100}, false, "many_replicates_left_out"},
      {{10, 0, 190}, true, "bootstrap_failed"},
  };
  for (const auto& c : cases) {
    AnalysisReport result = everyStatus();
    result.interval = IntervalMethod::kCalibrated;
    result.bootstrap = BootstrapSettings{200, 7};
    result.queries.resize(1);
    QueryResult& query = result.queries[0];
    query.bootstrap = c.counts;
    query.bootstrapFailed = c.failed;
    // The word is checked at its source first and then in the CSV, the JSON and the report, so a
    // failure shows which of them departs from it.
    EXPECT_EQ(statusWord(query), std::string(c.status));
    std::ostringstream csv;
    writeCsv(result, csv);
    // The commas on both sides make the status match as a whole field and not as part of another
    // one.
    EXPECT_NE(csv.str().find(std::string(",") + c.status + ","), std::string::npos) << csv.str();
    std::ostringstream json;
    writeJson(result, json);
    EXPECT_EQ(nlohmann::json::parse(json.str())["queries"][0]["status"], c.status);
    std::ostringstream text;
    writeText(result, text);
    // The report names this status in its note, and the note must be missing both for ok and for a
    // failed bootstrap.
    const bool noted = text.str().find("(status many_replicates_left_out)") != std::string::npos;
    EXPECT_EQ(noted, std::string(c.status) == "many_replicates_left_out") << text.str();
  }
}

TEST(Writers, FactorsAndRowsOfOtherGroupsAreShownInTheReportAndTheJson) {
  AnalysisReport result = everyStatus();
  StudyTable& table = result.table;
  table.covariateNames = {"age", "sex=M"};
  // A numeric covariate has no levels. The factor lists its levels with the reference first, and
  // only the other level has a column, named "sex=M" above.
  table.covariates = {{"age", {}, 0}, {"sex", {"F", "M"}, 1}};
  // The counts still add up with the new one: 26 used, 2 left out and 3 of other groups make 31
  // read.
  table.rowsRead = 31;
  table.rowsOtherGroups = 3;
  std::ostringstream text;
  writeText(result, text);
  for (const char* line : {"  rows: 31 read, 26 used, 2 left out for missing values, 3 of other "
                           "groups\n",
                           "  factor \"sex\": levels \"F\" (reference), \"M\"\n",
                           "  covariates: age = 56.17, sex=M = 1.5\n"}) {
    EXPECT_NE(text.str().find(line), std::string::npos) << line << "\n" << text.str();
  }
  std::ostringstream json;
  writeJson(result, json);
  const nlohmann::json parsed = nlohmann::json::parse(json.str());
  EXPECT_EQ(parsed["data"]["rows_other_groups"], 3);
  // Only the factor is listed here; the numeric covariate "age" must not appear among the factors.
  EXPECT_EQ(parsed["data"]["factors"],
            nlohmann::json::parse(R"([{"name": "sex", "levels": ["F", "M"], "reference": "F"}])"));
  EXPECT_EQ(parsed["queries"][0]["covariates"]["sex=M"].get<float>(), 1.5f);
}

TEST(Writers, DoublePrecisionNumbersReadBackAsTheSameDouble) {
  AnalysisReport result = everyStatus();
  // The engine decides the precision of the text. everyStatus sets the dialogue's single
  // precision, which would cut the digits checked below.
  result.engine = Engine::kAdjusted;
  QueryResult& answered = result.queries[0];
  // The survival level keeps the 0.75 of everyStatus, which is why the row is searched for 0.1
  // followed by 0.75: the writers print the stored level and do not work it out from p.
  answered.p = 0.1;
  answered.time1 = 1.0 / 3.0;
  // The next double above 3, so dropping even the last digit would read back as 3.
  answered.ci95->upper = 3.0000000000000004;
  std::ostringstream csv;
  writeCsv(result, csv);
  EXPECT_NE(csv.str().find(",0.1,0.75,"), std::string::npos) << csv.str();
  EXPECT_NE(csv.str().find(",0.3333333333333333,"), std::string::npos) << csv.str();
  EXPECT_NE(csv.str().find(",3.0000000000000004,"), std::string::npos) << csv.str();
  std::ostringstream json;
  writeJson(result, json);
  const nlohmann::json parsed = nlohmann::json::parse(json.str());
  // Exact equality after parsing shows that no bit is lost between the result and its text.
  EXPECT_EQ(parsed["queries"][0]["time_group1"].get<double>(), 1.0 / 3.0);
  EXPECT_EQ(parsed["queries"][0]["ci95"][1].get<double>(), 3.0000000000000004);
}

// A run with a conditional and a marginal profile, each answered at one
// level, at two times (the second with a standard error of 0: no
// intervals, no p-value) and at one horizon; the marginal profile averages
// over the rows of group "treated".
AnalysisReport estimands() {
  AnalysisReport result;
  result.table.file = "study.csv";
  result.table.covariateNames = {"age", "ecog, ps"};
  result.table.groups[0] = {"treated", 13, 7};
  result.table.groups[1] = {"control", 13, 5};
  result.table.rowsRead = 26;
  result.table.rowsUsed = 26;
  result.loglik = -25.5;
  result.coefficients = {{"age", 0.15, 0.05, 3.0, 0.0027, 1.16},
                         {"ecog, ps", -0.1, 0.5, -0.2, 0.84, 0.9}};
  // The numbers fit together and most are exact in binary, so their texts are short and certain:
  // 12.5 - 8.25 = 4.25 here, and 11.75 - 8.25 = 3.5 for the marginal query.
  QueryResult conditional;
  conditional.profile = "mean";
  conditional.covariates = {56.17, 1.5};
  conditional.p = 0.5;
  conditional.survivalLevel = 0.5;
  conditional.outcome = QueryOutcome::kAnswered;
  conditional.time1 = 12.5;
  conditional.time2 = 8.25;
  conditional.difference = 4.25;
  conditional.ci95 = Limits{-1.5, 9};
  conditional.ci90 = Limits{-0.5, 8};
  conditional.inside95 = true;
  conditional.inside90 = true;
  conditional.critical = CriticalValues{3.84, 2.71};
  // A copy, so the marginal query shares the level, the second time, the intervals and the
  // critical values; what is not set below is the same in both.
  QueryResult marginal = conditional;
  marginal.profile = "marginal:treated";
  marginal.profileIndex = 1;
  marginal.estimand = Estimand::kMarginal;
  // An average over many rows has no covariate values of its own. The writers must show this as
  // empty CSV fields and a JSON null.
  marginal.covariates.clear();
  marginal.time1 = 11.75;
  marginal.difference = 3.5;
  result.queries = {conditional, marginal};
  // One entry for each profile, found by its profileIndex; the conditional profile at index 0 has
  // nothing to describe.
  result.targetWords = {"", "the 13 rows of group \"treated\""};
  // Builds an answer at one time with all its parts defined except the 90% interval. The cases
  // below then take away or replace single parts.
  const auto fixed = [](const char* profile, int index, Estimand estimand, double time) {
    FixedTimeResult answer;
    answer.profile = profile;
    answer.profileIndex = index;
    answer.estimand = estimand;
    answer.time = time;
    answer.group1 = {0.625, 0.0625, Limits{0.5, 0.75}};
    answer.group2 = {0.5, 0.125, Limits{0.25, 0.75}};
    // In order: the estimate, its standard error, the 95% interval, the 90% interval and the
    // p-value. The 90% interval is left out here and set for the restricted mean alone.
    answer.difference = {0.125, 0.25, Limits{-0.375, 0.625}, std::nullopt, 0.625};
    return answer;
  };
  // At time 0 both curves are still 1, so the estimates and their standard errors are 0 or 1
  // exactly and there is nothing to form an interval or a p-value from.
  FixedTimeResult flat = fixed("marginal:treated", 1, Estimand::kMarginal, 0);
  flat.group1 = {1, 0, std::nullopt};
  flat.group2 = {1, 0, std::nullopt};
  flat.difference = {0, 0, std::nullopt, std::nullopt, std::nullopt};
  result.survivalAt = {fixed("mean", 0, Estimand::kConditional, 10), flat};
  FixedTimeResult rmst = fixed("marginal:treated", 1, Estimand::kMarginal, 20);
  rmst.group1 = {15.5, 1.25, std::nullopt};
  // An estimate that is not a number beside a finite standard error checks that the writers judge
  // each number by itself. The difference keeps its values from the helper and is not worked out
  // from the two groups.
  rmst.group2 = {std::numeric_limits<double>::quiet_NaN(), 1.5, std::nullopt};
  rmst.difference.ci90 = Limits{-0.25, 0.5};
  result.rmst = {rmst};
  return result;
}

TEST(Writers, TheJsonNamesEachEstimandAndHoldsTheAnswersAtFixedTimesWithNulls) {
  std::ostringstream out;
  writeJson(estimands(), out);
  const nlohmann::json json = nlohmann::json::parse(out.str());
  EXPECT_EQ(json["queries"][0]["estimand"], "conditional");
  EXPECT_TRUE(json["queries"][0]["covariates"].is_object());
  EXPECT_EQ(json["queries"][1]["estimand"], "marginal");
  EXPECT_TRUE(json["queries"][1]["covariates"].is_null());
  const nlohmann::json& survival = json["survival_at"];
  ASSERT_EQ(survival.size(), 2u);
  // Compares the whole object, so an extra or missing key fails too. The parser reads 10 as an
  // integer, but the library compares integers and floating-point numbers by value.
  EXPECT_EQ(survival[0],
            nlohmann::json::parse(R"({"profile": "mean", "estimand": "conditional", "time": 10,
                "group1": {"survival": 0.625, "se": 0.0625, "ci95": [0.5, 0.75]},
                "group2": {"survival": 0.5, "se": 0.125, "ci95": [0.25, 0.75]},
                "difference": {"estimate": 0.125, "se": 0.25, "ci95": [-0.375, 0.625],
                               "p_value": 0.625}})"));
  EXPECT_TRUE(survival[1]["group1"]["ci95"].is_null());
  EXPECT_TRUE(survival[1]["difference"]["ci95"].is_null());
  EXPECT_TRUE(survival[1]["difference"]["p_value"].is_null());
  // Survival answers have no 90% interval at all, so its key must be absent and not null.
  EXPECT_FALSE(survival[1]["difference"].contains("ci90"));
  const nlohmann::json& rmst = json["rmst"];
  ASSERT_EQ(rmst.size(), 1u);
  // The restricted mean uses the keys "tau" and "rmst" where the survival answers have "time" and
  // "survival", has no intervals for the groups, and gives the estimate that is not a number as
  // null.
  EXPECT_EQ(rmst[0],
            nlohmann::json::parse(R"({"profile": "marginal:treated", "estimand": "marginal",
                "tau": 20, "group1": {"rmst": 15.5, "se": 1.25},
                "group2": {"rmst": null, "se": 1.5},
                "difference": {"estimate": 0.125, "se": 0.25, "ci95": [-0.375, 0.625],
                               "ci90": [-0.25, 0.5], "p_value": 0.625}})"));
  // Without answers at fixed times the arrays are there, empty.
  std::ostringstream plain;
  writeJson(everyStatus(), plain);
  const nlohmann::json none = nlohmann::json::parse(plain.str());
  EXPECT_EQ(none["survival_at"], nlohmann::json::array());
  EXPECT_EQ(none["rmst"], nlohmann::json::array());
}

TEST(Writers, TheCsvFilesOfTheAnswersAtFixedTimesHaveTheirColumnsAndEmptyFields) {
  const AnalysisReport result = estimands();
  std::ostringstream queries;
  // In the marginal row the two empty fields after the level and the survival level are the
  // covariates, which stay as columns because the conditional query has values for them.
  writeCsv(result, queries);
  // The marginal query has empty covariate fields and its estimand.
  EXPECT_NE(queries.str().find("\nmarginal:treated,0.5,0.5,,,11.75,"), std::string::npos)
      << queries.str();
  // The four false values say that no limit is open, and 0 is the null difference. The ten fields
  // after it are empty: no test of the null was set, and there are no critical values by limit.
  EXPECT_NE(queries.str().find(",marginal,false,false,false,false,0,,,,,,,,,,\n"),
            std::string::npos)
      << queries.str();
  std::ostringstream survival;
  writeSurvivalCsv(result, survival);
  // The second row is the answer at time 0: its estimates and standard errors are written as 1 and
  // 0, while the limits and the p-value, which are not defined, are empty.
  EXPECT_EQ(survival.str(),
            "profile,estimand,time,survival_group1,se_group1,lower95_group1,upper95_group1,"
            "survival_group2,se_group2,lower95_group2,upper95_group2,difference,se_difference,"
            "lower95,upper95,p_value\n"
            "mean,conditional,10,0.625,0.0625,0.5,0.75,0.5,0.125,0.25,0.75,0.125,0.25,-0.375,"
            "0.625,0.625\n"
            "marginal:treated,marginal,0,1,0,,,1,0,,,0,0,,,\n");
  std::ostringstream rmst;
  writeRmstCsv(result, rmst);
  // Group 2's mean is empty because it is not a number, and its standard error of 1.5 still stands
  // in its own column.
  EXPECT_EQ(rmst.str(),
            "profile,estimand,tau,rmst_group1,se_group1,rmst_group2,se_group2,difference,"
            "se_difference,lower95,upper95,lower90,upper90,p_value\n"
            "marginal:treated,marginal,20,15.5,1.25,,1.5,0.125,0.25,-0.375,0.625,-0.25,0.5,"
            "0.625\n");
}

TEST(Writers, TheReportSaysWhatAMarginalProfileAveragesOverAndHoldsTheTablesAskedFor) {
  AnalysisReport result = estimands();
  std::ostringstream out;
  writeText(result, out);
  const std::string text = out.str();
  for (const char* line :
       {"  marginal: each group's curve averaged over the 13 rows of group \"treated\"\n",
        "Survival at time 10, profile \"mean\" (conditional)\n"
        "  \"treated\" (group 1): 0.625 (se 0.0625), 95% interval 0.5 to 0.75\n",
        "  difference (\"treated\" - \"control\"): 0 (se 0), 95% interval none (its standard "
        "error is 0 or undefined), p-value -\n",
        "Restricted mean survival time to 20, profile \"marginal:treated\" (marginal)\n"
        "  \"treated\" (group 1): 15.5 (se 1.25)\n  \"control\" (group 2): - (se 1.5)\n",
        ", 90% interval -0.25 to 0.5, p-value 0.625\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  // The conditional query before it does have a covariates line, so the search starts at the
  // marginal query's heading.
  EXPECT_EQ(text.find("covariates:", text.find("Query 2")), std::string::npos) << text;
  // Written to CSV files of their own, they are not in the report.
  result.survivalInText = false;
  // The two flags take the sections out of the report; the answers themselves stay in the result
  // for the CSV writers.
  result.rmstInText = false;
  std::ostringstream without;
  writeText(result, without);
  EXPECT_EQ(without.str().find("Survival at t"), std::string::npos) << without.str();
  EXPECT_EQ(without.str().find("Restricted mean"), std::string::npos) << without.str();
}

// The three outputs of both results, byte for byte: the report's layout
// and wording, the CSV columns and the JSON keys, each number's form
// (tests/data/golden/batch; see support/golden_file.h to rewrite them after
// a change made on purpose).
TEST(Writers, EachOutputIsItsGoldenFile) {
  // Three results in three formats make nine files, named after the result and the format's
  // extension. The results are made by the functions above, so a change to one of those changes
  // its golden files too.
  const struct {
    const char* name;
    AnalysisReport result;
  } results[] = {
      {"every-status", everyStatus()}, {"not-finite", notFinite()}, {"estimands", estimands()}};
  for (const auto& r : results) {
    SCOPED_TRACE(r.name);
    std::ostringstream text;
    writeText(r.result, text);
    EXPECT_TRUE(testing::matchesGolden(text.str(), std::string("batch/") + r.name + ".txt"));
    std::ostringstream csv;
    writeCsv(r.result, csv);
    EXPECT_TRUE(testing::matchesGolden(csv.str(), std::string("batch/") + r.name + ".csv"));
    std::ostringstream json;
    writeJson(r.result, json);
    EXPECT_TRUE(testing::matchesGolden(json.str(), std::string("batch/") + r.name + ".json"));
  }
}

// The default engine's report of a null difference's tests: an answered
// query whose null lies in a gap of the accepted set, with an open upper
// limit; one whose p-value is a bound; one whose neither curve reaches the
// level.
AnalysisReport nullTests() {
  AnalysisReport result = estimands();
  result.table.groups[0].label = "A";
  result.table.groups[1].label = "B";
  // A null of 2 lies inside both intervals of the first query, -1.5 to 9 and -0.5 to 8, which is
  // what makes a gap there possible. Being other than 0, it also has to be named in the report.
  result.nullDifference = 2.0;
  QueryResult& answered = result.queries[0];
  // The flags are for the lower and the upper side. The upper limit keeps its stored 9: the report
  // names it as the largest difference of the event times, while the CSV leaves it empty and the
  // JSON makes it null.
  answered.open95 = OpenSides{false, true};
  // Below 0.05, so the test rejects the null at both levels although it lies within the limits, in
  // agreement with the two gap flags.
  answered.pValue = 0.03125;
  answered.nullInGap95 = true;
  answered.nullInGap90 = true;
  QueryResult& bound = result.queries[1];
  // With the flag below this is an upper bound on the p-value, not the value itself: the report
  // says "below 5.73303e-07", and the CSV gives all the digits with true in the bound's column.
  bound.pValue = 5.7330314e-07;
  bound.pValueBound = true;
  bound.nullInGap95 = false;
  bound.nullInGap90 = false;
  // The times, the difference, the intervals and the tests are left unset, as neither curve falls
  // to the level. Only what was asked, the profile and the level, is filled in.
  QueryResult both;
  both.profile = "mean";
  both.covariates = {56.17, 1.5};
  both.p = 0.9;
  both.survivalLevel = 0.1;
  both.outcome = QueryOutcome::kRefusedBoth;
  result.queries.push_back(both);
  // Leaves the queries alone in the result, so the texts searched for in the report cannot come
  // from the sections at fixed times.
  result.survivalAt.clear();
  result.rmst.clear();
  return result;
}

// Follows the same three queries through the report, the CSV and the JSON, which show an open
// limit, a bound and an undefined test each in their own way.
TEST(Writers, NullDifferenceTestsOpenLimitsAndANotReachedBothQueryInEveryFormat) {
  const AnalysisReport result = nullTests();
  std::ostringstream text;
  writeText(result, text);
  for (const char* line :
       {"  95% interval: -1.5 to not closed\n",
        "  note: the 95% interval's upper limit is not closed: the test accepts every difference "
        "up to 9, the largest difference of the event times, beyond which there is no "
        "candidate\n",
        "  90% interval: -0.5 to 8\n",
        "  p-value (difference 2): 0.03125\n",
        "  note: 2 lies within the limits of the 95% interval but the test rejects it: the "
        "accepted differences have a gap there\n",
        "  p-value (difference 2): below 5.73303e-07 (the statistic at 2 lies beyond the steps "
        "searched)\n",
        "  not estimable: the curves of \"A\" (group 1) and \"B\" (group 2) do not fall to 0.1 "
        "within their event times\n"}) {
    EXPECT_NE(text.str().find(line), std::string::npos) << line << "\n" << text.str();
  }
  // The null is a difference of 2, so wording that speaks of no difference would be wrong in this
  // report.
  EXPECT_EQ(text.str().find("no difference"), std::string::npos) << text.str();

  std::ostringstream csv;
  writeCsv(result, csv);
  std::istringstream lines(csv.str());
  std::string header, row;
  std::getline(lines, header);
  // Checks the header from the estimand on, the part that holds the columns of the open limits and
  // of the test of the null difference.
  EXPECT_EQ(header.substr(header.find(",estimand")),
            ",estimand,lower95_open,upper95_open,lower90_open,upper90_open,null_difference,"
            "p_value,p_value_bound,null_in_gap95,null_in_gap90,crit95_lower,crit95_upper,"
            "crit90_lower,crit90_upper,wider_than_test95,wider_than_test90");
  std::getline(lines, row);
  // The field after -1.5 is empty because the upper 95% limit is open, and the second of the four
  // flags after "conditional" is true to say so. That tells it apart from an interval that is not
  // defined, whose two limits are both empty.
  EXPECT_EQ(row,
            "mean,0.5,0.5,56.17,1.5,12.5,8.25,4.25,-1.5,,-0.5,8,ok,true,true,test,,,,,3.84,2.71,"
            "conditional,false,true,false,false,2,0.03125,false,true,true,,,,,,");
  std::getline(lines, row);
  EXPECT_NE(row.find(",marginal,false,false,false,false,2,5.7330314e-07,true,false,false"),
            std::string::npos)
      << row;
  std::getline(lines, row);
  // The open flags are empty here and not false, since there is no interval for them to describe.
  // The null difference of 2 is still written, as it belongs to the run and not to the query's
  // answer.
  EXPECT_EQ(
      row,
      "mean,0.9,0.1,56.17,1.5,,,,,,,,not_reached_both,,,test,,,,,,,conditional,,,,,2,,,,,,,,,,");

  std::ostringstream json;
  writeJson(result, json);
  const nlohmann::json document = nlohmann::json::parse(json.str());
  EXPECT_EQ(document["method"]["null_difference"], 2.0);
  const nlohmann::json& queries = document["queries"];
  ASSERT_EQ(queries.size(), 3u);
  // An open limit is a null inside the array, so the closed limit is kept; an interval that is not
  // defined is a null in place of the array.
  EXPECT_EQ(queries[0]["ci95"], nlohmann::json::array({-1.5, nullptr}));
  EXPECT_EQ(queries[0]["ci95_open"], nlohmann::json::array({false, true}));
  EXPECT_EQ(queries[0]["ci90_open"], nlohmann::json::array({false, false}));
  EXPECT_EQ(queries[0]["p_value"], 0.03125);
  EXPECT_EQ(queries[0]["p_value_bound"], false);
  EXPECT_EQ(queries[0]["null_in_gap95"], true);
  EXPECT_EQ(queries[1]["p_value_bound"], true);
  // For the query that neither curve answers even the flags must be null: false would claim that a
  // test was made.
  const nlohmann::json& refused = queries[2];
  EXPECT_EQ(refused["status"], "not_reached_both");
  for (const char* key : {"time_group1",
                          "time_group2",
                          "difference",
                          "ci95",
                          "ci95_open",
                          "p_value",
                          "p_value_bound",
                          "null_in_gap95"}) {
    EXPECT_TRUE(refused[key].is_null()) << key << ": " << refused;
  }
}

}  // namespace
}  // namespace pctdiff::batch
