// Damped Newton-Raphson iterations with step halving.
#include "engine/newton_iterations.h"

#include <cmath>
#include <vector>

#include "numeric/small_buffer.h"

namespace pctdiff {

double relativeChange(double after, double before) {
  const double change = after - before;
  // An after of exactly 0 would divide by zero, so the absolute change stands in for the relative
  // one.
  if (after == 0.0) return change;
  return change / std::fabs(after);
}

NewtonOutcome maximiseByNewton(NewtonObjective& objective,
                               int P,
                               double* BETA,
                               double LOGLIK0,
                               const NewtonControls& controls) {
  NewtonOutcome outcome;
  outcome.loglik = LOGLIK0;
  SmallBuffer<double, kInlineCovariates> trial(static_cast<std::size_t>(P));
  for (int iteration = 1; iteration <= controls.maxIterations; ++iteration) {
    // Fetched afresh each iteration because acceptTrial moves the point the step belongs to.
    const double* step = objective.currentStep();
    double size = 1.0;
    bool accepted = false;
    double change = 0.0;
    for (int attempt = 1; attempt <= kTrialPoints; ++attempt, size *= 0.5) {
      // Each trial starts from the unchanged BETA, so a rejected point leaves nothing to undo.
      for (int j = 0; j < P; ++j) trial[j] = BETA[j] + size * step[j];
      const double loglik = objective.evaluateTrial(trial.data());
      if (!std::isfinite(loglik)) continue;
      change = relativeChange(loglik, outcome.loglik);
      // With eps 1e-12, going from -100 to -101 gives -1/101, about -0.0099, so the step is
      // halved; -100 to -99 gives about +0.0101 and is accepted.
      if (change < -controls.eps) continue;
      objective.acceptTrial();
      outcome.loglik = loglik;
      accepted = true;
      break;
    }
    if (!accepted) {
      outcome.halvingsFailed = true;
      return outcome;
    }
    for (int j = 0; j < P; ++j) BETA[j] = trial[j];
    outcome.iterations = iteration;
    // Tested after BETA is updated, so a converged result includes the last step, even one that
    // lowered the log-likelihood within eps.
    if (std::fabs(change) <= controls.eps) {
      outcome.converged = true;
      return outcome;
    }
  }
  return outcome;
}

bool takeFinalStep(NewtonObjective& objective, int P, double* BETA, double EPS, double& loglik) {
  const double* step = objective.currentStep();
  bool zero = true;
  // Stays true for P = 0 as well, so a model without covariates returns before any evaluation.
  for (int j = 0; j < P; ++j) zero = zero && step[j] == 0.0;
  if (zero) return false;
  SmallBuffer<double, kInlineCovariates> trial(static_cast<std::size_t>(P));
  for (int j = 0; j < P; ++j) trial[j] = BETA[j] + step[j];
  const double value = objective.evaluateTrial(trial.data());
  // There is no halving here: a rejected point leaves BETA, loglik and the objective's current
  // slot as they were.
  if (!std::isfinite(value) || relativeChange(value, loglik) < -EPS) return false;
  objective.acceptTrial();
  loglik = value;
  for (int j = 0; j < P; ++j) BETA[j] = trial[j];
  return true;
}

}  // namespace pctdiff
