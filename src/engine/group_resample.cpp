/*
 * Builds bootstrap resamples of a two-group study by drawing rows or whole clusters with
 * replacement inside each group. The constructor fixes each group's list of rows and the bounds of
 * its units. A draw only counts how often each unit comes up; a shared step then sizes the arrays
 * and copies the rows out by those counts. Draws leave the resampler unchanged and keep their
 * working state in the caller's ResampleSpace.
 */
#include "engine/group_resample.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "numeric/column_major.h"

namespace pctdiff {

GroupResampler::GroupResampler(const CoxData& data,
                               const std::array<std::string, 2>& labels,
                               std::uint64_t seed)
    : data_(data), seed_(seed) {
  if (labels[0] == labels[1]) {
    throw std::invalid_argument("the two groups of a bootstrap need different labels, not both \"" +
                                labels[0] + "\"");
  }
  for (int i = 0; i < data.N; ++i) {
    const int stratum = data.stratum[i];
    if (stratum != 1 && stratum != 2) {
      throw std::invalid_argument("row " + std::to_string(i + 1) +
                                  " of a bootstrap's study is in stratum " +
                                  std::to_string(stratum) + ", not in group 1 or 2");
    }
    rows_[static_cast<std::size_t>(stratum - 1)].push_back(i);
  }
  // By time, so that the resample comes sorted to the fit and the study,
  // which sort it again.
  for (std::vector<int>& rows : rows_) {
    // Draws pick positions in this list, so ties need a fixed order for a seed to give the same
    // resample.
    std::stable_sort(
        rows.begin(), rows.end(), [&](int a, int b) { return data.time[a] < data.time[b]; });
  }
  for (std::size_t g = 0; g < 2; ++g) {
    std::vector<int>& rows = rows_[g];
    std::vector<int>& units = units_[g];
    if (data.cluster == nullptr) {
      // Bounds, one more than the units: 3 rows give 0, 1, 2, 3, each unit a single row.
      for (int u = 0; u <= static_cast<int>(rows.size()); ++u) units.push_back(u);
      continue;
    }
    // Clusters in order of their first row by time, each one's rows by time.
    std::vector<int> rank(rows.size());
    std::vector<int> firstOf;
    std::vector<int> clusterRank;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const int c = data.cluster[rows[r]];
      // Cluster numbers index this table directly, so they must not be negative; -1 marks one not
      // yet met in this group.
      if (static_cast<std::size_t>(c) >= clusterRank.size()) clusterRank.resize(c + 1, -1);
      if (clusterRank[c] < 0)
        clusterRank[c] = static_cast<int>(firstOf.size()), firstOf.push_back(c);
      rank[r] = clusterRank[c];
    }
    std::vector<int> order(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) order[r] = static_cast<int>(r);
    // Stability keeps each cluster's rows by time. Rows in clusters 7, 4, 7 get ranks 0, 1, 0, so
    // the order is 0, 2, 1 and the bounds become 0, 2, 3.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rank[a] < rank[b]; });
    std::vector<int> grouped;
    grouped.reserve(order.size());
    for (const int r : order) grouped.push_back(rows[r]);
    units.push_back(0);
    for (std::size_t r = 1; r <= order.size(); ++r) {
      // The end of the list closes the last unit, and testing it first keeps order[r] from being
      // read past the end.
      if (r == order.size() || rank[order[r]] != rank[order[r - 1]])
        units.push_back(static_cast<int>(r));
    }
    rows = std::move(grouped);
  }
  labelHashes_ = {labelHash(labels[0]), labelHash(labels[1])};
  firstGroup_ = labels[0] < labels[1] ? 1 : 2;
}

bool GroupResampler::draw(std::int64_t replicate, ResampleSpace& space) const {
  const int secondGroup = 3 - firstGroup_;
  // The draws of both groups' units first (the first group's, then the
  // second's), from which the resample's size follows.
  space.draws.assign(static_cast<std::size_t>(units(1)) + static_cast<std::size_t>(units(2)), 0);
  // The first group's counts start at 0 and the second's here; assemble works out the same offset,
  // and the two must agree.
  const int offset = units(firstGroup_);
  for (const auto& [group, at] : {std::pair{firstGroup_, 0}, std::pair{secondGroup, offset}}) {
    const auto count = static_cast<std::uint64_t>(units(group));
    space.stream.reseed(
        namedStreamSeed(seed_, replicate, labelHashes_[static_cast<std::size_t>(group - 1)]));
    // Only counts are kept: positions 2, 0, 2 among 3 units become 1, 0, 2.
    for (std::uint64_t d = 0; d < count; ++d) ++space.draws[at + space.stream.nextBelow(count)];
  }
  return assemble(space);
}

