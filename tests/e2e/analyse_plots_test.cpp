// The plot options of `pctdiff analyse` as a user runs them: a repeated
// profile gets its own summary, the PDF names what it shows and what made
// it, --plot-bands takes its words and needs --plot, and a figure for a
// journal has its size, resolution and names.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "run_analyse.h"
#include "support/test_support.h"

namespace pctdiff::e2e {
namespace {

// The command line shared by the tests below: the example study with its columns named, then extra
// in the order given. There is no --output, so a successful run sends its CSV to standard output,
// and a refused one is expected to leave that empty.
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
  // The levels run from 0.25 to 0.75 in steps of 0.25, so there are three. The repeated --at must
  // not be merged into one profile: 2 x 3 pages and 2 summaries make the 8 expected below.
  const CommandOutput run = runWithArguments(
      veteranRun({"--p=0.25:0.75:0.25", "--at=mean", "--at=mean", "--plot=" + pdf}));
  ASSERT_EQ(run.status, 0) << run.err;
  // The PDF is read into memory and deleted before the checks, so a failed check leaves no file
  // behind.
  const std::string text = testing::readFile(pdf);
  std::remove(pdf.c_str());
  // Two profiles at three levels, then each profile's summary.
  EXPECT_EQ(testing::pdfPageCount(text), 8);
  const std::string veteran = std::string(PCTDIFF_EXAMPLES_DIR) + "/veteran.csv";
  // The title holds the data path as typed and the quoted group labels, joined by a true minus
  // sign, U+2212, not a hyphen.
  EXPECT_EQ(testing::pdfInformation(text, "Title"), veteran + ": \"standard\" \u2212 \"test\"");
  const CommandOutput version = runWithArguments({"--version"});
  ASSERT_EQ(version.status, 0);
  // The output of --version ends in a newline that the Creator entry lacks, so one is added before
  // comparing.
  EXPECT_EQ(testing::pdfInformation(text, "Creator") + "\n", version.out);
}

TEST(AnalysePlots, PlotBandsTakesPointwiseOrNoneAndNeedsAPlot) {
  const std::string png =
      ::testing::TempDir() + "pctdiff_bands_" + std::to_string(::getpid()) + ".png";
  for (const char* bands : {"none", "pointwise"}) {
    const CommandOutput run =
        runWithArguments(veteranRun({"--plot=" + png, std::string("--plot-bands=") + bands}));
    EXPECT_EQ(run.status, 0) << bands << ": " << run.err;
    // Removing the file after each accepted run lets the last check of the test speak for the
    // refused runs alone.
    std::remove(png.c_str());
  }
  // The message of a refused run must hold the text in named as well as --plot-bands; in the
  // second case that is the word that was not accepted.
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

std::string tempPath(const std::string& name) {
  // The process id keeps test programs that run at the same time apart, and name keeps the files
  // within one program apart.
  return ::testing::TempDir() + "pctdiff_" + std::to_string(::getpid()) + "_" + name;
}

// The text of a PDF as a reader copies it (pdftotext), or nothing when
// poppler-utils is not installed.
std::optional<std::string> pdfText(const std::string& pdf) {
  // std::system gives 0 only when the shell ran the command and it succeeded. The output is
  // discarded because the status alone answers the question.
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) return std::nullopt;
  const std::string text = pdf + ".txt";
  // Single quotes keep spaces in the temporary path from splitting the argument. A failed
  // conversion returns nothing as well, and the caller then skips its checks of the text.
  if (std::system(("pdftotext '" + pdf + "' '" + text + "'").c_str()) != 0) return std::nullopt;
  std::string read = testing::readFile(text);
  std::remove(text.c_str());
  return read;
}

// One journal column: the page is 3.5 by 3 inches (252 by 216 points),
// and the display names and the time axis's label are on it in place of
// the quoted labels of the data.
TEST(AnalysePlots, AJournalFigureHasItsSizeAndTheDisplayNamesOnThePage) {
  const std::string pdf = tempPath("journal.pdf");
  // A PDF point is 1/72 inch, so 3.5 x 72 = 252 and 3 x 72 = 216. --group-names takes LABEL=NAME
  // pairs separated by commas, where LABEL is the group's label in the data and NAME may contain
  // spaces.
  const CommandOutput run =
      runWithArguments(veteranRun({"--plot=" + pdf,
                                   "--plot-size=3.5x3",
                                   "--plot-panels=curves",
                                   "--group-names=standard=Standard care,test=Test drug",
                                   "--time-label=days since randomization",
                                   "--plot-censor-marks=none",
                                   "--plot-ylim=0,1"}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
  const std::string text = testing::readFile(pdf);
  EXPECT_NE(text.find("/MediaBox [ 0 0 252 216 ]"), std::string::npos);
  EXPECT_EQ(testing::pdfPageCount(text), 1);
  const std::optional<std::string> words = pdfText(pdf);
  // The file is deleted before the possible skip, since GTEST_SKIP returns from the test at once.
  // The checks of size and page count above need no outside tool and so run in any case.
  std::remove(pdf.c_str());
  if (!words) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  for (const char* shown :
       {"Standard care", "Test drug", "days since randomization", "Number at risk"}) {
    EXPECT_NE(words->find(shown), std::string::npos) << shown << " in:\n" << *words;
  }
  // Finding the quoted label would mean that the display name was added beside it and did not
  // replace it.
  EXPECT_EQ(words->find("\"standard\""), std::string::npos) << *words;
  EXPECT_EQ(words->find("W (axis cut"), std::string::npos) << "no statistic panel:\n" << *words;
}

// A PNG page is the size in inches times --plot-dpi pixels; the default
// is 1000 by 750.
TEST(AnalysePlots, APngPageHasTheSizeTimesTheResolutionInPixels) {
  const std::string png = tempPath("dpi.png");
  // 3.5 x 300 = 1050 and 3 x 300 = 900. With --plot-dpi=48 alone the page keeps its default size
  // in inches, so 500 pixels against the usual 1000 puts the default resolution at 96.
  const struct {
    std::vector<std::string> extra;
    unsigned width;
    unsigned height;
  } cases[] = {{{}, 1000, 750},
               {{"--plot-size=3.5x3", "--plot-dpi=300"}, 1050, 900},
               {{"--plot-dpi=48"}, 500, 375}};
  for (const auto& c : cases) {
    std::vector<std::string> extra = {"--plot=" + png};
    extra.insert(extra.end(), c.extra.begin(), c.extra.end());
    const CommandOutput run = runWithArguments(veteranRun(extra));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string bytes = testing::readFile(png);
    // The second word read below takes bytes 20 to 23, so at least 24 bytes must be there.
    ASSERT_GE(bytes.size(), 24u);
    // The IHDR chunk's width and height, big-endian, at bytes 16 and 20.
    const auto word = [&](std::size_t at) {
      // Each step moves the value up by one byte: 00 00 04 1A gives 4 x 256 + 26 = 1050. The cast
      // matters where char is signed, as a byte such as E8 would otherwise count as negative.
      unsigned value = 0;
      for (std::size_t i = 0; i < 4; ++i)
        value = value * 256 + static_cast<unsigned char>(bytes[at + i]);
      return value;
    };
    EXPECT_EQ(word(16), c.width);
    EXPECT_EQ(word(20), c.height);
    // The page is removed so that the next case cannot read the one before it.
    std::remove(png.c_str());
  }
}

// Each plot option's refusals name the option and quote the text, before
// any file is written; every one needs --plot.
TEST(AnalysePlots, ThePlotOptionsRefuseWhatTheyCannotDraw) {
  const std::string png = tempPath("refused.png");
  const std::string plot = "--plot=" + png;
  // The cases that begin with plot reach the option's own checks; the later ones leave --plot out.
  // A size of 50x50 and a resolution of 2400 each pass their own range, but together they would
  // make 50 x 2400 = 120000 pixels a side, so the combination is refused.
  const struct {
    std::vector<std::string> extra;
    const char* says;
  } cases[] = {
      {{plot, "--plot-size=3.5"}, "--plot-size: \"3.5\" is not a size WxH in inches"},
      {{plot, "--plot-size=3.5x"}, "--plot-size: \"3.5x\": the height \"\" is empty"},
      {{plot, "--plot-size=ax3"}, "--plot-size: \"ax3\": the width \"a\" is not a number"},
      {{plot, "--plot-size=1x3"}, "--plot-size: \"1x3\": each side is from 2 to 50 inches"},
      {{plot, "--plot-size=3.5x80"}, "--plot-size: \"3.5x80\": each side is from 2 to 50 inches"},
      {{plot, "--plot-dpi=10"}, "--plot-dpi: \"10\": the resolution is from 36 to 2400"},
      {{plot, "--plot-dpi=many"}, "--plot-dpi: \"many\" is not a number"},
      {{plot, "--plot-size=50x50", "--plot-dpi=2400"},
       "--plot-dpi: \"2400\": a PNG page would have"},
      {{plot, "--group-names=Standard"}, "--group-names: \"Standard\" is not LABEL=NAME"},
      {{plot, "--group-names=standard="}, "--group-names: \"standard=\" gives no name"},
      {{plot, "--group-names=standard=A,standard=B"},
       "--group-names: the group \"standard\" is named twice"},
      {{plot, "--group-names=1=Standard"},
       "--group-names: \"1\" is not a group of the study (its groups are \"standard\" and "
       "\"test\")"},
      {{plot, "--group-names=standard=Both,test=Both"},
       "--group-names: both groups would be shown as \"Both\""},
      {{plot, "--plot-ylim=1,0"},
       "--plot-ylim: \"1,0\": the lower end must be below the upper end"},
      {{plot, "--plot-ylim=0"}, "--plot-ylim: \"0\" is not LOW,HIGH"},
      {{plot, "--plot-ylim=0,3"}, "--plot-ylim: \"0,3\": the axis lies within -0.5 to 1.5"},
      {{plot, "--plot-censor-marks=dots"}, "--plot-censor-marks"},
      {{plot, "--plot-panels=statistic"}, "--plot-panels"},
      {{"--plot-size=3.5x3"}, "--plot-size"},
      {{"--plot-dpi=300"}, "--plot-dpi"},
      {{"--group-names=standard=A"}, "--group-names"},
      {{"--time-label=days"}, "--time-label"},
      {{"--plot-ylim=0,1"}, "--plot-ylim"},
      {{"--plot-censor-marks=none"}, "--plot-censor-marks"},
      {{"--plot-panels=curves"}, "--plot-panels"},
  };
  for (const auto& c : cases) {
    const CommandOutput run = runWithArguments(veteranRun(c.extra));
    // The last option of a case is the one under test, so it labels any failure.
    SCOPED_TRACE(c.extra.back());
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // The first option tells the two kinds of case apart, so a case that gives --plot must list it
    // first.
    if (c.extra.front() != plot) {
      EXPECT_NE(run.err.find("--plot"), std::string::npos) << run.err;
    }
  }
  // One check after the loop covers all the runs, because nothing in the loop removes the file.
  EXPECT_FALSE(std::ifstream(png).good());
}

}  // namespace
}  // namespace pctdiff::e2e
