#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/adjusted_study.h"

namespace pctdiff {

// Marginal (standardized) curves: each group's adjusted curve averaged over
// the covariates of a target population,
//   Sbar_g(t) = (1 / n) sum over the target's rows l of S_g(t | x_l),
// in either curve form, and their standard errors from the influence
// function of the estimate (the sum over the study's rows of the squared
// influences), which carries the uncertainty of the coefficients, of the
// group's baseline hazard and, for a target drawn from the study, of the
// sampling of the covariates. It is the variance of riskRegression's
// G-formula (`ate`): with the coefficients' part it is the robust one, not
// the model-based variance of the conditional curves.
//
// In both forms S_g(t | x) = exp(-K_g(t) r) with r = exp(beta'(x - xbar)):
// K_g = H_g, the cumulative baseline hazard, in the exponential form, and
// K_g = -sum over the event times t_j <= t of log(1 - h_g(j)) in the
// product form (+infinity from an increment of 1 or more on).
//
// The influence of the study's row l on Sbar_g at group g's step a (its
// a-th event time; a = 0 before the first) is
//   phi(l) = [l in the target] (S_g(a | x_l) - Sbar_g(a)) / n
//            - M0(a) m_l(a) [l in group g] + D(a)' B_l,
// with M0(a) = (1 / n) sum r_l S_g(a | x_l) over the target, M1(a) the same
// with r_l xc_l, E(a) = sum over j <= a of e(j) dH(j), D(a) = M0(a) E(a) -
// H(a) M1(a); m_l(a) = [l has an event at a step <= a] / s0(k_l) - r_l
// VA(min(a, k_l)) the row's martingale integral, k_l the number of the
// group's event times at or before its time; B_l = V U_l the influence of
// the row on the coefficients, U_l = delta_l (xc_l - e(k_l)) - r_l (xc_l
// H(k_l) - E(k_l)) its score residual in its own group. A target of given
// rows is fixed: it has no sampling term. The rows of strata the fit added
// for dominating events take part in the target only.

// Whose covariates a marginal profile averages over: every row the fit used
// (kStudy), the rows of one group (kGroup, named by its label), or rows
// given by the caller (kRows: `rows` rows of NEF values, column-major with
// leading dimension `rows`, in the data matrix's columns), which are taken
// as fixed, not as a sample.
enum class TargetKind { kStudy, kGroup, kRows };
struct TargetRequest {
  TargetKind kind = TargetKind::kStudy;
  std::string group;
  int rows = 0;
  std::vector<double> values;
};

// The rows a marginal curve averages over, centred at the study's means:
// xc is n by NEF (leading dimension max(n, 1)) and r(l) = exp(beta' xc(l,
// .)). `studyRow` holds, for a target drawn from the study, the row of the
// study (0-based, in the order of the fit's data) each target row is; it
// is empty for a fixed target.
struct MarginalTarget {
  int n = 0;
  std::vector<double> xc;
  std::vector<double> r;
  std::vector<int> studyRow;
  // For a sampled target, the target row of each study row (-1 for none).
  std::vector<int> targetRowOf;

  bool sampled() const { return !studyRow.empty(); }
};

// The target of the rows `values` (n by NEF, leading dimension max(n, 1),
// in the fit's columns, not centred) of `study`; `studyRow` as above (n
// entries, or empty for a fixed target).
MarginalTarget makeMarginalTarget(const AdjustedStudy& study,
                                  int n,
                                  const double* values,
                                  std::vector<int> studyRow);

// A linear combination of one group's marginal curve at its steps,
//   theta = sum over the entries of weight(i) Sbar_g(step(i)),
// steps ascending strictly (0 .. KE): the curve at one step (one entry of
// weight 1) or the area under it (the widths of the steps' pieces). Its
// influence on every row of the study follows from the single steps':
// the sampling term with each target row's own combination, the
// martingale term through prefix and suffix sums over the steps, the
// coefficients' term with D summed.
struct StepWeights {
  std::vector<int> step;
  std::vector<double> weight;
};

// theta of one group's combination, with the influence of each row of the
// study on it (influence(l), l = 0 .. N - 1). Built in time of order
// n NEF m for m steps and a target of n rows (the sums over the target at
// each step, on `threads` threads); each influence then costs order
// NEF + log m. A restricted mean to a late horizon on a large study is
// the dearest: m is then most of the event times.
class MarginalEstimate {
 public:
  MarginalEstimate(const AdjustedStudy& study,
                   const MarginalTarget& target,
                   int group,
                   CurveForm form,
                   StepWeights weights,
                   int threads = 1);

