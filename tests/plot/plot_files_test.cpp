#include "plot/plot_files.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sample_pages.h"
#include "support/test_support.h"

namespace pctdiff::plot {
namespace {

namespace fs = std::filesystem;

// A fresh, empty folder for each test, removed afterwards.
class PlotFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("pctdiff_plot_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_);
  }

  std::string at(const std::string& name) const { return (folder_ / name).string(); }

  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  fs::path folder_;
};

TEST_F(PlotFilesTest, PngHasThePageSizeAndIsDrawn) {
  const std::string path = at("curves.png");
  const std::vector<Page> pages = samplePages();
  EXPECT_EQ(writePlots({pages[0]}, path), std::vector<std::string>{path});
  EXPECT_EQ(entries(), std::set<std::string>{"curves.png"});

  cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(image), kPngWidth);
  EXPECT_EQ(cairo_image_surface_get_height(image), kPngHeight);
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  std::set<std::uint32_t> colours;
  for (int row = 0; row < kPngHeight; ++row) {
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(data + row * stride);
    for (int column = 0; column < kPngWidth; ++column) colours.insert(pixels[column] & 0xFFFFFFu);
  }
  cairo_surface_destroy(image);
  // White paper, black ink, both groups' colours, bands and their blends.
  EXPECT_GT(colours.size(), 10u);
}

TEST_F(PlotFilesTest, SeveralPngPagesAreNumbered) {
  const std::vector<std::string> files = writePlots(samplePages(), at("curves.png"));
  EXPECT_EQ(files,
            (std::vector<std::string>{at("curves-1.png"), at("curves-2.png"), at("curves-3.png")}));
  EXPECT_EQ(entries(), (std::set<std::string>{"curves-1.png", "curves-2.png", "curves-3.png"}));
}

TEST_F(PlotFilesTest, SvgIsWellFormedXmlWithDrawnPaths) {
  const std::string path = at("curves.svg");
  writePlots({samplePages()[0]}, path);
  const std::string text = pctdiff::testing::readFile(path);
  std::istringstream in(text);
  boost::property_tree::ptree tree;
  ASSERT_NO_THROW(boost::property_tree::read_xml(in, tree));
  EXPECT_TRUE(tree.get_child_optional("svg")) << "the root element is not <svg>";
  const std::ptrdiff_t paths = pctdiff::testing::occurrences(text, "<path ");
  // Two curves, the statistic, axes, grid lines, bands and lines at least.
  EXPECT_GT(paths, 10);
}

TEST_F(PlotFilesTest, PdfHoldsEveryPageInOneFile) {
  const std::string path = at("curves.pdf");
  EXPECT_EQ(writePlots(samplePages(), path), std::vector<std::string>{path});
  EXPECT_EQ(entries(), std::set<std::string>{"curves.pdf"});
  const std::string text = pctdiff::testing::readFile(path);
  EXPECT_EQ(text.rfind("%PDF-", 0), 0u);
  EXPECT_EQ(pctdiff::testing::pdfPageCount(text), 3);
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

TEST_F(PlotFilesTest, AFailureAtTheLastFileLeavesNoneOfThem) {
  // The third page's name is taken by a folder, so its file cannot replace
  // it: the first two pages, already drawn, must not appear either.
  fs::create_directory(at("curves-3.png"));
  EXPECT_THROW(writePlots(samplePages(), at("curves.png")), PlotError);
  EXPECT_EQ(entries(), std::set<std::string>{"curves-3.png"});
  EXPECT_THROW(writePlots({}, at("curves.png")), PlotError);
  EXPECT_EQ(entries(), std::set<std::string>{"curves-3.png"});
}

}  // namespace
}  // namespace pctdiff::plot
