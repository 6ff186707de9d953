#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/cox_model.h"
#include "numeric/uniform_stream.h"

namespace pctdiff {

// The resampling of the bootstrap within groups: replicate b of a study
// with n1 rows in group 1 and n2 in group 2 draws n1 rows with replacement
// from group 1's rows and n2 from group 2's. Each group's draws come from
// a stream of its own, seeded by the run's seed, b and the group's label
// (namedStreamSeed with labelHash), so that they depend neither on the
// thread that draws them nor on which group is group 1: the group's n
// draws are the rows at positions nextBelow(n) of the stream, n times, in
// the list of the group's rows by time (rows of equal time in the order
// of the data).
//
// With clusters (CoxData::cluster) the units drawn are the clusters within
// each group (a cluster's rows of that group, by time): a group of c
// clusters draws c of them with replacement in the same way, and every
// row of a drawn cluster comes along; each copy of a cluster is a cluster
// of its own in the resample. Case weights come along with their rows.

// The work space of one thread: the resampled study and its draw counts.
// Reused from one replicate to the next, so that a replicate allocates
// nothing here once the first has sized the arrays.
struct ResampleSpace {
  std::vector<double> time;
  std::vector<int> event;
  std::vector<int> stratum;
  std::vector<double> X;  // N by NEF, leading dimension N
  std::vector<double> weight;
  std::vector<int> cluster;
  std::vector<int> draws;
  UniformStream stream{0};
  // The resample as the fit reads it (valid until the next draw).
  CoxData data;
};

class GroupResampler {
 public:
  // DATA is the study (every row in stratum 1 or 2, the groups), LABELS the
  // two groups' labels, which must differ (std::invalid_argument
  // otherwise), and SEED the run's seed. DATA's arrays must outlive the
  // resampler.
  GroupResampler(const CoxData& data, const std::array<std::string, 2>& labels, std::uint64_t seed);

  // Rows in group 1 and 2.
  int size(int group) const { return static_cast<int>(rows_[group - 1].size()); }
  // Units drawn in group 1 and 2: rows, or clusters.
  int units(int group) const { return static_cast<int>(units_[group - 1].size()) - 1; }

  // Draws replicate REPLICATE (0-based) into SPACE: space.data is the
  // resample, N = n1 + n2 rows. The two groups' rows come in blocks, and
  // within a block each drawn row appears as often as it was drawn, in the
  // order of the group's list (by time). The groups are put in the order of their
  // labels (compared as bytes): the block of the group with the smaller
  // label comes first and has stratum 1, the other's stratum 2. So with
  // the groups swapped (labels and strata exchanged, each group's rows in
  // the same order) the resample is the same arrays, and its fit the same
  // fit, whatever the fit's arithmetic makes of the strata's order.
  // Returns false when a group of the resample has no event.
  bool draw(std::int64_t replicate, ResampleSpace& space) const;

  // The study itself as a resample drawn into SPACE: every unit drawn
  // once, in the order and strata a replicate's draw puts them. Without
  // clusters every resample has its N rows and each group at most its
  // event times, so that work space sized by it holds any replicate's.
  // Returns false when a group has no event.
  bool drawWhole(ResampleSpace& space) const;

  // True when the resample's stratum 1 is DATA's group 2 (group 2's label
  // is the smaller): its differences are then those of DATA negated.
  bool swapsGroups() const { return firstGroup_ == 2; }

 private:
  // Copies GROUP's drawn units (their counts in space.draws from OFFSET on)
  // into SPACE after the first FILLED rows, with the stratum STRATUM, each
  // copy of a unit a new cluster numbered from CLUSTERS on; advances FILLED
  // and CLUSTERS, and returns whether one of the rows is an event.
  bool drawGroup(
      int group, int stratum, int offset, ResampleSpace& space, int& filled, int& clusters) const;
  // The resample of the unit counts in space.draws.
  bool assemble(ResampleSpace& space) const;

  CoxData data_;
  std::uint64_t seed_;
  std::array<std::vector<int>, 2> rows_;  // each group's 0-based rows, by time
  // Each group's units: unit u holds rows_[g][units_[g][u] .. units_[g][u+1] - 1]
  // (rows_ then grouped by cluster, clusters by their first row's time).
  std::array<std::vector<int>, 2> units_;
  std::array<std::uint64_t, 2> labelHashes_{};
  int firstGroup_ = 1;  // the group whose block comes first, as stratum 1
};

}  // namespace pctdiff
