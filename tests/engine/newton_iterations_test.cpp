/*
 * Tests the Newton iteration on one-coefficient functions whose answers can be worked out by hand.
 * Each objective is built from two lambdas, the log-likelihood and the proposed step. A test first
 * calls start(), which makes the starting point the accepted one and returns its log-likelihood.
 * It then hands both to maximiseByNewton or takeFinalStep, which move beta through evaluateTrial
 * and acceptTrial. The evaluation count and the last accepted beta show which trial points were
 * tried and which were kept.
 */
#include "engine/newton_iterations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace pctdiff {
namespace {

// A one-coefficient objective given by its log-likelihood and the step it
// proposes at a point; counts the evaluations.
class Objective : public NewtonObjective {
 public:
  Objective(std::function<double(double)> loglik, std::function<double(double)> step)
      : loglik_(std::move(loglik)), step_(std::move(step)) {}

  // Evaluates the start and accepts it.
  double start(double beta) {
    // The address is that of the by-value parameter, so the caller's beta is untouched.
    const double value = evaluateTrial(&beta);
    acceptTrial();
    // Reset after the evaluation above, so the counts in the tests cover only the trial points
    // that follow the start.
    evaluations = 0;
    return value;
  }
  double evaluateTrial(const double* BETA) override {
    ++evaluations;
    trialBeta_ = BETA[0];
    // The step is held back as the trial's own until acceptTrial. A rejected point therefore
    // leaves currentStep() at the step from the last accepted point, the one to be halved.
    trialStep_ = step_(BETA[0]);
    return loglik_(BETA[0]);
  }
  void acceptTrial() override {
    currentBeta = trialBeta_;
    currentStep_ = trialStep_;
  }
  const double* currentStep() const override { return &currentStep_; }

  int evaluations = 0;
  double currentBeta = 0.0;