  double value() const { return value_; }
  // The rows of the study, N.
  int rows() const { return study_->rows().n; }
  double influence(int l) const;
  // The influences of rows begin .. end - 1 into out[0 .. end - begin - 1].
  void influences(int begin, int end, double* out) const;

 private:
  const AdjustedStudy* study_;
  const MarginalTarget* target_;
  int group_;
  StepWeights weights_;
  std::vector<double> exponent_;  // K at each entry's step
  double value_ = 0.0;
  std::vector<double> D_;         // sum of weight(i) D(step(i)), NEF
  std::vector<double> rowValue_;  // each target row's combination (several entries)
  std::vector<double> suffix_;    // sum over entries i >= e of weight M0
  std::vector<double> prefix_;    // sum over entries i < e of weight M0 VA

  // value_, D_, rowValue_ and each entry's M0 summed over the target's rows
  // (EE: E at each entry's step, NEF each; HH: H there), or read from the
  // Taylor series of taylor_series.h around the centres of runs of entries
  // whose exponents lie within kEstimateReach / R of their centre, when
  // there are at least kSeriesEntries entries, every exponent is finite
  // and a row's work is less that way (false otherwise).
  void sumOverRows(const std::vector<double>& EE,
                   const std::vector<double>& HH,
                   int threads,
                   std::vector<double>& M0);
  bool fromSeries(const std::vector<double>& EE,
                  const std::vector<double>& HH,
                  int threads,
                  std::vector<double>& M0);
};

// The series of a combination of many steps (a restricted mean to a late
// horizon): from this many entries on, with runs of exponents within
// kEstimateReach / R of their centre.
inline constexpr std::size_t kSeriesEntries = 64;
inline constexpr double kEstimateReach = 1.0;
// An exponential's cost in products, for choosing between the two.
inline constexpr double kExponentialWork = 10.0;

// The variance of an estimate, the sum of its squared influences, and the
// covariance of two, the sum of the products.
double influenceVariance(const MarginalEstimate& a, int threads = 1);
double influenceCovariance(const MarginalEstimate& a, const MarginalEstimate& b, int threads = 1);

// The sums over the target's rows (the estimate) and over the study's (the
// influences) are cut into at most kEstimateChunks chunks of at least
// kEstimateChunkRows rows, summed on `threads` threads (below 1: one per
// processor) and added in order: the same for any number of threads.
inline constexpr std::size_t kEstimateChunks = 64;
inline constexpr std::size_t kEstimateChunkRows = 4096;

// The exponent K_g at every step 0 .. KE of the group's curve in `form`.
std::vector<double> curveExponents(const AdjustedGroup& group, CurveForm form);

// The number of the group's event times at or before t.
int stepAt(const AdjustedGroup& group, double t);

// The target of `request` in `study`, fitted from `data` (the study's rows
// in that order): every row of the data, drawn from the study (kStudy);
// the rows of stratum `stratum`, drawn from the study (kGroup; the caller
// resolves the label); the request's own rows, fixed (kRows).
MarginalTarget targetOf(const AdjustedStudy& study,
                        const CoxData& data,
                        const TargetRequest& request,
                        int stratum);

// Group `group`'s marginal curve at `times` (each at least 0): the
// survival just after each time (1 before the group's first event time)
// and its standard error. Cost of order n NEF per time.
struct MarginalPoints {
  std::vector<double> survival;
  std::vector<double> se;
};
MarginalPoints marginalCurve(const AdjustedStudy& study,
                             const MarginalTarget& target,
                             int group,
                             CurveForm form,
                             const std::vector<double>& times);

}  // namespace pctdiff
