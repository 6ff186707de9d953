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
    std::stable_sort(
        rows.begin(), rows.end(), [&](int a, int b) { return data.time[a] < data.time[b]; });
  }
  labelHashes_ = {labelHash(labels[0]), labelHash(labels[1])};
  firstGroup_ = labels[0] < labels[1] ? 1 : 2;
}

bool GroupResampler::draw(std::int64_t replicate, ResampleSpace& space) const {
  const int N = size(1) + size(2);
  const int NEF = data_.NEF;
  const auto rows = static_cast<std::size_t>(N);
  space.time.resize(rows);
  space.event.resize(rows);
  space.stratum.resize(rows);
  space.X.resize(rows * static_cast<std::size_t>(NEF));
  const int secondGroup = 3 - firstGroup_;
  const bool firstHasEvent = drawGroup(firstGroup_, 1, replicate, space, 0);
  const bool secondHasEvent = drawGroup(secondGroup, 2, replicate, space, size(firstGroup_));
  space.data = {N,
                NEF,
                space.time.data(),
                space.event.data(),
                space.stratum.data(),
                space.X.data(),
                N > 0 ? N : 1};
  return firstHasEvent && secondHasEvent;
}

bool GroupResampler::drawGroup(
    int group, int stratum, std::int64_t replicate, ResampleSpace& space, int filled) const {
  const std::vector<int>& rows = rows_[static_cast<std::size_t>(group - 1)];
  const auto count = static_cast<std::uint64_t>(rows.size());
  space.draws.assign(rows.size(), 0);
  space.stream.reseed(
      namedStreamSeed(seed_, replicate, labelHashes_[static_cast<std::size_t>(group - 1)]));
  for (std::uint64_t d = 0; d < count; ++d) ++space.draws[space.stream.nextBelow(count)];

  const int N = static_cast<int>(space.time.size());
  ColMajor<const double> original(data_.X, data_.LDX);
  ColMajor<double> resampled(space.X.data(), N > 0 ? N : 1);
  bool anyEvent = false;
  int at = filled;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const int row = rows[r];
    for (int copy = 0; copy < space.draws[r]; ++copy) {
      const auto slot = static_cast<std::size_t>(at);
      space.time[slot] = data_.time[row];
      space.event[slot] = data_.event[row];
      space.stratum[slot] = stratum;
      ++at;
      for (int k = 1; k <= data_.NEF; ++k) resampled(at, k) = original(row + 1, k);
    }
    if (space.draws[r] > 0 && data_.event[row] == 1) anyEvent = true;
  }
  return anyEvent;
}

}  // namespace pctdiff
