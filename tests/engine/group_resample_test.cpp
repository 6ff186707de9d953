#include "engine/group_resample.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "numeric/column_major.h"

namespace pctdiff {
namespace {

// Seven rows in two interleaved groups, each with a time of its own
// (the row's number) and two covariates that name the row as well.
struct SmallStudy {
  std::vector<double> time{1, 2, 3, 4, 5, 6, 7};
  std::vector<int> event{1, 1, 1, 1, 0, 1, 0};
  std::vector<int> stratum{1, 2, 1, 1, 2, 1, 1};
  std::vector<double> X{10, 20, 30, 40, 50, 60, 70, -1, -2, -3, -4, -5, -6, -7};

  CoxData data() const { return {7, 2, time.data(), event.data(), stratum.data(), X.data(), 7}; }
};

// The original row (0-based) of each resampled row, found by its time,
// after checking that the row was copied whole.
std::vector<int> originalRows(const SmallStudy& study, const CoxData& resample) {
  std::vector<int> rows;
  ColMajor<const double> X(resample.X, resample.LDX);
  for (int i = 0; i < resample.N; ++i) {
    const int row = static_cast<int>(resample.time[i]) - 1;
    EXPECT_EQ(resample.event[i], study.event[static_cast<std::size_t>(row)]) << i;
    EXPECT_EQ(X(i + 1, 1), study.X[static_cast<std::size_t>(row)]) << i;
    EXPECT_EQ(X(i + 1, 2), study.X[static_cast<std::size_t>(7 + row)]) << i;
    rows.push_back(row);
  }
  return rows;
}

TEST(GroupResampler, EachGroupDrawsItsOwnRowsInBlocksOrderedByLabel) {
  const SmallStudy study;
  // Group 2's label is the smaller, so its block comes first, as stratum 1.
  const GroupResampler resampler(study.data(), {"treated", "control"}, 42);
  ASSERT_EQ(resampler.size(1), 5);
  ASSERT_EQ(resampler.size(2), 2);
  EXPECT_TRUE(resampler.swapsGroups());
  EXPECT_FALSE(GroupResampler(study.data(), {"control", "treated"}, 42).swapsGroups());
  ResampleSpace space;
  std::map<int, int> drawn;
  for (int b = 0; b < 400; ++b) {
    resampler.draw(b, space);
    ASSERT_EQ(space.data.N, 7);
    ASSERT_EQ(space.data.NEF, 2);
    const std::vector<int> rows = originalRows(study, space.data);
    for (int i = 0; i < 7; ++i) {
      const int stratum = space.data.stratum[i];
      EXPECT_EQ(stratum, i < 2 ? 1 : 2) << "replicate " << b << ", row " << i;
      EXPECT_EQ(study.stratum[static_cast<std::size_t>(rows[i])], 3 - stratum) << "replicate " << b;
      // Within a block, by time (here the order of the rows).
      if (i != 0 && i != 2) {
        EXPECT_LE(rows[i - 1], rows[i]) << "replicate " << b;
      }
      ++drawn[rows[i]];
    }
  }
  // Each row is drawn once per replicate on average: 400 times, with a
  // standard deviation of 18 (group 1) or 14 (group 2).
  for (const auto& [row, times] : drawn) EXPECT_NEAR(times, 400, 80) << "row " << row;
  EXPECT_EQ(drawn.size(), 7u);
}

TEST(GroupResampler, TheDrawsDependOnTheSeedTheReplicateAndTheGroupsOwnLabelOnly) {
  const SmallStudy study;
  auto rowsOf =
      [&](const std::array<std::string, 2>& labels, std::uint64_t seed, int b, int group) {
        const GroupResampler resampler(study.data(), labels, seed);
        ResampleSpace space;
        resampler.draw(b, space);
        std::vector<int> rows;
        for (const int row : originalRows(study, space.data)) {
          if (study.stratum[static_cast<std::size_t>(row)] == group) rows.push_back(row);
        }
        return rows;
      };
  int changedByOwnLabel = 0;
  int changedByReplicate = 0;
  int changedBySeed = 0;
  for (int b = 0; b < 20; ++b) {
    const std::vector<int> group1 = rowsOf({"a", "b"}, 7, b, 1);
    EXPECT_EQ(group1, rowsOf({"a", "b"}, 7, b, 1));
    // Group 2's label changes group 2's rows only, whichever block is first.
    EXPECT_EQ(group1, rowsOf({"a", "0"}, 7, b, 1)) << "replicate " << b;
    if (rowsOf({"c", "b"}, 7, b, 1) != group1) ++changedByOwnLabel;
    if (rowsOf({"a", "b"}, 7, b + 1, 1) != group1) ++changedByReplicate;
    if (rowsOf({"a", "b"}, 8, b, 1) != group1) ++changedBySeed;
  }
  // 5 rows drawn 5 times: two draws agree with probability 0.008 or so.
  EXPECT_GE(changedByOwnLabel, 17);
  EXPECT_GE(changedByReplicate, 17);
  EXPECT_GE(changedBySeed, 17);
}

TEST(GroupResampler, SwappedGroupsGiveTheSameArrays) {
  const SmallStudy study;
  SmallStudy swapped = study;
  for (int& stratum : swapped.stratum) stratum = 3 - stratum;
  const GroupResampler resampler(study.data(), {"control", "treated"}, 9);
  const GroupResampler mirror(swapped.data(), {"treated", "control"}, 9);
  ResampleSpace space;
  ResampleSpace mirrorSpace;
  for (int b = 0; b < 30; ++b) {
    EXPECT_EQ(resampler.draw(b, space), mirror.draw(b, mirrorSpace));
    EXPECT_EQ(space.time, mirrorSpace.time) << "replicate " << b;
    EXPECT_EQ(space.event, mirrorSpace.event) << "replicate " << b;
    EXPECT_EQ(space.X, mirrorSpace.X) << "replicate " << b;
    EXPECT_EQ(space.stratum, mirrorSpace.stratum) << "replicate " << b;
  }
}

TEST(GroupResampler, SaysWhenAGroupOfTheResampleHasNoEvent) {
  const SmallStudy study;
  const GroupResampler resampler(study.data(), {"1", "2"}, 3);
  ResampleSpace space;
  int without = 0;
  for (int b = 0; b < 200; ++b) {
    const bool both = resampler.draw(b, space);
    bool events[2] = {false, false};
    for (int i = 0; i < space.data.N; ++i) {
      if (space.data.event[i] == 1) events[space.data.stratum[i] - 1] = true;
    }
    // Labels "1" < "2": the strata are the groups.
    EXPECT_EQ(both, events[0] && events[1]) << "replicate " << b;
    if (!both) ++without;
  }
  // Group 2 has one event in two rows: none is drawn a quarter of the time
  // (50 expected, standard deviation 6); group 1's four events in five
  // rows are all missed with probability 0.0003.
  EXPECT_NEAR(without, 50, 20);
}

TEST(GroupResampler, RefusesEqualLabelsAndRowsOutsideTheGroups) {
  const SmallStudy study;
  EXPECT_THROW(GroupResampler(study.data(), {"x", "x"}, 1), std::invalid_argument);
  SmallStudy third = study;
  third.stratum[4] = 3;
  EXPECT_THROW(GroupResampler(third.data(), {"x", "y"}, 1), std::invalid_argument);
}

}  // namespace
}  // namespace pctdiff
