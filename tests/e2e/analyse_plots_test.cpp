// The plot options of `pctdiff analyse` as a user runs them: a repeated
// profile gets its own summary, the PDF names what it shows and what made
// it, and --plot-bands takes its words and needs --plot.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "run_analyse.h"
#include "support/test_support.h"

namespace pctdiff::e2e {
namespace {

// Builds a CSV-format analyse command on the example study. The extra arguments go last, after the
// data file and column options, so each test adds only the plot, profile or level options it is
// about.
std::vector<std::string> veteranRun(const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"analyse",
                                   std::string(PCTDIFF_EXAMPLES_DIR) + "/veteran.csv",
                                   "--time=time",
                                   "--status=status",
                                   "--group=trt",
                                   "--covariates=karno,diagtime,age,prior",
                                   "--event-value=2",
                                   "--format=csv"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

TEST(AnalysePlots, ARepeatedProfileHasItsOwnSummaryAndThePdfNamesStudyGroupsAndMaker) {
  const std::string pdf =
      ::testing::TempDir() + "pctdiff_plots_" + std::to_string(::getpid()) + ".pdf";
  // The range 0.25:0.75:0.25 stands for the levels 0.25, 0.5 and 0.75. Two identical profiles at
  // three levels make 6 pages, plus 2 summaries makes 8; merging the repeated profile would leave
  // only 3 + 1 = 4.
  const CommandOutput run = runWithArguments(
      veteranRun({"--p=0.25:0.75:0.25", "--at=mean", "--at=mean", "--plot=" + pdf}));
  ASSERT_EQ(run.status, 0) << run.err;
  // The whole PDF is held in memory, so it can be deleted before the checks and a failing one
  // leaves no file behind.
  const std::string text = testing::readFile(pdf);
  std::remove(pdf.c_str());
  // Two profiles at three levels, then each profile's summary.
  EXPECT_EQ(testing::pdfPageCount(text), 8);
  const std::string veteran = std::string(PCTDIFF_EXAMPLES_DIR) + "/veteran.csv";
  EXPECT_EQ(testing::pdfInformation(text, "Title"), veteran + ": \"standard\" \u2212 \"test\"");
  // The PDF's creator is compared with what the program itself prints, so no version is written
  // here. The printed line ends in a newline that the PDF entry lacks, hence the one added below.
  const CommandOutput version = runWithArguments({"--version"});
  ASSERT_EQ(version.status, 0);
  EXPECT_EQ(testing::pdfInformation(text, "Creator") + "\n", version.out);
}

TEST(AnalysePlots, PlotBandsTakesPointwiseOrNoneAndNeedsAPlot) {
  const std::string png =
      ::testing::TempDir() + "pctdiff_bands_" + std::to_string(::getpid()) + ".png";
  for (const char* bands : {"none", "pointwise"}) {
    const CommandOutput run =
        runWithArguments(veteranRun({"--plot=" + png, std::string("--plot-bands=") + bands}));
    EXPECT_EQ(run.status, 0) << bands << ": " << run.err;
    // Both accepted words write to the same path. Removing the plot after each run also lets the
    // last check of this test blame a leftover file on a refused run.
    std::remove(png.c_str());
  }
  const struct {
    std::vector<std::string> extra;
    const char* named;
  } refused[] = {
      {{"--plot-bands=none"}, "--plot"},
      {{"--plot=" + png, "--plot-bands=simultaneous"}, "simultaneous"},
  };
  for (const auto& c : refused) {
    const CommandOutput run = runWithArguments(veteranRun(c.extra));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("--plot-bands"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::ifstream(png).good());
}

}  // namespace
}  // namespace pctdiff::e2e
