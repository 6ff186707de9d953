#include "plot/plot_files.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "rendered_image.h"
#include "sample_pages.h"
#include "support/scratch_folder.h"
#include "support/test_support.h"

namespace pctdiff::plot {
namespace {

namespace fs = std::filesystem;

// A fresh, empty folder for each test, removed afterwards.
class PlotFilesTest : public pctdiff::testing::ScratchFolderTest {};

// The band of group 1 between its limits and the accepted 95 % band of
// the statistic where the layout puts them, in an image of the sample's
// answered page as a file's reader shows it.
void expectTheAnsweredPage(const RenderedImage& image) {
  ASSERT_TRUE(image.ofCanvasSize());
  const QueryPage page = answeredPage();
  const QueryLayout layout = queryLayout(page);
  EXPECT_TRUE(bandBetweenLimits(image, layout.curves, 5.3, 0.3, 0.6, bluish));
  EXPECT_TRUE(bandBetweenLimits(image, layout.curves, 0.7, 0.68, 0.9, orangeish));
  const PanelFrame& statistic = *layout.statistic;
  const double y = (statistic.top + statistic.bottom) / 2;
  const Interval& ci95 = *page.statistic->ci95;
  EXPECT_TRUE(greenish(image.at(statistic.px(ci95.lower) + 2, y)));
  EXPECT_TRUE(greenish(image.at(statistic.px(ci95.upper) - 2, y)));
  EXPECT_FALSE(greenish(image.at(statistic.px(ci95.lower) - 2, y)));
  EXPECT_FALSE(greenish(image.at(statistic.px(ci95.upper) + 2, y)));
}

// Runs a shell command quietly; false when it fails.
bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool installed(const std::string& program) {
  return run("command -v " + program);
}

TEST_F(PlotFilesTest, PngHasThePageSizeAndIsDrawn) {
  const std::string path = at("curves.png");
  EXPECT_EQ(writePlots({answeredPage()}, path), std::vector<std::string>{path});
  EXPECT_EQ(entries(), std::set<std::string>{"curves.png"});
  expectTheAnsweredPage(RenderedImage(path));
}

TEST_F(PlotFilesTest, SeveralPngPagesAreNumbered) {
  const std::vector<std::string> files = writePlots(samplePages(), at("curves.png"));
  EXPECT_EQ(files,
            (std::vector<std::string>{
                at("curves-1.png"), at("curves-2.png"), at("curves-3.png"), at("curves-4.png")}));
  EXPECT_EQ(
      entries(),
      (std::set<std::string>{"curves-1.png", "curves-2.png", "curves-3.png", "curves-4.png"}));
}

TEST_F(PlotFilesTest, SvgIsWellFormedXmlAndAViewerShowsItAsDrawn) {
  const std::string path = at("curves.svg");
  writePlots({answeredPage()}, path);
  const std::string text = pctdiff::testing::readFile(path);
  std::istringstream in(text);
  boost::property_tree::ptree tree;
  ASSERT_NO_THROW(boost::property_tree::read_xml(in, tree));
  EXPECT_TRUE(tree.get_child_optional("svg")) << "the root element is not <svg>";
  if (!installed("rsvg-convert")) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
  const std::string png = at("rsvg.png");
  ASSERT_TRUE(run("rsvg-convert -w 1000 -h 750 -o '" + png + "' '" + path + "'"));
  expectTheAnsweredPage(RenderedImage(png));
}

TEST_F(PlotFilesTest, PdfHoldsEveryPageInOneFileAndAViewerShowsThemAsDrawn) {
  const std::string path = at("curves.pdf");
  EXPECT_EQ(writePlots(samplePages(), path), std::vector<std::string>{path});
  EXPECT_EQ(entries(), std::set<std::string>{"curves.pdf"});
  const std::string text = pctdiff::testing::readFile(path);
  EXPECT_EQ(text.rfind("%PDF-", 0), 0u);
  EXPECT_EQ(pctdiff::testing::pdfPageCount(text), 4);
  if (!installed("pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  // The answered page and the summary drawn as points, rendered in one run
  // of the viewer; at 96 dots per inch a page of 750 by 562.5 points is
  // 1000 by 750 pixels.
  const std::vector<Page> pages = samplePages();
  writePlots({pages[0], pages[2]}, path);
  ASSERT_TRUE(run("pdftoppm -r 96 -png '" + path + "' '" + at("page") + "'"));
  expectTheAnsweredPage(RenderedImage(at("page-1.png")));
  // The only red in the summary's legend row is the dot of the first
  // swatch: no line joins the dot to the text before it.
  const RenderedImage summary(at("page-2.png"));
  ASSERT_TRUE(summary.ofCanvasSize());
  int red = 0;
  for (double y = 80.5; y < 105; y += 1.0) {
    for (double x = 0.5; x < kPageWidth; x += 1.0) {
      const Rgb c = summary.at(x, y);
      if (c.red - c.green >= 20 && c.red - c.blue >= 20 &&
          (x < kPanelLeft || x > kPanelLeft + 24)) {
        ++red;
      }
    }
  }
  EXPECT_EQ(red, 0);
}

TEST_F(PlotFilesTest, APdfSaysWhatItShowsAndWhatMadeIt) {
  const std::string path = at("curves.pdf");
  const struct {
    PlotDocument document;
    std::string title;
    std::string creator;
  } cases[] = {
      {{"study.csv: \"1\" \u2212 \"0\"", "pctdiff 9.8.7"},
       "study.csv: \"1\" \u2212 \"0\"",
       "pctdiff 9.8.7"},
      {{"plain (title)", ""}, "plain (title)", "(absent)"},
      {{"M\xe4nner", "x"}, "M\uFFFDnner", "x"},
  };
  for (const auto& c : cases) {
    writePlots({answeredPage()}, path, c.document);
    const std::string pdf = pctdiff::testing::readFile(path);
    EXPECT_EQ(pctdiff::testing::pdfInformation(pdf, "Title"), c.title);
    EXPECT_EQ(pctdiff::testing::pdfInformation(pdf, "Creator"), c.creator);
  }
}

TEST(PlotFileNames, PageNumbersGoBeforeTheExtension) {
  EXPECT_EQ(plotFileNames("out/c.png", 1), std::vector<std::string>{"out/c.png"});
  EXPECT_EQ(plotFileNames("out/c.pdf", 4), std::vector<std::string>{"out/c.pdf"});
  EXPECT_EQ(plotFileNames("run.v2/c.svg", 2),
            (std::vector<std::string>{"run.v2/c-1.svg", "run.v2/c-2.svg"}));
  EXPECT_EQ(plotFileNames("C.PNG", 2), (std::vector<std::string>{"C-1.PNG", "C-2.PNG"}));
}

TEST_F(PlotFilesTest, AcceptedPathsAndTheirFormats) {
  // A name of the longest length a folder takes still leaves room for the
  // temporary file.
  const std::string longest = std::string(251, 'x') + ".png";
  for (const std::string name : {"a.png", "a.svg", "a.pdf", "b.PDF", "c.d.Png", longest.c_str()}) {
    EXPECT_EQ(plotPathError(at(name)), std::nullopt) << name;
  }
  // The check leaves no probe behind.
  EXPECT_TRUE(entries().empty());
}

// A folder in which no file can be created, even by the super-user, for
// whom permission bits do not count.
std::string unwritableFolder(const fs::path& folder) {
  const fs::path locked = folder / "locked";
  fs::create_directory(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  const fs::path probe = locked / "probe";
  if (std::ofstream(probe)) {
    fs::remove(probe);
    return "/proc";
  }
  return locked.string();
}

TEST_F(PlotFilesTest, BadPathsGiveAReasonAndWriteNothing) {
  std::ofstream(at("plain.txt")) << "not a folder\n";
  fs::create_directory(at("taken.png"));
  const std::string unwritable = unwritableFolder(folder_);
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {at("curves.gif"), "unknown extension \".gif\""},
      {at("curves"), "no extension"},
      {at(".png"), "no extension"},
      {at("missing/curves.png"), "does not exist"},
      {at("plain.txt/curves.png"), "is not a folder"},
      {at("taken.png"), "it is a folder"},
      {unwritable + "/curves.pdf", "cannot create a file"},
      {"", "empty"},
  };
  const std::vector<Page> pages = samplePages();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<std::string> error = plotPathError(c.path);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find(c.reason), std::string::npos) << *error;
    try {
      writePlots(pages, c.path);
      ADD_FAILURE() << "no error";
    } catch (const PlotError& thrown) {
      EXPECT_EQ(*error, thrown.what());
    }
  }
  EXPECT_EQ(entries(), (std::set<std::string>{"locked", "plain.txt", "taken.png"}));
  if (unwritable != "/proc") {
    EXPECT_TRUE(fs::is_empty(unwritable));
  }
}

TEST_F(PlotFilesTest, EveryNumberedPageIsCheckedAndNoTwoMayBeOneFile) {
  fs::create_directory(at("taken-3.png"));
  fs::create_symlink("linked-1.svg", at("linked-4.svg"));
  const struct {
    std::string path;
    std::size_t pages;
    std::string error;  // empty when the pages can be written
  } cases[] = {
      {at("taken.png"), 2, ""},
      {at("taken.png"),
       3,
       "plot path \"" + at("taken.png") + "\": page 3, \"" + at("taken-3.png") +
           "\": it is a folder"},
      {at("taken.pdf"), 9, ""},
      {at("linked.svg"), 3, ""},
      {at("linked.svg"),
       4,
       "plot path \"" + at("linked.svg") + "\": pages 1 and 4, \"" + at("linked-1.svg") +
           "\" and \"" + at("linked-4.svg") + "\", are the same file"},
      {at("missing/c.png"), 2, "does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.pages));
    const std::optional<std::string> error = plotPagesError(c.path, c.pages);
    if (c.error.empty()) {
      EXPECT_EQ(error, std::nullopt);
    } else {
      ASSERT_TRUE(error);
      EXPECT_NE(error->find(c.error), std::string::npos) << *error;
    }
  }
  // writePlots refuses its own pages alike, before drawing any.
  const std::vector<Page> four = samplePages();
  ASSERT_EQ(four.size(), 4u);
  try {
    writePlots(four, at("linked.svg"));
    ADD_FAILURE() << "no error";
  } catch (const PlotError& thrown) {
    EXPECT_EQ(plotPagesError(at("linked.svg"), 4), thrown.what());
  }
  EXPECT_EQ(entries(), (std::set<std::string>{"linked-4.svg", "taken-3.png"}));
}

TEST_F(PlotFilesTest, AFailureAtTheLastFileLeavesNoneOfThem) {
  // The last page's name is taken by a folder, so its file cannot replace
  // it: the pages before it, already drawn, must not appear either.
  fs::create_directory(at("curves-4.png"));
  EXPECT_THROW(writePlots(samplePages(), at("curves.png")), PlotError);
  EXPECT_EQ(entries(), std::set<std::string>{"curves-4.png"});
  EXPECT_THROW(writePlots({}, at("curves.png")), PlotError);
  EXPECT_EQ(entries(), std::set<std::string>{"curves-4.png"});
}

}  // namespace
}  // namespace pctdiff::plot