 private:
  std::function<double(double)> loglik_;
  std::function<double(double)> step_;
  double trialBeta_ = 0.0;
  double trialStep_ = 0.0;
  double currentStep_ = 0.0;
};

// L = -10 - (b - 3)^2 with its exact Newton step 3 - b.
Objective quadratic() {
  return Objective([](double b) { return -10.0 - (b - 3.0) * (b - 3.0); },
                   [](double b) { return 3.0 - b; });
}

TEST(NewtonIterations, ExactStepsConvergeWhenTheChangeVanishes) {
  Objective objective = quadratic();
  double beta = 0.0;
  const NewtonOutcome outcome =
      maximiseByNewton(objective, 1, &beta, objective.start(beta), NewtonControls{});
  EXPECT_TRUE(outcome.converged);
  EXPECT_FALSE(outcome.halvingsFailed);
  // Step 1 reaches the optimum, step 2 (zero) changes nothing.
  EXPECT_EQ(outcome.iterations, 2);
  EXPECT_EQ(objective.evaluations, 2);
  EXPECT_EQ(beta, 3.0);
  EXPECT_EQ(outcome.loglik, -10.0);
  double loglik = outcome.loglik;
  // At beta = 3 the accepted step is 3 - 3 = 0, so there is nothing to take: the call returns
  // false and the count below stays at 2.
  EXPECT_FALSE(takeFinalStep(objective, 1, &beta, 1.0e-12, loglik));
  EXPECT_EQ(objective.evaluations, 2);
}

TEST(NewtonIterations, HalvesAStepThatOvershoots) {
  // A step five times too long: 1 and 1/2 overshoot so far that the
  // likelihood falls, 1/4 reaches 3.75.
  Objective objective([](double b) { return -10.0 - (b - 3.0) * (b - 3.0); },
                      [](double b) { return 5.0 * (3.0 - b); });
  double beta = 0.0;
  NewtonControls controls;
  // One iteration only, so that beta is still the first accepted point when it is checked. From 0
  // the step is 15: the trials 15, 7.5 and 3.75 give -154, -30.25 and -10.5625 against -19 at the
  // start, and only the third is a gain.
  controls.maxIterations = 1;
  const NewtonOutcome outcome =
      maximiseByNewton(objective, 1, &beta, objective.start(beta), controls);
  EXPECT_EQ(objective.evaluations, 3);
  EXPECT_EQ(beta, 3.75);
  EXPECT_EQ(outcome.iterations, 1);
  EXPECT_FALSE(outcome.converged);
}

TEST(NewtonIterations, StopsAfterTenRejectedTrialPoints) {
  // The proposed step always leads downhill.
  Objective objective([](double b) { return -1.0 - b * b; }, [](double b) { return 1.0 + b; });
  double beta = 0.0;
  const NewtonOutcome outcome =
      maximiseByNewton(objective, 1, &beta, objective.start(beta), NewtonControls{});
  EXPECT_TRUE(outcome.halvingsFailed);
  EXPECT_FALSE(outcome.converged);
  EXPECT_EQ(objective.evaluations, kTrialPoints);
  // An iteration whose trial points are all rejected is not counted, and beta, the accepted point
  // and the log-likelihood stay as they were at the start.
  EXPECT_EQ(outcome.iterations, 0);
  EXPECT_EQ(beta, 0.0);
  EXPECT_EQ(objective.currentBeta, 0.0);
  EXPECT_EQ(outcome.loglik, -1.0);
}

TEST(NewtonIterations, RejectsPointsThatCannotBeUsed) {
  // Steps of 1 and 1/2 reach points where the likelihood is not finite.
  for (const double unusable : {-std::numeric_limits<double>::infinity(), std::nan("")}) {
    // NaN needs its own case because every ordered comparison with it is false, so a plain check
    // for a fall would not reject it. The third trial, 0.25, lies below 0.3 and gives -9.75, a
    // gain over -10.
    Objective objective([unusable](double b) { return b > 0.3 ? unusable : -10.0 + b; },
                        [](double) { return 1.0; });
    double beta = 0.0;
    NewtonControls controls;
    controls.maxIterations = 1;
    maximiseByNewton(objective, 1, &beta, objective.start(beta), controls);
    EXPECT_EQ(objective.evaluations, 3);
    EXPECT_EQ(beta, 0.25);
  }
}

TEST(NewtonIterations, AcceptsAFallOfAtMostEps) {
  // Every step lowers the likelihood by half of eps (relative): accepted,
  // and small enough to count as converged.
  const double eps = 1.0e-12;
  // From 0 to 1 the value goes from -1 to -1 - 5e-13, a relative fall of about 5e-13 against an
  // eps of 1e-12. The full step is kept, hence beta = 1 after one iteration.
  Objective objective([eps](double b) { return -1.0 - 0.5 * eps * b; }, [](double) { return 1.0; });
  double beta = 0.0;
  NewtonControls controls;
  controls.eps = eps;
  const NewtonOutcome outcome =
      maximiseByNewton(objective, 1, &beta, objective.start(beta), controls);
  EXPECT_TRUE(outcome.converged);
  EXPECT_EQ(outcome.iterations, 1);
  EXPECT_EQ(beta, 1.0);
}

TEST(NewtonIterations, StopsAtTheIterationLimit) {
  // Each step gains 1: never converges.
  Objective objective([](double b) { return -100.0 + b; }, [](double) { return 1.0; });
  double beta = 0.0;
  NewtonControls controls;
  controls.maxIterations = 3;
  const NewtonOutcome outcome =
      maximiseByNewton(objective, 1, &beta, objective.start(beta), controls);
  EXPECT_FALSE(outcome.converged);
  EXPECT_FALSE(outcome.halvingsFailed);
  EXPECT_EQ(outcome.iterations, 3);
  EXPECT_EQ(beta, 3.0);
  // With a limit of 0 nothing is tried: the outcome carries the log-likelihood passed in, -100 at
  // beta = 0. start() has cleared the count of the earlier run, so 0 evaluations refers to this
  // run alone.
  controls.maxIterations = 0;
  beta = 0.0;
  const NewtonOutcome none = maximiseByNewton(objective, 1, &beta, objective.start(beta), controls);
  EXPECT_EQ(none.iterations, 0);
  EXPECT_EQ(objective.evaluations, 0);
  EXPECT_EQ(none.loglik, -100.0);
}

TEST(NewtonIterations, RelativeChange) {
  struct Case {
    double after, before, expected;
  };
  // The change is signed and divided by the magnitude of the value after the step, so swapping -99
  // and -100 changes the divisor as well as the sign. With 0 after the step there is nothing to
  // divide by, and the plain difference is expected.
  const Case cases[] = {
      {-99.0, -100.0, 1.0 / 99.0},
      {-100.0, -99.0, -1.0 / 100.0},
      {0.0, -1.0e-30, 1.0e-30},
      {-5.0, -5.0, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(relativeChange(c.after, c.before), c.expected) << c.after << " " << c.before;
  }
}

TEST(NewtonIterations, FinalStepIsTakenUnlessTheLikelihoodFalls) {
  Objective objective = quadratic();
  double beta = 2.0;
  // start() must come before takeFinalStep, since the step it takes is the one stored on
  // acceptance: here 3 - 2 = 1, which lifts the log-likelihood from -11 to -10.
  double loglik = objective.start(beta);
  EXPECT_TRUE(takeFinalStep(objective, 1, &beta, 1.0e-12, loglik));
  EXPECT_EQ(beta, 3.0);
  EXPECT_EQ(loglik, -10.0);
  EXPECT_EQ(objective.currentBeta, 3.0);

  Objective downhill([](double b) { return -1.0 - b * b; }, [](double) { return 1.0; });
  beta = 0.0;
  loglik = downhill.start(beta);
  // The step to 1 would lower the value from -1 to -2, so it is refused, and beta, loglik and the
  // accepted point all keep their values.
  EXPECT_FALSE(takeFinalStep(downhill, 1, &beta, 1.0e-12, loglik));
  EXPECT_EQ(beta, 0.0);
  EXPECT_EQ(loglik, -1.0);
  EXPECT_EQ(downhill.currentBeta, 0.0);
}

}  // namespace
}  // namespace pctdiff