bool GroupResampler::drawWhole(ResampleSpace& space) const {
  space.draws.assign(static_cast<std::size_t>(units(1)) + static_cast<std::size_t>(units(2)), 1);
  return assemble(space);
}

bool GroupResampler::assemble(ResampleSpace& space) const {
  const int secondGroup = 3 - firstGroup_;
  const int NEF = data_.NEF;
  const int offset = units(firstGroup_);
  // Clusters of unequal size make the row count vary by replicate, so it is found before the
  // arrays are sized: units of 2 and 3 rows drawn 0 and 2 times give 6.
  int N = 0;
  for (const auto& [group, at] : {std::pair{firstGroup_, 0}, std::pair{secondGroup, offset}}) {
    const std::vector<int>& bounds = units_[static_cast<std::size_t>(group - 1)];
    for (int u = 0; u < units(group); ++u) {
      N += space.draws[static_cast<std::size_t>(at) + static_cast<std::size_t>(u)] *
           (bounds[u + 1] - bounds[u]);
    }
  }
  const auto rows = static_cast<std::size_t>(N);
  space.time.resize(rows);
  space.event.resize(rows);
  space.stratum.resize(rows);
  space.X.resize(rows * static_cast<std::size_t>(NEF));
  if (data_.weight != nullptr) space.weight.resize(rows);
  if (data_.cluster != nullptr) space.cluster.resize(rows);
  int filled = 0;
  int clusters = 0;
  // The flags are combined only after both calls, so the second block is filled even when the
  // first has no event. The order matters because filled and clusters carry on from one call to
  // the next.
  const bool firstHasEvent = drawGroup(firstGroup_, 1, 0, space, filled, clusters);
  const bool secondHasEvent = drawGroup(secondGroup, 2, offset, space, filled, clusters);
  // Taken after the resizing, which may move the arrays.
  space.data = {N,
                NEF,
                space.time.data(),
                space.event.data(),
                space.stratum.data(),
                space.X.data(),
                N > 0 ? N : 1};
  if (data_.weight != nullptr) space.data.weight = space.weight.data();
  if (data_.cluster != nullptr) space.data.cluster = space.cluster.data();
  return firstHasEvent && secondHasEvent;
}

bool GroupResampler::drawGroup(
    int group, int stratum, int offset, ResampleSpace& space, int& filled, int& clusters) const {
  const std::vector<int>& rows = rows_[static_cast<std::size_t>(group - 1)];
  const std::vector<int>& units = units_[static_cast<std::size_t>(group - 1)];
  const int N = static_cast<int>(space.time.size());
  ColMajor<const double> original(data_.X, data_.LDX);
  ColMajor<double> resampled(space.X.data(), N > 0 ? N : 1);
  bool anyEvent = false;
  for (int u = 0; u + 1 < static_cast<int>(units.size()); ++u) {
    const int draws = space.draws[static_cast<std::size_t>(offset) + static_cast<std::size_t>(u)];
    for (int copy = 0; copy < draws; ++copy) {
      for (int r = units[u]; r < units[u + 1]; ++r) {
        const int row = rows[static_cast<std::size_t>(r)];
        const auto slot = static_cast<std::size_t>(filled);
        space.time[slot] = data_.time[row];
        space.event[slot] = data_.event[row];
        space.stratum[slot] = stratum;
        if (data_.weight != nullptr) space.weight[slot] = data_.weight[row];
        // All rows of this copy share one number; another copy of the unit gets the next, and the
        // numbering runs on across the groups.
        if (data_.cluster != nullptr) space.cluster[slot] = clusters;
        ++filled;
        // filled has just been advanced, so it is the 1-based row that matches the 0-based slot.
        for (int k = 1; k <= data_.NEF; ++k) resampled(filled, k) = original(row + 1, k);
        if (data_.event[row] == 1) anyEvent = true;
      }
      ++clusters;
    }
  }
  return anyEvent;
}

}  // namespace pctdiff
