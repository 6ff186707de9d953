#pragma once

#include <array>
#include <limits>
#include <utility>
#include <vector>

#include "engine/cox_model.h"
#include "engine/critical_values.h"
#include "engine/group_summaries.h"
#include "engine/query_outcome.h"
#include "numeric/uninitialized_vector.h"

namespace pctdiff {

// The query engine of `pctdiff analyse`, the simulation study and the R
// package: double precision throughout, curves at centred covariates, and
// interval limits found exactly from the pairs of steps, symmetric in the
// two groups. It reads the study only and keeps no process-wide state, so
// several threads may query one study, or fit and query several, at once.
// The dialogue keeps its own engine (FittedStudy, answerQuery).
//
// The routines it shares with the dialogue's engine (the risk-set sums and
// means, baselineHazard, baselineVariance, survivalCurve, percentileTime,
// varianceUnderCovariates, pairStatistic) are the same templates, used here
// in their double instantiations. The files: adjusted_study.cpp (the
// builder), adjusted_curve.cpp (the curves under z), exact_intervals.cpp
// (the pairs of steps and the limits), adjusted_query.cpp (the answer).

// The form of the adjusted survival curve under covariates z, with
// Lambda0 the Breslow cumulative baseline hazard at the covariate means
// xbar and h0(j) its increments:
//   kExponential  S(t) = exp(-Lambda0(t) exp(beta'(z - xbar)))   (the default)
//   kProduct      S(t) = prod over event times t_j <= t of (1 - h0(j))^exp(beta'(z - xbar))
// In the product form an increment above 1 gives the factor 0.
enum class CurveForm { kExponential, kProduct };

// One group of the study, everything that depends on neither z nor p: its
// n rows, and as GroupEventTimes the KE event times tau (ascending
// strictly), the event counts d, the risk sums s0 at the centre (sum of
// exp(beta'(x - xbar)) over the rows at risk), the risk-weighted means e of
// the centred covariates (KE by NEF, leading dimension max(KE, 1)), the
// baseline hazard increments h, their cumulative sum H, the differences dH
// of H (dH(i) = H(i) - H(i-1)) and the baseline part VA of the variance
// (VA(i) = VA(i-1) + dH(i) / s0(i)); and for drawing, the censoring times
// (ascending, with repeats) and all times of the group (ascending), from
// which the numbers at risk are counted.
//
// With case weights or Efron's ties (a fit whose rows are weighted, or
// CoxTies::kEfron) the summaries are those of R's survfit on such a fit
// (the tie-corrected hazard, ctype = 2, for Efron's): at an event time
// with d events of total weight dw, with a = dw / d, f = k / d and the
// weighted sums S0, S1 of the risk set and T0, T1 of the tied events,
// over k = 0..d-1 (Efron's; Breslow's: the one term k = 0 with a = dw)
//   dH = sum_k a / D_k,  D_k = S0 - f T0,
//   VA increment = sum_k a / D_k^2,
//   e dH = sum_k (a / D_k) xbar_k,  xbar_k = (S1 - f T1) / D_k,
// d the weighted event count dw, and s0 the effective risk sum dH / (VA
// increment), so that dH / s0 is the increment of VA in both ties (for
// Breslow's it is S0 itself). The events' own terms are kept for their
// score residuals: eventMean(i, .) = (1 / d) sum_k xbar_k, tiedH(i) =
// sum_k (1 - f) a / D_k and tiedE(i, .) = sum_k (1 - f) (a / D_k) xbar_k,
// the hazard and its mean that a tied event itself was at risk for. They
// are empty for Breslow's without weights, where they are e, dH and e dH.
struct AdjustedGroup : GroupEventTimes<double> {
  int n = 0;
  std::vector<double> eventMean;
  std::vector<double> tiedH;
  std::vector<double> tiedE;
  // E(i, .) = sum over j <= i of e(j, .) dH(j), KE by NEF (leading
  // dimension max(KE, 1)).
  std::vector<double> E;
  std::vector<double> censorTimes;
  std::vector<double> times;
};

// Every row of the fitted study, in the order of the fit's data, as the
// influence functions of the marginal curves read them: its group (1 or
// 2), time, whether it is an event, `step` the number of its group's event
// times at or before its time, its covariates centred at the means xc (n
// by NEF, leading dimension max(n, 1)), its risk weight r = exp(beta' xc),
// and B its influence on the coefficients (n by NEF, the same layout):
// B(l, .) = V U_l, with U_l = event_l (xc_l - e(step_l)) - r_l (xc_l
// H(step_l) - E(step_l)) the row's score residual in its group (e, H of
// the group's summaries, E(i) = sum over j <= i of e(j) dH(j), E(0) = 0).
// Summed over the rows, B' B is the robust covariance of the coefficients.
//
// With case weights, w holds each row's weight and B(l, .) = w_l V U_l, so
// that B' B stays the robust covariance (coxph's robust variance, the
// dfbeta residuals times the weights); with Efron's ties, e(step_l) of an
// event is eventMean and its own step's hazard and mean the tied ones
// (AdjustedGroup). `cluster` holds each row's cluster (0-based) when the
// data gave clusters; empty otherwise.
struct StudyRows {
  int n = 0;
  std::vector<double> w;
  std::vector<int> cluster;
  std::vector<int> group;
  std::vector<double> time;
  std::vector<char> event;
  std::vector<int> step;
  std::vector<double> xc;
  std::vector<double> r;
  std::vector<double> B;
};

struct AdjustedStudySpace;

// The fitted study: the fit's coefficients, covariance and means, both
// groups' summaries and the rows. Built once, never changed (or built
// again in place by makeAdjustedStudy with a work space).
class AdjustedStudy {
 public:
  int nef() const { return nef_; }
  const std::vector<double>& beta() const { return beta_; }
  // NEF by NEF, leading dimension max(NEF, 1).
  // With weights or clusters the robust covariance (robustCovariance),
  // which every answer's variance uses; naiveCov() is the model-based one.
  const std::vector<double>& cov() const { return cov_; }
  const std::vector<double>& naiveCov() const { return naiveCov_; }
  bool robust() const { return robust_; }
  CoxTies ties() const { return ties_; }
  const std::vector<double>& means() const { return means_; }
  // Group 1 or 2.
  const AdjustedGroup& group(int which) const { return which == 1 ? group1_ : group2_; }
  // The number of the group's rows with time at least t.
  int atRisk(int which, double t) const;
  const StudyRows& rows() const { return rows_; }

