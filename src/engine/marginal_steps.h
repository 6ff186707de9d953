#pragma once

#include <cstddef>
#include <vector>

#include "engine/adjusted_study.h"
#include "engine/marginal_curve.h"
#include "engine/taylor_series.h"

namespace pctdiff {

// The single steps of both groups' marginal curves under one target, with
// their variances and the covariances of their pairs, for the percentile
// query's inversion of the test. The influence of a row on one step a of
// group g (marginal_curve.h) is
//   phi(l) = T(l) (E(l) - Sbar) / n - M0 m_l(a) [l in g] + D' B_l,
// with T(l) = 1 for a row of a sampled target, E(l) = exp(-K(a) r_l), and
// m_l(a) = -r_l VA(a) while the row is at risk after step a (its own step
// k_l > a), c_l = event_l / s0(k_l) - r_l VA(k_l) from its step on. Summed
// over the rows, the squares and the products of two steps' influences
// come apart into sums of a few kinds, each formed once per step:
//   P = sum T E B,  Q = sum over g of m B,  sum over g of m^2, T m, T E m,
// the mean of E^2 over the target, and the fixed sums Vr = sum B B' and
// Bt = sum T B. A pair of steps of the two groups then needs, besides
// those, two sums that depend on both steps:
//   X12(a, b) = sum over group 2's target rows of E1(a, l) m2_l(b),
// (and X21 alike), formed for all of group 2's steps at once by one sweep
// over its rows in the order of their steps; and the mean over the target
// of E1(a) E2(b) = exp(-(K1(a) + K2(b)) r), a function L of K1 + K2 alone,
// read from its Taylor series around the middle of the sums asked for,
//   L(Kc + delta) = sum over m of (-delta)^m mu_m,  mu_m = mean of
//   exp(-Kc r) r^m / m!,
// with the terms of taylor_series.h; where the series does not reach, or a
// K is infinite, L is summed over the rows at each pair.
//
// Cost: order (n + N) NEF per step (n the target's rows, N the study's),
// then per pair of groups' steps order NEF plus the sweeps' n / C per pair
// (C the steps of the other group) and M for L.
inline constexpr double kWalkReach = 2.0;
inline constexpr std::size_t kStepChunks = 64;
inline constexpr std::size_t kStepChunkRows = 4096;
inline constexpr std::size_t kStepBlockRows = 1024;

class MarginalSteps {
 public:
  MarginalSteps(const AdjustedStudy& study, const MarginalTarget& target, CurveForm form);

  // One step's curve, variance and sums.
  struct Step {
    int group = 1;
    int step = 0;
    double K = 0.0;
    double survival = 1.0;
    double M0 = 0.0;
    double VA = 0.0;
    double variance = 0.0;
    std::vector<double> D;
    std::vector<double> P;
    std::vector<double> Q;
    double targetM = 0.0;   // sum over g of T m
    double targetEM = 0.0;  // sum over g of T E m
  };
  Step step(int group, int a) const;
  // Several steps of one group at once, in one pass over the rows cut into
  // at most kStepChunks chunks of at least kStepChunkRows rows, summed on
  // `threads` threads and added in order (the same for any number).
  std::vector<Step> steps(int group, const std::vector<int>& which, int threads) const;

  // Prepares the series of group `group`'s sums around step `step`, after
  // which steps() reads every step within kWalkReach of it (|K(a) - K(step)|
  // R <= kWalkReach, R the target's largest r) from the series: the sums
  // over the target of exp(-K r) times 1, r, r xc, B and of exp(-2 K r) in
  // powers of K(a) - K(step), with enough terms for every row's remainder
  // to be below kSeriesError of its own size at twice the reach, and the
  // group's martingale sums from their sums at the step and the rows
  // between (from the step last read, so that a walk out from the centre
  // reads each row about once). A step beyond the reach, or of an infinite
  // K, is summed over the rows. One pass over the rows; steps() and
  // centre() are not to be called on one object from two threads at once.
  void centre(int group, int step);

  // The covariances of every pair of group 1's steps `one` and group 2's
  // `two`: C1 by C2, entry (a, b) at a * C2 + b, on `threads` threads (the
  // same result for any number).
  std::vector<double> covariances(const std::vector<Step>& one,
                                  const std::vector<Step>& two,
                                  int threads) const;

 private:
  // X12 of one step of group `from` against every step of the other group
  // in `steps` (ascending): sum over the other group's target rows of
  // exp(-K r_l) m_l(b).
  std::vector<double> crossSums(const Step& from, const std::vector<Step>& steps) const;
  // The same from the series of group `from`'s centre: for each step b of
  // `steps` the coefficients of the series in -(K(a) - Kc) (terms + 1 per
  // step), whether a step `from` is within its reach, and its sums.
  std::vector<double> crossBrackets(int from, const std::vector<Step>& steps) const;
  bool crossFromSeries(const Step& from,
                       const std::vector<double>& brackets,
                       std::size_t count) const;
  std::vector<double> crossSeriesSums(const Step& from,
                                      const std::vector<double>& brackets,
                                      std::size_t count) const;

  const AdjustedStudy& study_;
  const MarginalTarget& target_;
  int nef_ = 0;
  int n_ = 0;  // the target's rows
  std::vector<double> exponent_[2];
  // The study's rows of both groups, group 1's first, each group's in the
  // order of their steps, in arrays read in that order: r, the step, c, B
  // row by row, whether in the target, and for a sampled target the
  // centred covariates row by row. `first_[g]` is where group g + 1 starts
  // (first_[2] the end).
  std::vector<double> r_;
  std::vector<int> k_;
  std::vector<double> c_;
  std::vector<double> B_;
  std::vector<char> inTarget_;
  std::vector<double> xc_;
  std::size_t first_[3] = {0, 0, 0};
  // A fixed target's centred covariates row by row.
  std::vector<double> targetXc_;
  // The series of a group's sums around a step (centre()).
  struct Centre {
    int step = 0;
    double K = 0.0;
    int terms = 0;
    std::vector<double> A0, A1, A2;  // terms + 1 each
    std::vector<double> AX, AB;      // (terms + 1) by NEF, term by term
    std::size_t position = 0;        // the group's rows with k <= step
    std::vector<double> rBTotal, rBPrefix, cBPrefix;
    double r2Total = 0.0, r2Prefix = 0.0, c2Prefix = 0.0;
    double rTTotal = 0.0, rTPrefix = 0.0, cTPrefix = 0.0;
    std::vector<double> wrTotal, wrPrefix, wcPrefix;  // terms + 1 each
  };
  // The sums of step a from the centre, when it is within reach.
  bool seriesSums(int group, int a, double* sums) const;
  std::vector<Centre> centres_ = std::vector<Centre>(2);
  // The group's martingale prefixes at the step last read from the series.
  struct Prefix {
    std::size_t position = 0;
    std::vector<double> rB, cB;
    double r2 = 0.0, c2 = 0.0, rT = 0.0, cT = 0.0;
    std::vector<double> wr, wc;
  };
  mutable std::vector<Prefix> cursors_ = std::vector<Prefix>(2);
  bool centred_[2] = {false, false};
  std::vector<double> Vr_;
  std::vector<double> Bt_;
  double largestR_ = 0.0;
};

}  // namespace pctdiff
