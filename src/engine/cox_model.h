#pragma once

#include <memory>
#include <string>
#include <vector>

namespace pctdiff {

// The double-precision, reentrant fit of the Cox model stratified by group,
// used by `pctdiff analyse`, the simulation study and the R package. It
// prints nothing and touches no process-wide state (no error stack, no
// console): everything it has to say comes back in CoxFit, so that several
// studies may be fitted on several threads at once. The dialogue keeps its
// single-precision fit (PHGLM).

// A study as the fit reads it. Every array is caller-owned and read only.
//
// | argument | shape      | meaning                                                  |
// |----------|------------|----------------------------------------------------------|
// | N        |            | number of rows, N >= 0                                   |
// | NEF      |            | number of covariates, NEF >= 0                           |
// | time     | time(N)    | survival or censoring time, finite                       |
// | event    | event(N)   | 1 = event observed, 0 = censored                         |
// | stratum  | stratum(N) | stratum of the row, an integer (the group: 1 or 2); rows |
// |          |            | with equal values form one stratum                       |
// | X        | X(LDX,NEF) | covariates, column-major; covariate k of row i X(i, k)   |
// | LDX      |            | leading dimension of X, LDX >= max(N, 1)                 |
// | weight   | weight(N)  | case weight of the row, finite and > 0; null: every row  |
// |          |            | weighs 1                                                 |
// | cluster  | cluster(N) | the cluster (0-based, any integers >= 0) of the row, for |
// |          |            | the clustered robust variance; null: each row its own    |
//
// The rows may come in any order; every value is finite. The arrays may be
// null when N = 0, and X when NEF = 0. The fit reads `weight`; the
// cluster is read by the robust variance (robustCovariance,
// adjusted_study.h) and the bootstrap, not by the fit.
struct CoxData {
  int N = 0;
  int NEF = 0;
  const double* time = nullptr;
  const int* event = nullptr;
  const int* stratum = nullptr;
  const double* X = nullptr;
  int LDX = 1;
  const double* weight = nullptr;
  const int* cluster = nullptr;