 private:
  friend void makeAdjustedStudy(const CoxData& data,
                                const CoxFit& fit,
                                AdjustedStudy& study,
                                AdjustedStudySpace& space,
                                int threads);

  // The robust covariance of the coefficients from the rows' influences B:
  // the sum over the clusters of (sum of B(l, .) over the cluster's rows)'
  // times the same, each row its own cluster when rows.cluster is empty (R's
  // coxph robust variance, with cluster(id) the clustered one). NEF by NEF,
  // leading dimension max(NEF, 1).
  std::vector<double> robustCovariance(const StudyRows& rows, int nef);

  int nef_ = 0;
  std::vector<double> beta_;
  std::vector<double> cov_;
  std::vector<double> naiveCov_;
  bool robust_ = false;
  CoxTies ties_ = CoxTies::kBreslow;
  std::vector<double> means_;
  AdjustedGroup group1_;
  AdjustedGroup group2_;
  StudyRows rows_;
};

// Builds the study from the data the fit was given (stratum 1 or 2 is the
// group; rows of any other stratum are left out) and the fit (not stopped;
// beta, cov and means as fitCox returns them, means the centre xbar). Each
// group's rows are sorted by time, ties kept in the order of the data, and
// summarised with summarizeEventTimes on the centred covariates x - xbar,
// and every row's StudyRows entry formed. Cost of order N log N + N NEF^2.
//
// With data.robust() (weights or clusters) cov() is then the robust
// covariance of the rows (robustCovariance) and naiveCov() the fit's.
// With `threads` 2 or more (0: one per processor) the two groups are built
// at once; the study is the same.
AdjustedStudy makeAdjustedStudy(const CoxData& data, const CoxFit& fit, int threads = 1);

// The intermediate arrays of one group's summaries with case weights or
// Efron's ties.
struct GeneralGroupWork {
  std::vector<double> tau;
  std::vector<double> dw;
  std::vector<double> dH;
  std::vector<double> dVA;
  std::vector<double> dE;
  std::vector<double> eventMean;
  std::vector<double> tiedH;
  std::vector<double> tiedE;
  std::vector<double> s1;
  std::vector<double> t1;
  std::vector<double> xc;
  std::vector<double> mean;
  std::vector<double> ownMean;
  std::vector<double> tiedMean;
  std::vector<double> running;
};

// The intermediate arrays of makeAdjustedStudy, one set per group, kept by
// a caller that builds study after study (a bootstrap thread).
struct AdjustedStudySpace {
  std::array<std::vector<std::pair<double, int>>, 2> byTime;
  std::array<std::vector<int>, 2> rows;
  std::array<UninitializedVector<double>, 2> matrix;
  std::array<UninitializedVector<double>, 2> eta;
  std::array<EventTimesWork<double>, 2> summaries;
  std::array<GeneralGroupWork, 2> general;
  std::vector<double> influence;
  // True for a study built once (makeAdjustedStudy without a space): the
  // arrays then take only the room the study needs, not that of any
  // resample of its groups.
  bool once = false;
};

// makeAdjustedStudy into STUDY, every member replaced and the arrays'
// storage reused, with the work space SPACE: the same study. Once STUDY and
// SPACE have held a study of the same groups drawn whole, the default form
// (Breslow's ties, no weights or clusters) on one thread allocates nothing
// for any resample of them without clusters.
void makeAdjustedStudy(const CoxData& data,
                       const CoxFit& fit,
                       AdjustedStudy& study,
                       AdjustedStudySpace& space,
                       int threads = 1);

// The robust covariance of the coefficients from the rows' influences B:
// the sum over the clusters of (sum of B(l, .) over the cluster's rows)'
// times the same, each row its own cluster when rows.cluster is empty (R's
// coxph robust variance, with cluster(id) the clustered one). NEF by NEF,
// leading dimension max(NEF, 1).
std::vector<double> robustCovariance(const StudyRows& rows, int nef);

// One group's curve under z at its event times: survival(i) is the estimate
// just after time(i) (the curve is 1 before time(1)), se(i) its standard
// error, which includes the uncertainty of the coefficients:
//   se(i)^2 = VS(i) = S(i)^2 exp(2 LPZc) (VA(i) + QF(i)),
// with LPZc = beta'(z - xbar), G(i, k) = G(i-1, k) + ((z(k) - xbar(k)) -
// e(i, k)) dH(i) and QF(i) = G(i, .) V G(i, .)' (varianceUnderCovariates).
// For the exponential form these are the curve and standard error of R's
// survfit on a coxph fit with Breslow ties. A group without event times
// gives empty vectors.
struct AdjustedCurve {
  std::vector<double> time;
  std::vector<double> survival;
  std::vector<double> se;
};
AdjustedCurve adjustedCurve(const AdjustedStudy& study, int group, const double* z, CurveForm form);

// The pairs of steps and their statistic.
//
// Group 1's step i covers the times [tau1(i), tau1(i+1)), its last step
// the single point tau1(KE1); likewise group 2's step j. A candidate
// difference delta (group 1 minus group 2) pairs each event time tau2(j) of
// group 2 with the step i of group 1 that holds tau2(j) + delta, and each
// event time tau1(i) of group 1 with the step j of group 2 that holds
// tau1(i) - delta. Both are decided on the differences D(i, j) = tau1(i) -
// tau2(j), each rounded once: the first pairing covers [D(i, j), D(i+1, j))
// (the point D(KE1, j) for the last step), the second (D(i, j+1), D(i, j)]
// (the point D(i, KE2)). Together the pair (i, j) covers
//   (D(i, j+1), D(i+1, j))     for i < KE1, j < KE2 (both ends open),
//   (D(KE1, j+1), D(KE1, j)]   for i = KE1, j < KE2,
//   [D(i, KE2), D(i+1, KE2))   for i < KE1, j = KE2,
//   the point D(KE1, KE2)      for i = KE1, j = KE2:
// an end that would need the step after the last one degenerates to the
// point D(i, j) and is closed. Where event times are closer together than
// the rounding of their differences, one of the two parts can round to
// nothing (D(i, j) = D(i+1, j), or D(i, j+1) = D(i, j)); the range is then
// the other part, whose end at D(i, j) is closed, and a pair both of whose
// parts round to nothing covers nothing.
//
// The pair's statistic T(i, j) is W of pairStatistic (e1 = S1(i) - (1 - p),
// e2 = S2(j) - (1 - p), CV = S1(i) S2(j) exp(2 LPZc) G1(i, .) V G2(j, .),
// DD = VS1(i) VS2(j) - CV^2), raised to the larger of the steps' own
// statistics m1(i) = e1^2 / VS1(i) and m2(j) = e2^2 / VS2(j) where it falls
// below them. W is never below them when the pair's 2 by 2 covariance is
// positive definite (the Mahalanobis distance is at least each marginal
// one), which it is whenever V is; the bound written into T keeps that true
// also where rounding or a covariance that is not positive definite would
// break it, so that only the steps with m <= crit need be paired. A pair
// whose T is not finite (DD = 0, a curve at 0, a NaN) is left out.
// G1(i, .) V G2(j, .) is formed from the symmetric part of V so that
// exchanging the groups gives the same bits: every statistic, and so every
// limit, of the study with its groups exchanged is the mirror image.

// One confidence interval; `found` is false when no difference is accepted.
// A difference is accepted when a pair that covers it has T <= crit; lower
// and upper are the infimum and supremum of the accepted differences, the
// smallest lower end and the largest upper end of the ranges of the accepted
// pairs (an open end need not itself be accepted). The accepted set may
// have gaps.
//
// The ranges of the pairs are intervals of positive length, except the
// pair of the two last steps, each a single time, which covers the point
// D(KE1, KE2) only, and a pair of one group's last step whose other part
// rounds to nothing. When the accepted pairs are such points at one and
// the same difference (a group with one step near the level, as with one
// row per group) the accepted set is that single difference: it is no
// interval, and `found` is false with `singlePoint` set and lower = upper =
// that difference.
struct AdjustedInterval {
  bool found = false;
  double lower = 0.0;
  double upper = 0.0;
  bool singlePoint = false;

