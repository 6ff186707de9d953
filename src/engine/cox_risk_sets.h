#pragma once

#include <cstdint>
#include <vector>

#include "engine/cox_model.h"

namespace pctdiff {

// The study as the double-precision fit walks it, built once per fit: the
// rows in processing order (stratum by stratum; within a stratum times
// descending, and at equal times censored rows before events), so that
// walking the positions in order builds each risk set by adding rows; and
// the centred covariates of each row stored contiguously. Positions, rows
// and stored columns count from 0.
struct CoxRiskSets {
  int N = 0;  // rows
  int P = 0;  // stored covariate columns
  // The caller's covariate (0-based column of X) held in each stored column.
  std::vector<int> covariate;
  // Per stored column: the root mean square of its centred values over the
  // N rows, the size of one unit of the covariate in the data.
  std::vector<double> spread;
  // The means of all NEF covariates over the N rows (the centre), weighted
  // by the case weights when there are any.
  std::vector<double> means;
  // Per stored column: the sum of its centred values over the events (each
  // times its case weight).
  std::vector<double> eventSum;
  // Per position: the caller's row, its time and event indicator, and
  // tieSize > 0 at the last position of a group of tieSize events with
  // equal time in one stratum (0 elsewhere).
  std::vector<int> row;
  std::vector<double> time;
  std::vector<unsigned char> event;
  std::vector<int> tieSize;
  // Per position: the row's case weight; empty when every row weighs 1.
  std::vector<double> weight;
  // Efron's approximation for tied events rather than Breslow's.
  bool efron = false;
  // Z(P, N), column-major with leading dimension P: column p holds the
  // centred covariates x - means of the row at position p.
  std::vector<double> Z;
  // Stratum s occupies positions stratumStart[s] .. stratumStart[s + 1] - 1;
  // stratumLabel[s] is the caller's value, or for a stratum formed by the
  // fit a number above every other label.
  std::vector<int> stratumStart;
  std::vector<int> stratumLabel;

  int strata() const { return static_cast<int>(stratumLabel.size()); }
  // True when the likelihood takes its general form (weights or Efron).
  bool general() const { return efron || !weight.empty(); }
  double weightAt(int position) const { return weight.empty() ? 1.0 : weight[position]; }
  const double* z(int position) const { return Z.data() + static_cast<std::size_t>(position) * P; }
};

// Builds the risk sets of `data` (N >= 1, every value valid) with all NEF
// covariates stored, in the caller's column order, and the case weights
// when data.weight is given. Rows whose stratum, time
// and event are all equal keep the caller's order, so the result does not
// depend on the sort.
CoxRiskSets makeRiskSets(const CoxData& data);

// The sort key of one row within its stratum (makeRiskSets): the time as
// an integer that orders descending, then the event indicator above the
// row number.
struct RiskSetOrderKey {
  std::uint64_t time;
  std::uint32_t eventAndRow;
};

// The intermediate arrays of makeRiskSets, kept by a caller that fits again
// and again (the bootstrap) so that their storage is reused.
struct RiskSetsWork {
  std::vector<int> stratumOfRow;
  std::vector<int> number;
  std::vector<int> next;
  std::vector<RiskSetOrderKey> keys;
  std::vector<double> squares;
};

// makeRiskSets into SETS (every member replaced, `efron` false, the arrays'
// storage reused) with the work space WORK: the same risk sets.
void makeRiskSets(const CoxData& data, CoxRiskSets& sets, RiskSetsWork& work);

// True when stored column j takes more than one value among the rows of
// some stratum that are at risk at one of its events at least (the rows up
// to the stratum's last event in processing order; the rows after it were
// censored before any event of the stratum and take no part in the
// partial likelihood). A column for which this is false has zero
// information whatever the coefficients.
bool variesWithinRiskSets(const CoxRiskSets& sets, int j);

// The largest range (largest minus smallest value) of stored column j among
// the rows of a stratum that are at risk at one of its events (as
// variesWithinRiskSets reads them), over the strata in force: |beta| times
// it is the largest log ratio of two risk scores in one risk set that the
// coefficient makes. 0 when the column varies within no risk set.
double rangeWithinRiskSets(const CoxRiskSets& sets, int j);

// Keeps the stored columns listed in `kept` (ascending), dropping the
// others from Z, covariate, spread and eventSum.
void keepColumns(CoxRiskSets& sets, const std::vector<int>& kept);

}  // namespace pctdiff
