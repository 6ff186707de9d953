// --covariates none: each group's curve is its own, the exp(-H) curve of its
// Nelson-Aalen cumulative hazard or its product-limit (Kaplan-Meier) curve,
// as R's survfit gives them (tests/data/peer/make_unadjusted_reference.R),
// and every query, interval and output works there.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "batch/analysis_result.h"
#include "batch/plot_writer.h"
#include "batch/study_table.h"
#include "command_runner.h"
#include "engine/adjusted_curve.h"
#include "engine/analysis.h"

namespace pctdiff::batch {
namespace {

// One study to read and fit without covariates: its CSV file, the columns of its times and groups,
// and the group labels wanted. The status column is not listed because readUnadjusted gives the
// same column name for all the studies.
struct UnadjustedStudy {
  const char* name;
  std::string file;
  const char* time;
  const char* group;
  // Handed to the reader as ColumnChoice::groups. Empty means that no labels are named;
  // colon-death names two.
  std::vector<std::string> groups;
};

// The list is built on the first call and returned by reference, so callers may hold references
// into it. Its order matters: the plot test takes element 0 as the veteran study.
const std::vector<UnadjustedStudy>& unadjustedStudies() {
  static const std::vector<UnadjustedStudy> studies = {
      {"veteran", std::string(PCTDIFF_EXAMPLES_DIR) + "/veteran.csv", "time", "trt", {}},
      {"retinopathy", std::string(PCTDIFF_PUBLIC_DIR) + "/retinopathy.csv", "futime", "trt", {}},
      {"colon-death",
       std::string(PCTDIFF_PUBLIC_DIR) + "/colon-death.csv",
       "time",
       "rx",
       {"Lev+5FU", "Obs"}},
  };
  return studies;
}

// R's values of one study: the log partial likelihood and, by curve form and
// group label, the (time, survival) pairs at the event times.
struct PeerCurves {
  double loglik = 0.0;
  // Keyed by the form's word in the reference file ("exp" or "product"), then by group label; the
  // pairs stay in the order of the file's lines.
  std::map<std::string, std::map<std::string, std::vector<std::pair<double, double>>>> curves;
};

// The first word of a line decides how the rest is read; lines with another first word, and empty
// ones, are passed over. Names and labels are read with >>, so they must not contain spaces. If
// the file cannot be opened the map is empty, and the at() in the curve test then throws.
std::map<std::string, PeerCurves> peerCurves() {
  std::ifstream in(std::string(PCTDIFF_PEER_DIR) + "/unadjusted_curves.txt");
  std::map<std::string, PeerCurves> peers;
  // The entry that "loglik" and "curve" lines fill, so a "study" line has to come before them. The
  // pointer stays valid while more studies are added, because inserting into a std::map does not
  // move its nodes.
  PeerCurves* current = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream items(line);
    std::string key;
    items >> key;
    if (key == "study") {
      std::string name;
      items >> name;
      current = &peers[name];
    } else if (key == "loglik") {
      items >> current->loglik;
    } else if (key == "curve") {
      std::string form;
      std::string label;
      double time = 0.0;
      double survival = 0.0;
      items >> form >> label >> time >> survival;
      // The order of the lines is kept, since the curve test compares the pairs with the engine's
      // event times position by position.
      current->curves[form][label].emplace_back(time, survival);
    }
  }
  return peers;
}

// Reads a study as a run with --covariates none would: the unadjusted flag is set and no covariate
// columns are named. The curve test checks that this gives a table with nef() of 0.
StudyTable readUnadjusted(const UnadjustedStudy& study) {
  ColumnChoice choice;
  choice.time = study.time;
  choice.status = "status";
  choice.group = study.group;
  choice.groups = study.groups;
  choice.unadjusted = true;
  std::ifstream in(study.file, std::ios::binary);
  return readStudyTable(in, study.file, choice);
}

// Fits each study once per curve form and checks the log partial likelihood, the event times and
// the survival values of both groups against R's.
TEST(Unadjusted, CurvesAreRsNelsonAalenAndKaplanMeierCurves) {
  const std::map<std::string, PeerCurves> peers = peerCurves();
  for (const UnadjustedStudy& study : unadjustedStudies()) {
    // at() makes a study that the reference file does not hold an error, where a default entry
    // would compare against zeros.
    const PeerCurves& peer = peers.at(study.name);
    const StudyTable table = readUnadjusted(study);
    ASSERT_EQ(table.nef(), 0) << study.name;
    // Pairs the form's word in the reference file with the engine's value for the same form.
    for (const auto& [word, form] :
         {std::pair<std::string, CurveForm>{"exp", CurveForm::kExponential},
          {"product", CurveForm::kProduct}}) {
      AnalysisRequest request;
      request.form = form;
      // The profile has no covariate values, to match a table without covariate columns.
      request.profiles = {Profile{"mean", {}}};
      // The answers at this level are not looked at; the curves are taken from result.adjusted
      // below.
      request.levels = {0.5};
      const AnalysisResult result = runAnalysis(table, request);
      EXPECT_TRUE(result.coefficients.empty());
      // The tolerance is relative to the size of R's value; abs() keeps it positive when the log
      // likelihood is negative.
      EXPECT_NEAR(result.loglik, peer.loglik, 1e-12 * std::abs(peer.loglik)) << study.name;
      const QueryCurves curves = queryCurves(result.adjusted, nullptr, form);
      for (const int g : {1, 2}) {
        const GroupCurve& curve = g == 1 ? curves.one : curves.two;
        // Groups are numbered from 1 in the engine and from 0 in the table, so group 2 has its
        // label in table.groups[1].
        const std::string label = table.groups[static_cast<std::size_t>(g - 1)].label;
        const std::vector<std::pair<double, double>>& expected = peer.curves.at(word).at(label);
        const AdjustedGroup& group = result.adjusted.group(g);
        // A fatal check, because the loop below indexes the group's times by the size of R's list.
        ASSERT_EQ(static_cast<std::size_t>(group.KE), expected.size())
            << study.name << ' ' << word << ' ' << label;
        for (std::size_t i = 0; i < expected.size(); ++i) {
          // Event times come straight from the data and must be equal; the survival values are
          // computed and get a tolerance.
          EXPECT_EQ(group.tau[i], expected[i].first) << study.name << ' ' << label;
          // S has one entry before the first event time, so tau[0] goes with S[1]. The tolerance
          // is relative: where R's product-limit curve ends at 0 it is 0 as well, and the engine
          // must give exactly 0.
          EXPECT_NEAR(curve.S[i + 1], expected[i].second, 1e-12 * expected[i].second)
              << study.name << ' ' << word << ' ' << label << " at " << expected[i].first;
        }
      }
    }
  }
}

// The plots' survival axis says "adjusted" only of adjusted curves.
TEST(Unadjusted, ThePlotsDrawTheGroupsOwnCurvesUnderThatName) {
  AnalysisRequest request;
  request.profiles = {Profile{"mean", {}}};
  // Three levels of one profile give three query pages, and the summary page after them makes the
  // four expected below.
  request.levels = {0.25, 0.5, 0.75};
  StudyTable table = readUnadjusted(unadjustedStudies()[0]);
  AnalysisResult analysis = runAnalysis(table, request);
  // The table and the analysis are moved into the report, so everything below must read from the
  // report.
  const AnalysisReport report = reportOf(std::move(table), std::move(analysis));
  const std::vector<plot::Page> pages = analysisPlotPages(report, PlotChoices{});
  ASSERT_EQ(pages.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    // std::get throws if the page is of another kind, so this also checks that the query pages
    // come first.
    const auto& page = std::get<plot::QueryPage>(pages[i]);
    EXPECT_FALSE(page.adjusted);
    // A conditional profile, though it has no covariate values: each
    // group's own curve at its event times, and the statistic panel.
    EXPECT_FALSE(page.marginal);
    EXPECT_TRUE(page.footnote.empty());
    // The statistic panel must be there exactly when the query has a difference.
    EXPECT_EQ(page.statistic.has_value(), report.queries[i].difference.has_value());
    EXPECT_EQ(page.group1.time, report.adjusted.group(1).tau) << i;
  }
  EXPECT_FALSE(std::get<plot::SummaryPage>(pages[3]).adjusted);
}

// The command line of an unadjusted run on the veteran study, with the caller's options appended
// after the common ones.
std::vector<std::string> veteranNone(std::vector<std::string> more) {
  std::vector<std::string> args = {std::string(PCTDIFF_EXAMPLES_DIR) + "/veteran.csv",
                                   "--time=time",
                                   "--status=status",
                                   "--group=trt",
                                   "--covariates=none"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Swapping the groups negates the differences and mirrors their limits, in
// both curve forms and with both intervals.
TEST(Unadjusted, SwappedGroupsMirrorEveryAnswer) {
  for (const char* curve : {"--curve=exp", "--curve=product"}) {
    for (const char* interval : {"--interval=test", "--interval=calibrated"}) {
      // Both directions share these options, so the order of the groups is the one thing that
      // differs between the two runs. The three levels of --p give the three queries counted
      // below.
      const std::vector<std::string> common = {
          curve, interval, "--p=0.25,0.5,0.6", "--bootstrap=40", "--format=json"};
      std::vector<std::string> forward = common;
      forward.push_back("--groups=standard,test");
      std::vector<std::string> backward = common;
      backward.push_back("--groups=test,standard");
      const testing::CommandRun one = testing::runAnalyse(veteranNone(forward));
      const testing::CommandRun two = testing::runAnalyse(veteranNone(backward));
      ASSERT_EQ(one.status, 0) << one.err;
      ASSERT_EQ(two.status, 0) << two.err;
      const nlohmann::json a = nlohmann::json::parse(one.out)["queries"];
      const nlohmann::json b = nlohmann::json::parse(two.out)["queries"];
      ASSERT_EQ(a.size(), 3u);
      for (std::size_t q = 0; q < a.size(); ++q) {
        SCOPED_TRACE(std::string(curve) + " " + interval + " query " + std::to_string(q));
        EXPECT_EQ(a[q]["status"], "ok");
        EXPECT_EQ(a[q]["time_group1"], b[q]["time_group2"]);
        // Compared exactly, not within a tolerance: negating a double does not round, so swapping
        // the groups may not change even the last bit.
        EXPECT_EQ(a[q]["difference"].get<double>(), -b[q]["difference"].get<double>());
        for (const char* level : {"ci95", "ci90"}) {
          // A withheld interval would be null and could not be indexed, so the test stops here
          // first.
          ASSERT_TRUE(a[q][level].is_array());
          // The limits change places as well as sign: an interval from -3 to 10 becomes one from
          // -10 to 3.
          EXPECT_EQ(a[q][level][0].get<double>(), -b[q][level][1].get<double>());
          EXPECT_EQ(a[q][level][1].get<double>(), -b[q][level][0].get<double>());
        }
      }
    }
  }
}

TEST(Unadjusted, EveryOutputAndThePlotsAnswer) {
  const std::string plot = testing::writeDataFile("unadjusted.svg", "");
  const testing::CommandRun text = testing::runAnalyse(veteranNone({"--plot=" + plot}));
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("Fit: no covariates (--covariates none)"), std::string::npos);
  EXPECT_NE(text.out.find("Nelson-Aalen"), std::string::npos);
  EXPECT_EQ(text.out.find("covariates:"), std::string::npos);
  // The notice of the plot is looked for on the error stream, apart from the report on the output
  // stream.
  EXPECT_NE(text.err.find("plot written to"), std::string::npos);
  const testing::CommandRun product = testing::runAnalyse(veteranNone({"--curve=product"}));
  EXPECT_NE(product.out.find("Kaplan-Meier"), std::string::npos);
  const testing::CommandRun csv = testing::runAnalyse(veteranNone({"--format=csv"}));
  ASSERT_EQ(csv.status, 0) << csv.err;
  // The leading newline ties the match to the start of a row. No --p is given, so the two numbers
  // are the default level 0.5 and its survival level 1 - 0.5.
  EXPECT_NE(csv.out.find("\nmean,0.5,0.5,"), std::string::npos);
  const testing::CommandRun json = testing::runAnalyse(veteranNone({"--format=json"}));
  const nlohmann::json parsed = nlohmann::json::parse(json.out);
  // empty() is true of an empty array or object and also of null, so this accepts any of them.
  EXPECT_TRUE(parsed["fit"]["coefficients"].empty());
  EXPECT_TRUE(parsed["queries"][0]["covariates"].empty());
}

TEST(Unadjusted, RequestsThatNeedCovariatesAreRefused) {
  // Each case is a command line and a part of the message it must give. The first is spelled out
  // because veteranNone would already pass --covariates=none; the last asks merely that the option
  // be named.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{std::string(PCTDIFF_EXAMPLES_DIR) + "/veteran.csv",
        "--time=time",
        "--status=status",
        "--group=trt",
        "--covariates",
        ""},
       "--covariates: no covariate given"},
      {veteranNone({"--at=age=60"}),
       "--at \"age=60\": there are no covariates (--covariates none); the profiles are "
       "\"mean\" and the marginal ones"},
      {veteranNone({"--as-dialogue"}),
       "--covariates none: the dialogue's engine (--as-dialogue) fits one covariate or more"},
      {veteranNone({"--factors=trt"}), "--factors"},
  };
  for (const auto& c : cases) {
    const testing::CommandRun run = testing::runAnalyse(c.args);
    EXPECT_EQ(run.status, kAnalyseInputError) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // A refused request must leave the output stream empty, so that a caller reading it gets no
    // partial result.
    EXPECT_TRUE(run.out.empty());
  }
}

}  // namespace
}  // namespace pctdiff::batch
