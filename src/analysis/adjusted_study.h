#pragma once

#include <vector>

#include "analysis/query.h"
#include "phfit/cox_model.h"

namespace pctdiff {

// The query engine of `pctdiff analyse`, the simulation study and the R
// package: double precision throughout, curves at centred covariates, and
// interval limits found exactly from the pairs of steps, symmetric in the
// two groups. It reads the study only and keeps no process-wide state, so
// several threads may query one study, or fit and query several, at once.
// The dialogue keeps its own engine (FittedStudy, answerQuery).

// The form of the adjusted survival curve under covariates z, with
// Lambda0 the Breslow cumulative baseline hazard at the covariate means
// xbar and h0(j) its increments:
//   kExponential  S(t) = exp(-Lambda0(t) exp(beta'(z - xbar)))   (the default)
//   kProduct      S(t) = prod over event times t_j <= t of (1 - h0(j))^exp(beta'(z - xbar))
enum class CurveForm { kExponential, kProduct };

// One group of the study, everything that depends on neither z nor p:
// the KE event times tau (ascending strictly), the event counts d, the risk
// sums s0 at the centre (sum of exp(beta'(x - xbar)) over the rows at risk),
// the risk-weighted means e of the centred covariates (KE by NEF, leading
// dimension max(KE, 1)), the baseline hazard increments h, their cumulative
// sum H and the baseline part VA of the variance; and for drawing, the
// censoring times (ascending, with repeats) and all times of the group
// (ascending), from which the numbers at risk are counted.
struct AdjustedGroup {
  int n = 0;
  int KE = 0;
  std::vector<double> tau;
  std::vector<double> d;
  std::vector<double> s0;
  std::vector<double> e;
  std::vector<double> h;
  std::vector<double> H;
  std::vector<double> VA;
  std::vector<double> censorTimes;
  std::vector<double> times;
};

// The fitted study: the fit's coefficients, covariance and means, and both
// groups' summaries. Built once, never changed.
class AdjustedStudy {
 public:
  int nef() const { return nef_; }
  const std::vector<double>& beta() const { return beta_; }
  // NEF by NEF, leading dimension max(NEF, 1).
  const std::vector<double>& cov() const { return cov_; }
  const std::vector<double>& means() const { return means_; }
  // Group 1 or 2.
  const AdjustedGroup& group(int which) const { return which == 1 ? group1_ : group2_; }
  // The number of the group's rows with time at least t.
  int atRisk(int which, double t) const;

 private:
  friend AdjustedStudy makeAdjustedStudy(const CoxData& data, const CoxFit& fit);

  int nef_ = 0;
  std::vector<double> beta_;
  std::vector<double> cov_;
  std::vector<double> means_;
  AdjustedGroup group1_;
  AdjustedGroup group2_;
};

// Builds the study from the data the fit was given (stratum 1 or 2 is the
// group) and the fit (not stopped).
AdjustedStudy makeAdjustedStudy(const CoxData& data, const CoxFit& fit);

// One group's curve under z at its event times: survival(i) is the estimate
// just after time(i) (the curve is 1 before time(1)), se(i) its standard
// error, which includes the uncertainty of the coefficients.
struct AdjustedCurve {
  std::vector<double> time;
  std::vector<double> survival;
  std::vector<double> se;
};
AdjustedCurve adjustedCurve(const AdjustedStudy& study, int group, const double* z, CurveForm form);

// One confidence interval; `found` is false when no difference is accepted.
struct AdjustedInterval {
  bool found = false;
  double lower = 0.0;
  double upper = 0.0;
};

// The answer to one query (covariates z, NEF values, level 0 < p < 1).
// outcome is kRefusedGroup1 / kRefusedGroup2 when that group's curve does
// not fall to 1 - p within its event times (Q of the other group is still
// given when its curve does: timeDefined1 / timeDefined2), kNoDifference
// when neither level accepts a difference, kAnswered otherwise (the 90%
// interval may still be missing: ci90.found). inside95 / inside90 say
// whether the point difference lies in its interval.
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

// The smallest test statistic W over the pairs of steps that cover the
// candidate difference delta, or +infinity when no pair with a finite W
// covers it: the value the interval compares with a critical value.
double smallestStatisticAt(
    const AdjustedStudy& study, const double* z, double p, CurveForm form, double delta);

// The same as a step function of delta for drawing: on [start(i),
// start(i + 1)) the smallest statistic is value(i) (+infinity where no
// pair covers); the last piece ends at `end`.
struct StatisticSteps {
  std::vector<double> start;
  std::vector<double> value;
  double end = 0.0;
};
StatisticSteps smallestStatistics(const AdjustedStudy& study,
                                  const double* z,
                                  double p,
                                  CurveForm form);

}  // namespace pctdiff