  // Whether the interval is found and holds `difference` in [lower, upper].
  bool holds(double difference) const {
    return found && lower <= difference && difference <= upper;
  }
};

// The answer to one query (covariates z, NEF values, level 0 < p < 1).
// A group's curve falls to the level when S(KE) <= 1 - p; its percentile
// time is then percentileTime's: the linear interpolation at 1 - p between
// the last event time at or above the level and the next, the first event
// time when the curve lies below the level from there on (it crosses the
// level at that time), the last event time when it ends exactly at the
// level. outcome is kRefusedGroup1 / kRefusedGroup2 when that group's curve
// does not fall to 1 - p within its event times and the other's does,
// kRefusedBoth when neither does (a group without event times never does); timeDefined1 /
// timeDefined2 say which of Q1, Q2 are given, so the other group's time is
// still reported on a refusal. kNoDifference when neither level accepts a
// difference, kAnswered otherwise (one interval may still be missing:
// ci95.found, ci90.found); kGridTooLarge never occurs. difference = Q1 - Q2
// when both times are given.
//
// inside95 / inside90 say whether the point difference lies in [lower, upper]
// of its interval. Q1 lies in group 1's step M1 at or just above the level (or
// its first step), Q2 in group 2's M2, so the difference lies in the range of
// the pair (M1, M2) (up to the rounding of the differences); it is inside
// whenever that pair is accepted. It can fall outside when an estimate
// interpolates across a flat stretch: a long gap between event times across
// which the curve drops from well above to well below the level, so that the
// steps on either side are farther from the level than the critical value
// allows (few rows at risk, or a curve that falls below the level at its first
// event time).
//
// Cost: both curves and variances, of order (KE1 + KE2) NEF^2, then the
// pairs of the steps with m <= max(crit95, crit90) only: C1, C2 such steps
// in the two groups, those near the level (about 1,250 of 490,000 per group
// at the median of a study of 10^6 rows; all steps only when a critical
// value is so large that every step passes). For each such step of group
// 1, the pairs that could still widen an interval are taken from either end
// of group 2's steps and the rest passed over, so the statistics formed are
// a fraction of the C1 C2 pairs (a quarter to a third in that study), each
// of order NEF^2. Storage of order (KE1 + KE2) NEF.
struct AdjustedAnswer {
  QueryOutcome outcome = QueryOutcome::kRefusedGroup1;
  bool timeDefined1 = false;
  bool timeDefined2 = false;
  double Q1 = 0.0;
  double Q2 = 0.0;
  double difference = 0.0;
  AdjustedInterval ci95;
  AdjustedInterval ci90;
  bool inside95 = false;
  bool inside90 = false;
};
AdjustedAnswer answerAdjusted(const AdjustedStudy& study,
                              const double* z,
                              double p,
                              CurveForm form,
                              double crit95,
                              double crit90);
// The same with each limit sought with its own critical value: the lower
// limit the smallest difference accepted with crit.lower95, the upper the
// largest accepted with crit.upper95 (likewise at 90%); with equal values
// on both sides, the answer of the two-value form, bit for bit.
AdjustedAnswer answerAdjusted(const AdjustedStudy& study,
                              const double* z,
                              double p,
                              CurveForm form,
                              const LimitCriticalValues& crit);

// The smallest statistic T over the pairs of steps that cover the candidate
// difference delta, or +infinity when no pair with a finite T covers it:
// the value the interval compares with a critical value (delta is accepted
// exactly when the value is at most crit). At most KE1 + KE2 pairs cover a
// delta: for each event time of either group, the pair it is paired into,
// found by one merge of the event times. Cost of order (KE1 + KE2) NEF^2:
// the curves, the merge, and NEF^2 for each covering pair.
double smallestStatisticAt(
    const AdjustedStudy& study, const double* z, double p, CurveForm form, double delta);

// The same as a step function of delta for drawing: on the open piece
// (start(i), start(i + 1)) the smallest statistic is value(i), at start(i)
// itself atStart(i) (which differs from both neighbours where a range ends
// openly or closes at a point); the last piece ends at `end`, where the
// value is atEnd. Left of start(1) and right of `end` no pair covers
// (+infinity); so where no pair with a finite T covers a piece. A
// breakpoint is kept only where the value changes. When a single point is
// covered, start is empty and `end` is that point; when nothing is,
// atEnd is +infinity.
//
// Pairs whose T exceeds `ceiling` are left out, so that the function is
// exact wherever its value is at most `ceiling` and +infinity elsewhere;
// only the steps with m <= ceiling are paired. With C1, C2 such steps, one
// sweep over the differences visits each of their pairs twice: time of
// order C1 C2 (NEF^2 + log(C1 + C2)) after the curves, storage of order
// C1 + C2 besides the result. With the default ceiling every step is
// paired; a drawing of a large study passes a ceiling (the larger critical
// value or a few times it: about 0.6 s at the critical value for 10^6
// rows).
struct StatisticSteps {
  std::vector<double> start;
  std::vector<double> value;
  std::vector<double> atStart;
  double end = 0.0;
  double atEnd = std::numeric_limits<double>::infinity();
};
StatisticSteps smallestStatistics(const AdjustedStudy& study,
                                  const double* z,
                                  double p,
                                  CurveForm form,
                                  double ceiling = std::numeric_limits<double>::infinity());

}  // namespace pctdiff
