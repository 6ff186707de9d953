// The curves as data (--curves): the same steps, values and bands the plots
// draw, the counts of each step consistent with the group's rows, and one
// conditional curve as R's survfit gives it.

#include "batch/curve_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "batch/csv_writer.h"
#include "batch/plot_writer.h"
#include "command_runner.h"
#include "support/scratch_folder.h"
#include "support/test_support.h"
#include "veteran_plots.h"

namespace pctdiff {
namespace {

using testing::veteranPlots;

// Builds the profile that averages over the given group's rows, or, for an empty name, leaves the
// target at its default. The name follows the command line's spelling, "marginal" or
// "marginal:test", and turns up again in the first field of the written CSV. No covariate values
// are set.
Profile marginalOver(const std::string& group) {
  Profile profile;
  profile.name = group.empty() ? "marginal" : "marginal:" + group;
  profile.estimand = Estimand::kMarginal;
  if (!group.empty()) {
    profile.target.kind = TargetKind::kGroup;
    profile.target.group = group;
  }
  return profile;
}

// Sets only the name and the values, so the estimand and the target stay at their defaults. The
// name is just a label here: it is not parsed, and the values count.
Profile atCovariates(const std::string& name, std::vector<double> values) {
  Profile profile;
  profile.name = name;
  profile.values = std::move(values);
  return profile;
}

// Each profile's rows, group by group, are its plot pages' curves and
// bands; the counts step down by the events and censorings of each step.
TEST(CurveTable, TheRowsAreThePlottedCurvesWithCountsThatAddUp) {
  const testing::VeteranPlots& veteran = veteranPlots();
  AnalysisRequest request;
  // The order matters: the loop below takes page k as the page of profile k and expects the
  // table's rows in the same order.
  request.profiles = {
      atCovariates("karno=60", {60, 8.77, 58.3, 2.92}), marginalOver(""), marginalOver("test")};
  request.levels = {0.5};
  batch::AnalysisReport report =
      batch::reportOf(veteran.table, runAnalysis(veteran.table, request));
  const std::vector<plot::Page> pages = batch::analysisPlotPages(report, {});
  const std::vector<batch::CurveRow> rows = batch::curveTable(report, 2);
  // Index into the table as a whole. It runs on over both groups and all profiles without a reset,
  // so a row that is missing, extra or out of order shifts the comparisons after it.
  std::size_t at = 0;
  for (std::size_t k = 0; k < request.profiles.size(); ++k) {
    SCOPED_TRACE(request.profiles[k].name);
    // Throws if page k is of another kind, which ends the test.
    const auto& page = std::get<plot::QueryPage>(pages[k]);
    for (const plot::StepCurve* curve : {&page.group1, &page.group2}) {
      // The address of the curve tells which of the page's two curves this is; the group number
      // counts from 1, whereas the table's groups are indexed from 0.
      const int group = curve == &page.group1 ? 1 : 2;
      const AdjustedGroup& summary = veteran.study.group(group);
      ASSERT_EQ(curve->time, summary.tau);  // veteran's marginal curves are drawn at every step
      int events = 0;
      for (std::size_t i = 0; i < curve->time.size(); ++i, ++at) {
        // Fatal on purpose: a table that is too short has to stop the test before the row is read.
        ASSERT_LT(at, rows.size());
        const batch::CurveRow& row = rows[at];
        EXPECT_EQ(row.profile, request.profiles[k].name);
        EXPECT_EQ(row.estimand, request.profiles[k].estimand);
        EXPECT_EQ(row.group, veteran.table.groups[static_cast<std::size_t>(group - 1)].label);
        // Times, survival and bounds are compared exactly, with no tolerance, because the table
        // has to carry the very numbers that are plotted.
        EXPECT_EQ(row.time, curve->time[i]);
        EXPECT_EQ(row.survival, curve->survival[i]);
        EXPECT_EQ(row.lower95, curve->lower[i]);
        EXPECT_EQ(row.upper95, curve->upper[i]);
        // The number at risk is checked against the study itself, as the page is not used as a
        // source for counts.
        EXPECT_EQ(row.nRisk, veteran.study.atRisk(group, row.time));
        events += row.nEvent;
        // Within a curve, those at risk less the events and censorings of the step must be those
        // at risk in the next row: 10 at risk with 1 event and 2 censored must be followed by 7.
        // The last row has no successor, so there everyone still at risk has to leave.
        if (i + 1 < curve->time.size()) {
          EXPECT_EQ(row.nRisk - row.nEvent - row.nCensor, rows[at + 1].nRisk) << row.time;
        } else {
          EXPECT_EQ(row.nRisk, row.nEvent + row.nCensor);
        }
      }
      // The steps together must account for each event of the group, so none is dropped or counted
      // twice.
      EXPECT_EQ(events, veteran.table.groups[static_cast<std::size_t>(group - 1)].events);
    }
  }
  // Catches rows left over after the last curve, which the loop would not see.
  EXPECT_EQ(at, rows.size());
  std::ostringstream csv;
  batch::writeCurvesCsv(rows, csv);
  const std::string text = csv.str();
  // The text up to the first line end is the header, compared whole so that a renamed or moved
  // column fails.
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "profile,estimand,group,time,survival,lower95,upper95,n_risk,n_event,n_censor");
  // The leading line end ties the match to the start of a row.
  EXPECT_NE(text.find("\nmarginal:test,marginal,test,"), std::string::npos);
}

// One conditional curve of `--curves` as R's survfit (conf.type "log",
// censor = FALSE) gives it on examples/veteran.csv, to 1e-10
// (tests/data/peer/make_curves_table_reference.R).
class CurveFiles : public testing::ScratchFolderTest {};

TEST_F(CurveFiles, AConditionalCurveIsSurvfitsToTenDigits) {
  const std::string path = at("curves.csv");
  const batch::testing::CommandRun run =
      batch::testing::runAnalyse({std::string(PCTDIFF_EXAMPLES_DIR) + "/veteran.csv",
                                  "--time=time",
                                  "--status=status",
                                  "--group=trt",
                                  "--event-value=2",
                                  "--covariates=karno,diagtime,age,prior",
                                  "--at=karno=60,diagtime=8,age=60,prior=0",
                                  "--curves",
                                  path});
  // Fatal, since the file of curves is of no use after a run that failed.
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream ours(pctdiff::testing::readFile(path));
  std::istringstream peer(
      pctdiff::testing::readFile(std::string(PCTDIFF_PEER_DIR) + "/veteran_curves_table.csv"));
  std::string line;
  // Our file has one line before its data and the peer file has two, so the skips differ; after
  // them both streams stand at their first row.
  std::getline(ours, line);
  std::getline(peer, line);  // the comment
  std::getline(peer, line);  // the header
  std::string expected;
  int compared = 0;
  // The peer file drives the loop. A shorter file of ours fails inside it, and a longer one fails
  // after it.
  while (std::getline(peer, expected)) {
    ASSERT_TRUE(std::getline(ours, line)) << expected;
    const std::vector<std::string> want = pctdiff::testing::csvFields(expected);
    const std::vector<std::string> got = pctdiff::testing::csvFields(line);
    // The profile's name itself contains commas, so ten fields come out only if the name was
    // quoted and is read back as one field.
    ASSERT_EQ(got.size(), 10u) << line;
    EXPECT_EQ(got[0], "karno=60,diagtime=8,age=60,prior=0");
    EXPECT_EQ(got[1], "conditional");
    // The peer rows have no profile and no estimand, so our field c is the peer's field c - 2:
    // survival, the lower and the upper bound are 4, 5 and 6 here and 2, 3 and 4 there.
    EXPECT_EQ(got[2], want[0]);
    // The time must be the same number, while the curve and its bounds may differ by 1e-10.
    EXPECT_EQ(std::stod(got[3]), std::stod(want[1])) << line;
    for (std::size_t c = 4; c <= 6; ++c) {
      EXPECT_NEAR(std::stod(got[c]), std::stod(want[c - 2]), 1e-10) << line << " field " << c;
    }
    EXPECT_EQ(got[7], want[5]) << line;
    EXPECT_EQ(got[8], want[6]) << line;
    ++compared;
  }
  EXPECT_FALSE(std::getline(ours, line)) << line;
  // Without a fixed count an empty or shortened peer file would pass, having compared nothing.
  EXPECT_EQ(compared, 97 + 11);
}

}  // namespace
}  // namespace pctdiff
