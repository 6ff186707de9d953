/*
 * Checks SORT, which orders the rows of a column-major matrix in place by its first column, and
 * loadStudy, which reads a data file into a Study. loadStudy takes the values row after row,
 * splits the rows into two groups by position and also builds one matrix of all rows sorted by
 * time for the fit. The sort is checked by hand and against std::stable_sort, the loader with
 * temporary files whose contents each test supplies.
 */
#include "dialogue/data_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "dialogue/console_reader.h"
#include "numeric/column_major.h"

namespace pctdiff {
namespace {

// A data file that lives for one test.
class TempDataFile {
 public:
  // The process id and the counter together keep names apart, both between test processes running
  // at once and between files of one process. The stream is a temporary, so it is flushed and
  // closed at the end of its statement, before the file is read.
  explicit TempDataFile(const std::string& content) {
    path_ = ::testing::TempDir() + "pctdiff_data_" + std::to_string(::getpid()) + "_" +
            std::to_string(counter_++) + ".txt";
    std::ofstream(path_) << content;
  }
  // The file goes away with the object, so the object has to outlive the loadStudy call that uses
  // its path.
  ~TempDataFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::string path_;
};

TEST(SORT, OrdersRowsByColumnOneAndKeepsTiesInOrder) {
  // Column 1 times, column 2 row labels.
  float A[] = {3, 1, 3, 2, 1, /**/ 10, 20, 30, 40, 50};
  // The second column shows the ties: the rows with time 1 carry the labels 20 and 50 and must
  // stay in that order, as must 10 and 30 at time 3.
  SORT(5, 2, A);
  const float expected[] = {1, 1, 2, 3, 3, /**/ 20, 50, 40, 10, 30};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(A[i], expected[i]) << i;
  float single[] = {7, 8};
  SORT(1, 2, single);
  EXPECT_EQ(single[0], 7);
  // With no rows the matrix may be null, so it must not be touched.
  SORT(0, 2, nullptr);
}

// Against the stable sort of the standard library on many small matrices:
// ties (also of -0 and +0) keep their order, every column follows column 1.
TEST(SORT, IsTheStableSortByColumnOne) {
  std::mt19937 random(17);
  for (int trial = 0; trial < 300; ++trial) {
    const int n = 1 + static_cast<int>(random() % 80);
    const int m = 1 + static_cast<int>(random() % 3);
    std::vector<float> a(static_cast<std::size_t>(n) * m);
    for (int i = 0; i < n; ++i) {
      // Both zeros compare equal but have different bits, so ordering them by their bits would
      // break the tie rule. A subnormal and a value near the largest float cover the ends of the
      // range.
      const float times[] = {0.0f, -0.0f, 2.5f, -2.5f, 1e-40f, 3e38f, -7.0f, 0.125f};
      a[i] = random() % 3 == 0 ? times[random() % 8]
                               : std::ldexp(float(random() % 1000), int(random() % 20) - 10) *
                                     ((random() % 2) ? 1.0f : -1.0f);
      // The other columns label each row with its original index. With at most 80 rows, steps of
      // 100 keep the labels of different columns apart, and these small whole numbers are exact as
      // floats.
      for (int j = 1; j < m; ++j)
        a[static_cast<std::size_t>(j) * n + i] = static_cast<float>(i + 100 * j);
    }
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Only indices are sorted here, so a stays as generated until the expected matrix has been
    // gathered from it; SORT then overwrites a.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return a[x] < a[y]; });
    std::vector<float> expected(a.size());
    for (int j = 0; j < m; ++j) {
      for (int i = 0; i < n; ++i) {
        expected[static_cast<std::size_t>(j) * n + i] =
            a[static_cast<std::size_t>(j) * n + order[i]];
      }
    }
    SORT(n, m, a.data());
    // A bitwise comparison is needed to notice -0 and +0 in the wrong order.
    ASSERT_EQ(std::memcmp(a.data(), expected.data(), a.size() * sizeof(float)), 0)
        << "trial " << trial;
  }
}

TEST(LoadStudy, LayoutOfTheFileDoesNotMatterAndExtraValuesAreIgnored) {
  // Two covariates; group 2 is given first by its rows' group value, so the
  // split follows the position only.
  const std::string values[] = {"5", "1", "2", "0.5", "-1",  //
                                "2", "0", "2", "1.5", "0",   //
                                "4", "1", "1", "2.5", "1",   //
                                "4", "1", "1", "3.5", "2"};
  std::string oneLine, onePerLine;
  for (const std::string& v : values) oneLine += v + ",";
  for (const std::string& v : values) onePerLine += v + "\n";
  // Four rows of five values need 20 numbers; the three that follow must not be read into the
  // study.
  TempDataFile first(oneLine + "99 98 97\n");
  TempDataFile second(onePerLine);
  Study a, b;
  loadStudy(first.path(), 2, 2, 2, a);
  loadStudy(second.path(), 2, 2, 2, b);
  EXPECT_EQ(a.group1, b.group1);
  EXPECT_EQ(a.group2, b.group2);
  EXPECT_EQ(a.fit, b.fit);

  // Groups keep the file order and carry the converted status.
  const float group1[] = {5, 2, /**/ 0, 1, /**/ 2, 2, /**/ 0.5f, 1.5f, /**/ -1, 0};
  const float group2[] = {4, 4, /**/ 0, 0, /**/ 1, 1, /**/ 2.5f, 3.5f, /**/ 1, 2};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(a.group1[i], group1[i]) << i;
    EXPECT_EQ(a.group2[i], group2[i]) << i;
  }
  // The fit matrix is sorted by time; the two rows at time 4 keep their order.
  const float fit[] = {2,         4,    4,    5,    /**/ 1, 0, 0, 0, /**/ 2, 1, 1, 2,
                       /**/ 1.5f, 2.5f, 3.5f, 0.5f, /**/ 0, 1, 2, -1};
  // The rows at time 4 can be told apart by their last covariate, 1 before 2, as in the file.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(a.fit[i], fit[i]) << i;
}

TEST(LoadStudy, InputErrorsNameTheObservationAndColumn) {
  struct Case {
    const char* content;
    const char* expectedTail;
  };
  // Observations and columns count from 1. A missing value is reported at the place where it
  // should have stood. The words nan and inf are not numbers at all, while 1e39 is a number that
  // single precision cannot hold and gets its own message.
  const Case cases[] = {
      {"1 1 1 0.5\n2 1 1 x\n", "observation 2, column 4: \"x\" is not a real number"},
      {"1 1 1 0.5\n2 1 1\n",
       "observation 2, column 4: the file ends; 2 observations of 4 values were expected"},
      {"1 1 1 0.5\n2 nan 1 3\n", "observation 2, column 2: \"nan\" is not a real number"},
      {"1 1 1 inf\n2 1 1 3\n", "observation 1, column 4: \"inf\" is not a real number"},
      {"1e39 1 1 0.5\n2 1 1 3\n",
       "observation 1, column 1: \"1e39\" is not a finite single-precision number"},
  };
  for (const Case& c : cases) {
    TempDataFile file(c.content);
    Study study;
    try {
      loadStudy(file.path(), 1, 1, 1, study);
      ADD_FAILURE() << "no error for " << c.content;
    } catch (const InputError& error) {
      const std::string message = error.what();
      // The path differs for every temporary file, so the table holds only the part of the message
      // after it.
      const std::string prefix = "input error: data file " + file.path() + ", ";
      EXPECT_EQ(message, prefix + c.expectedTail);
    }
  }
}

TEST(LoadStudy, MissingFileIsAnInputError) {
  Study study;
  const std::string path = ::testing::TempDir() + "pctdiff_no_such_file.txt";
  try {
    // No file is created under this name, so the error must come from opening it, before any value
    // is read.
    loadStudy(path, 1, 1, 1, study);
    ADD_FAILURE() << "no error";
  } catch (const InputError& error) {
    EXPECT_EQ(std::string(error.what()), "input error: cannot open the data file " + path);
  }
}

}  // namespace
}  // namespace pctdiff
