#pragma once

namespace pctdiff {

// Damped Newton-Raphson maximisation of a log-likelihood, the iteration rule
// of the double-precision fit, kept apart from the likelihood so that the
// rule can be tried on any function.

// What the iteration asks of the function. An evaluation fills a trial
// slot; acceptTrial makes it the current one (the point the iteration stands
// on), so that the current point's evaluation is never repeated.
class NewtonObjective {
 public:
  virtual ~NewtonObjective() = default;
  // Evaluates at BETA(P) into the trial slot and returns the log-likelihood
  // there (not finite when the point cannot be used).
  virtual double evaluateTrial(const double* BETA) = 0;
  // The trial slot becomes the current one.
  virtual void acceptTrial() = 0;
  // The Newton step (information inverse times score) at the current point.
  virtual const double* currentStep() const = 0;
};

// At most this many trial points per iteration: the full step and nine
// halvings of it (down to 1/512).
inline constexpr int kTrialPoints = 10;

struct NewtonControls {
  int maxIterations = 30;
  double eps = 1.0e-12;
};

struct NewtonOutcome {
  bool converged = false;
  bool halvingsFailed = false;  // no trial point of an iteration was acceptable
  int iterations = 0;           // accepted steps
  double loglik = 0.0;          // at the current point
};

// The relative change of the log-likelihood from `before` to `after`:
// (after - before) / |after|, or the plain difference when after is 0.
double relativeChange(double after, double before);

// Maximises from BETA(P), which the objective has already evaluated and
// accepted as its current point, with log-likelihood LOGLIK0. Each iteration tries the current
// Newton step d at step sizes 1, 1/2, ..., 1/512: a trial point whose log-likelihood is not finite
// or falls by more than EPS (relative change below -EPS) is rejected and the step halved; the first
// acceptable one becomes the current point. The fit has converged when the accepted change is at
// most EPS in magnitude. When all ten trial points of an iteration are rejected, the iteration
// stops at the last accepted point (halvingsFailed). After maxIterations accepted steps without
// convergence it stops there too. BETA holds the current point on return. maxIterations = 0 leaves
// the start as it is.
NewtonOutcome maximiseByNewton(NewtonObjective& objective,
                               int P,
                               double* BETA,
                               double LOGLIK0,
                               const NewtonControls& controls);

// The final Newton step after convergence: tries BETA + d once and accepts
// it unless its log-likelihood is not finite or falls by more than EPS
// (relative). A zero step is not evaluated. Returns true when BETA moved;
// `loglik` is the current point's log-likelihood on entry and on return.
bool takeFinalStep(NewtonObjective& objective, int P, double* BETA, double EPS, double& loglik);

}  // namespace pctdiff
