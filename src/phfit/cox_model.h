#pragma once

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
// | stratum  | stratum(N) | stratum of the row, an integer >= 1 (the group: 1 or 2)  |
// | X        | X(LDX,NEF) | covariates, column-major; covariate k of row i X(i, k)   |
// | LDX      |            | leading dimension of X, LDX >= max(N, 1)                 |
//
// The rows may come in any order; every value is finite.
struct CoxData {
  int N = 0;
  int NEF = 0;
  const double* time = nullptr;
  const int* event = nullptr;
  const int* stratum = nullptr;
  const double* X = nullptr;
  int LDX = 1;
};

// The iteration controls, with the meaning they have in the dialogue's fit:
// damped Newton-Raphson from 0, a trial step halved while the log partial
// likelihood falls by more than `eps` (relative), convergence when its
// relative change is at most `eps`; `ratio` the factor of the detection of
// tie groups whose risk scores dominate the rest of their stratum (-1 turns
// the detection off).
struct CoxOptions {
  int maxIterations = 30;
  double eps = 1.0e-12;
  double ratio = 10000.0;
};

// What the fit has to say besides its numbers.
enum class CoxWarningKind {
  kConstantCovariate,   // does not vary within any stratum: left out, estimate 0, SE 0
  kCollinearCovariate,  // a linear combination of the others: left out, estimate 0, SE 0
  kNotFinite,           // the estimate or its SE is not a finite number (separation)
  kNotConverged,        // iteration limit reached; `iterations` says how many
  kStepHalvings,        // no step increased the likelihood; the last estimate is kept
  kAdditionalStrata,    // tie groups dominating their stratum formed strata of their own
};

struct CoxWarning {
  CoxWarningKind kind = CoxWarningKind::kNotConverged;
  int covariate = 0;  // 1-based covariate the warning names, 0 for none
};

// The fit. beta, se, z and pValue have NEF entries; cov is NEF by NEF
// (leading dimension max(NEF, 1), both triangles); means the covariates'
// means over the N rows, the centre of the baseline. A covariate that is
// left out (estimable false) has estimate 0 and zero rows and columns in
// cov. `stopped` is set when there is nothing to fit (no row, no event);
// `stopReason` then says why and the numbers are not defined.
struct CoxFit {
  int NEF = 0;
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
};

// Fits the stratified model (Breslow's common risk set for tied times) to
// `data` with `options`. Reads the data only; allocates its own work space.
CoxFit fitCox(const CoxData& data, const CoxOptions& options);

}  // namespace pctdiff
