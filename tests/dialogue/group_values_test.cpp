#include "dialogue/group_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "dialogue/console_reader.h"
#include "dialogue/data_file.h"
#include "numeric/column_major.h"

namespace pctdiff {
namespace {

// A data matrix of NOBS1 + NOBS2 rows and 4 columns with two spare rows
// below the data (leading dimension N + 2), whose group values are GROUPS;
// the spare rows carry the values of group 1, so a routine that reads past
// row N or ignores the leading dimension finds a shared value.
std::vector<float> dataMatrix(const std::vector<float>& groups, int& ld) {
  const int n = static_cast<int>(groups.size());
  ld = n + 2;
  std::vector<float> data(static_cast<std::size_t>(ld) * 4, 0.0f);
  ColMajor<float> matrix(data.data(), ld);
  for (int i = 1; i <= n; ++i) {
    matrix(i, 1) = static_cast<float>(10 * i);
    matrix(i, 2) = 1.0f;
    matrix(i, 3) = groups[static_cast<std::size_t>(i - 1)];
    matrix(i, 4) = 0.5f * static_cast<float>(i);
  }
  for (int i = n + 1; i <= ld; ++i) matrix(i, 3) = groups.empty() ? 0.0f : groups.front();
  return data;
}

TEST(FirstSharedGroupValue, FindsTheFirstObservationOfGroupTwoWithAValueOfGroupOne) {
  struct Case {
    const char* what;
    int nobs1;
    std::vector<float> groups;
    int expected;
  };
  const Case cases[] = {
      {"one value per group", 3, {1, 1, 1, 2, 2}, 0},
      {"finer stratification, no value shared", 3, {1, 3, 1, 2, 4, 4}, 0},
      {"values close but not equal", 2, {0.1f, 0.1f, 0.100000009f, 0.2f}, 0},
      {"rows sorted by time, groups interleaved", 2, {1, 2, 1, 2}, 3},
      {"one value on every row", 3, {1, 1, 1, 1, 1}, 4},
      {"only the last row shares", 3, {1, 3, 5, 2, 4, 5}, 6},
      {"a value of group 1's last row", 3, {1, 3, 5, 2, 5, 1}, 5},
      {"negative zero equals zero", 1, {0.0f, -0.0f}, 2},
      {"group 1 empty", 0, {1, 1}, 0},
      {"group 2 empty", 2, {1, 1}, 0},
      {"both empty", 0, {}, 0},
  };
  for (const Case& c : cases) {
    int ld = 0;
    const std::vector<float> data = dataMatrix(c.groups, ld);
    const int nobs2 = static_cast<int>(c.groups.size()) - c.nobs1;
    EXPECT_EQ(firstSharedGroupValue(c.nobs1, nobs2, 4, data.data(), ld), c.expected) << c.what;
  }
}

TEST(SharedGroupValueReason, NamesTheObservationTheValueAndTheRule) {
  EXPECT_EQ(sharedGroupValueReason(70, 69, 2.0f),
            "observation 70 (group 2) has the group value 2, which also occurs in group 1 "
            "(observations 1 to 69); group 1's rows come first, and each group needs a group "
            "value of its own");
  // The value is shown as the shortest text that reads back as it.
  EXPECT_NE(sharedGroupValueReason(4, 3, 0.1f).find("group value 0.1, which"), std::string::npos);
  EXPECT_NE(sharedGroupValueReason(4, 3, -2.5e-7f).find("group value -2.5e-07, which"),
            std::string::npos);
}

TEST(RequireOwnGroupValues, RefusesASharedValueOfALoadedStudyAndPassesOwnValues) {
  // Columns time, status, group value, one covariate; rows 1-3 group 1.
  const float shared[] = {5,      8, 9, 12, 13, 20, /**/ 1, 1, 0, 1, 1, 1,
                          /**/ 1, 1, 3, 2,  3,  2,  /**/ 0, 1, 0, 1, 0, 1};
  Study study;
  buildStudy(3, 3, 1, shared, study);
  try {
    requireOwnGroupValues("study.txt", study);
    ADD_FAILURE() << "a shared value passed";
  } catch (const InputError& error) {
    EXPECT_EQ(std::string(error.what()),
              "input error: data file study.txt: " + sharedGroupValueReason(5, 3, 3.0f));
  }
  EXPECT_EQ(firstSharedGroupValue(3, 3, 4, shared, 6), 5);

  float own[sizeof shared / sizeof shared[0]];
  std::copy(std::begin(shared), std::end(shared), own);
  own[12 + 4] = 4.0f;  // observation 5 gets a value of group 2's own
  buildStudy(3, 3, 1, own, study);
  EXPECT_NO_THROW(requireOwnGroupValues("study.txt", study));
}

}  // namespace
}  // namespace pctdiff
