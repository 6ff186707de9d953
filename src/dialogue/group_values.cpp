/*
 * Finds a group value that occurs in both groups and words the message about it. Both entry points
 * share one search, which sorts group 1's values and looks up group 2's rows in order, so the
 * earliest clashing row is reported. One takes a single matrix and returns a row number; the other
 * takes a study's two separate blocks and throws InputError.
 */
#include "dialogue/group_values.h"

#include <algorithm>
#include <vector>

#include "dialogue/console_reader.h"
#include "numeric/column_major.h"
#include "numeric/sorting.h"
#include "text/shortest_text.h"

namespace pctdiff {

namespace {

constexpr int kGroupColumn = 3;

// The first row of the group 2 block (NOBS2 rows, leading dimension LD2)
// whose group value occurs in the group 1 block (NOBS1 rows, leading
// dimension LD1), or 0. The blocks may be two parts of one matrix or two
// matrices of their own.
int firstSharedRow(
    int nobs1, const float* group1, int ld1, int nobs2, const float* group2, int ld2) {
  if (nobs1 <= 0 || nobs2 <= 0) return 0;
  ColMajor<const float> first(group1, ld1);
  ColMajor<const float> second(group2, ld2);
  std::vector<float> values(static_cast<std::size_t>(nobs1));
  for (int i = 1; i <= nobs1; ++i) values[static_cast<std::size_t>(i - 1)] = first(i, kGroupColumn);
  // Sorted in place because the binary search below needs ascending order; repeated values do no
  // harm.
  SVRGN(nobs1, values.data(), values.data());
  for (int i = 1; i <= nobs2; ++i) {
    if (std::binary_search(values.begin(), values.end(), second(i, kGroupColumn))) return i;
  }
  return 0;
}

}  // namespace

int firstSharedGroupValue(int nobs1, int nobs2, int ncol, const float* data, int lddata) {
  if (ncol < kGroupColumn || nobs1 <= 0 || nobs2 <= 0) return 0;
  ColMajor<const float> matrix(data, lddata);
  // Group 2 starts at row nobs1 + 1 of the same matrix, so it keeps lddata as its leading
  // dimension. With nobs1 = 3, a match in block row 2 returns 5.
  const int row = firstSharedRow(nobs1, data, lddata, nobs2, matrix.at(nobs1 + 1, 1), lddata);
  return row == 0 ? 0 : nobs1 + row;
}

std::string sharedGroupValueReason(int observation, int nobs1, float value) {
  return "observation " + std::to_string(observation) + " (group 2) has the group value " +
         text::shortestText(value) + ", which also occurs in group 1 (observations 1 to " +
         std::to_string(nobs1) +
         "); group 1's rows come first, and each group needs a group value of its own";
}

void requireOwnGroupValues(const std::string& path, const Study& study) {
  // An empty group gets leading dimension 1, and the search returns 0 before reading it.
  const int row = firstSharedRow(study.nobs1,
                                 study.group1.data(),
                                 std::max(study.nobs1, 1),
                                 study.nobs2,
                                 study.group2.data(),
                                 std::max(study.nobs2, 1));
  if (row == 0) return;
  // A nonzero row implies nobs2 is at least 1, so it can serve as the leading dimension unclamped.
  ColMajor<const float> group2(study.group2.data(), study.nobs2);
  throw InputError(
      "input error: data file " + path + ": " +
      sharedGroupValueReason(study.nobs1 + row, study.nobs1, group2(row, kGroupColumn)));
}

}  // namespace pctdiff