  // True when the rows carry weights or clusters: the coefficients'
  // variance is then the robust one.
  bool robust() const { return weight != nullptr || cluster != nullptr; }
};

// How tied event times enter the partial likelihood: Breslow's common risk
// set (every event of a tie group divided by the whole risk set), or
// Efron's approximation (the k-th of d tied events, k = 0..d-1, divided by
// the risk set less k / d of the tied events' risk, each with the mean
// weight of the tied events), R's coxph default.
enum class CoxTies { kBreslow, kEfron };

// The iteration controls, with the meaning they have in the dialogue's fit:
// damped Newton-Raphson from 0, a trial step halved while the log partial
// likelihood falls by more than `eps` (relative), convergence when its
// relative change is at most `eps`; `ratio` the factor of the detection of
// tie groups whose risk scores dominate the rest of their stratum (-1, or
// any negative value, turns the detection off).
//
// | option        | valid values | meaning                                          |
// |---------------|--------------|--------------------------------------------------|
// | maxIterations | >= 0         | accepted Newton steps at most; 0 gives the       |
// |               |              | statistics at beta = 0                           |
// | eps           | >= 0         | relative change of the log-likelihood; 1e-12,    |
// |               |              | about 10^4 roundings of a double, stays above    |
// |               |              | the rounding of the log-likelihood of a million  |
// |               |              | rows (about 1e-15), and the final Newton step    |
// |               |              | taken after it brings the estimates to the       |
// |               |              | optimum                                          |
// | ratio         | >= 0, or < 0 | the detection's factor, or off                   |
//
// `ties` chooses the likelihood. With Efron's, or with case weights, the
// likelihood is evaluated by its general form (evaluateCoxLikelihood) and
// the detection of dominating tie groups is off, as in R's coxph: `ratio`
// is then not read.
struct CoxOptions {
  int maxIterations = 30;
  double eps = 1.0e-12;
  double ratio = 10000.0;
  CoxTies ties = CoxTies::kBreslow;
};

// What the fit has to say besides its numbers.
enum class CoxWarningKind {
  kConstantCovariate,   // does not vary within any stratum: left out, estimate 0, SE 0
  kCollinearCovariate,  // a linear combination of the others: left out, estimate 0, SE 0
  kNotFinite,           // the estimate or its SE is not a finite number (separation)
  kNotConverged,        // iteration limit reached; `iterations` says how many
  kStepHalvings,        // no step increased the likelihood; the last estimate is kept
  kAdditionalStrata,    // early events (tied or not) dominating the rest formed strata
};

// The rules behind the warnings, in the order in which the fit raises them:
//
// kConstantCovariate  the covariate takes one value among the rows of every
//                     stratum that are at risk at an event of that stratum
//                     (its information is zero whatever the coefficients);
//                     also, after kAdditionalStrata, a covariate whose
//                     variation within the strata then in force is
//                     negligible (see cox_dominant_groups.h).
// kCollinearCovariate at beta = 0, taking the covariates in order, what
//                     remains of the covariate's information after the
//                     earlier ones are projected out is at most
//                     kDependenceTolerance (cox_model.cpp) times its
//                     risk-weighted second moment: the later column of a
//                     dependent set is named, as R names it with NA.
// kAdditionalStrata   the detection formed strata (covariate 0); see
//                     rowStratum.
// kStepHalvings       all trial points of an iteration fell (covariate 0).
// kNotConverged       maxIterations accepted steps without convergence
//                     (covariate 0).
// kNotFinite          per covariate: beta or se is not finite
//                     (se is +infinity when the covariate's information
//                     vanished during the iterations, as it does along a
//                     monotone likelihood), or |beta| times the covariate's
//                     range within a risk set exceeds kLargestLogRiskRatio
//                     (cox_model.cpp; the risk scores of two rows of that
//                     risk set differ by more than the largest double, see
//                     rangeWithinRiskSets), or the coefficient
//                     runs away: the Newton step left at the final
//                     estimates, in units of the covariate's spread,
//                     exceeds kRunawayStep times 1 + |beta| in those
//                     units, and either the fit converged and the final
//                     Newton step taken after convergence did not shrink
//                     it below kRunawayShrink of itself, or the fit did
//                     not converge and the step promises a gain below
//                     kFlatGain. Whatever the covariate's unit, the same
//                     decisions are made. Its
//                     numbers are those of the last iterate; its Wald
//                     statistics mean nothing.
struct CoxWarning {
  CoxWarningKind kind = CoxWarningKind::kNotConverged;
  int covariate = 0;  // 1-based covariate the warning names, 0 for none
};

// The fit. beta, se, z and pValue have NEF entries; cov is NEF by NEF
// (leading dimension max(NEF, 1), both triangles); means the covariates'
// means over the N rows, the centre of the baseline. A covariate that is
// left out (estimable false) has estimate 0, SE 0, z and pValue NaN and
// zero rows and columns in cov. se = sqrt(cov(k,k)), z = beta / se and
// pValue = 2 (1 - Phi(|z|)). A covariate whose information vanished during
// the iterations (kNotFinite) keeps its estimate, with se and cov(k,k)
// +infinity, z, pValue and the rest of its row and column of cov NaN.
// loglik is the log partial likelihood at beta; `iterations` counts the
// accepted Newton steps, without the final step taken after convergence.
// rowStratum (N entries, the caller's row order) is the stratum each row
// was fitted in: its own stratum value, or for a row moved by the detection
// the label of the stratum formed, above every value in the data.
// `stopped` is set when there is nothing to fit (no row, one row, no event)
// or an argument is invalid; `stopReason` then says why in one line and
// the numbers are not defined (the vectors are empty). With case weights
// the means are the weighted means (R's fit$means) and cov the model-based
// (naive) covariance, the inverse of the weighted information; the robust
// one is robustCovariance's. `ties` is the options'.
struct CoxFit {
  int NEF = 0;
  CoxTies ties = CoxTies::kBreslow;
  bool stopped = false;
  std::string stopReason;
  bool converged = false;
  int iterations = 0;
  double loglik = 0.0;
  std::vector<double> beta;
  std::vector<double> se;
  std::vector<double> z;
  std::vector<double> pValue;
  std::vector<double> cov;
  std::vector<double> means;
  std::vector<bool> estimable;
  std::vector<CoxWarning> warnings;
  std::vector<int> rowStratum;
};

// The scales of covariate the fit takes: every value at most
// kLargestCovariateValue in magnitude and, for a covariate that varies, a
// range (largest minus smallest value) of at least kSmallestCovariateRange.
// Within them the sums of squares and cross products of the covariates, the
// information and the variances of the estimates stay far inside the range
// of a double (for any number of rows a study can hold), so that a
// covariate's unit decides nothing; beyond them the squares of the values,
// or the variances of their coefficient, would overflow or lose their digits
// to underflow.
inline constexpr double kLargestCovariateValue = 1.0e100;
inline constexpr double kSmallestCovariateRange = 1.0e-100;

// What puts covariate k (1-based) of `data` outside those scales, as the
// rest of a sentence naming it: "its values reach 3.034e+160 in magnitude;
// the fit takes covariates whose values ..." (or "its range (largest minus
// smallest value) is 5.611e-160; ..."), or an empty text. Every value of
// the column must be finite.
std::string covariateScaleProblem(const CoxData& data, int k);

// Fits the stratified model (Breslow's common risk set for tied times, or
// Efron's, as options.ties says) to `data` with `options`. Reads the data
// only; allocates its own work space. Checks, in this order, each stopping
// the fit with its reason: N, NEF >= 0; LDX >= max(N, 1); the arrays
// present; the options valid; then row by row the time finite, the event 0
// or 1, the weight finite and positive, the covariates finite; then covariate
// by covariate its scale (covariateScaleProblem, "covariate k: " before
// it); N >= 2; at least one event.
CoxFit fitCox(const CoxData& data, const CoxOptions& options);

// The work space of fitCox, kept by a caller that fits again and again (a
// bootstrap thread): the risk sets, the evaluations and their factors. Its
// contents are fitCox's own.
class CoxFitSpace {
 public:
  CoxFitSpace();
  ~CoxFitSpace();
  CoxFitSpace(CoxFitSpace&& other) noexcept;
  CoxFitSpace& operator=(CoxFitSpace&& other) noexcept;
  CoxFitSpace(const CoxFitSpace&) = delete;
  CoxFitSpace& operator=(const CoxFitSpace&) = delete;

  struct Arrays;
  Arrays& arrays() { return *arrays_; }

 private:
  std::unique_ptr<Arrays> arrays_;
};

// fitCox into FIT (every member replaced, the arrays' storage reused) with
// the work space SPACE: the same fit. Once FIT and SPACE have held a fit as
// large, a fit that leaves no covariate out, forms no strata and does not
// stop allocates nothing beyond the Newton iterations' trial point.
void fitCox(const CoxData& data, const CoxOptions& options, CoxFit& fit, CoxFitSpace& space);

// Replaces the covariance of `fit` (not stopped) by COV (NEF by NEF,
// leading dimension max(NEF, 1)), a robust one, and the standard errors, z
// and p-values with it; the rows and columns of the covariates left out
// stay zero. A variance that is not positive gives se 0, z and pValue NaN.
void useCovariance(CoxFit& fit, const std::vector<double>& COV);

}  // namespace pctdiff
