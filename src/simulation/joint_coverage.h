#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "simulation/replicate_runner.h"
#include "simulation/scenario.h"

namespace pctdiff {

// How the simultaneous band over the levels of one profile (the queries of
// a conditional scenario at the same covariates, two levels or more) did
// by one calibrated method over the replicates. Shares are fractions.
//
// `bands95` of the `replicates` had a band interval at every level at
// 95 % (no level refused, every bootstrap and the band's own calibration
// kept enough replicates, every level accepting an interval); `joint95` is
// the share of those whose band covers the true difference at every level
// at once, `joint95Error` its binomial standard error. The same at 90 %.
// `pointwise95` is the share of the replicates with a pointwise interval
// at every level whose pointwise intervals cover every truth at once (the
// joint coverage the band mends), `pointwiseIntervals95` their count.
// `medianCommon95` and `medianCommon90` are the median common critical
// values over the replicates with a band.
struct JointSummary {
  std::string scenario;
  std::string profile;  // the covariates' part of the queries' labels, e.g. "z=0"
  std::string method;
  std::vector<float> levels;
  std::int64_t replicates = 0;
  std::int64_t bands95 = 0;
  double joint95 = 0.0;
  double joint95Error = 0.0;
  std::int64_t bands90 = 0;
  double joint90 = 0.0;
  double joint90Error = 0.0;
  std::int64_t pointwiseIntervals95 = 0;
  double pointwise95 = 0.0;
  double medianCommon95 = 0.0;
  double medianCommon90 = 0.0;
};

// The joint summaries of SCENARIO from the results of runReplicates for
// it with METHODS: one per profile with two levels or more (queryProfiles)
// and calibrated method, profiles outermost; none for a marginal scenario.
std::vector<JointSummary> summarizeJointCoverage(const Scenario& scenario,
                                                 const std::vector<AnalysisMethod>& methods,
                                                 const std::vector<ReplicateResult>& results);

// The joint coverage table for people: one header line, then one line per
// summary, shares in percent to one decimal (with the standard error of
// the band's 95 % coverage), the median common critical values to two
// decimals.
void writeJointCoverageText(std::ostream& out, const std::vector<JointSummary>& summaries);

// The same as a Markdown table.
void writeJointCoverageMarkdown(std::ostream& out, const std::vector<JointSummary>& summaries);

}  // namespace pctdiff
