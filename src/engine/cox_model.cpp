// The double-precision, reentrant stratified Cox fit: argument checks,
// screening of the covariates, the iterations, the strata formed by the
// detection of dominating tie groups and the coefficient statistics.
#include "engine/cox_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cox_dominant_groups.h"
#include "engine/cox_likelihood.h"
#include "engine/cox_risk_sets.h"
#include "engine/newton_iterations.h"
#include "engine/semidefinite_cholesky.h"
#include "numeric/column_major.h"

namespace pctdiff {

namespace {

// A column of the information is dependent on the columns before it when
// what remains of its diagonal is at most this fraction of its risk-weighted
// second moment, the quantity from which the diagonal is obtained by
// cancellation. The rounding of that cancellation is about the number of
// terms times 2^-53 of the second moment; 1e-10 stays clear of it for
// millions of rows and flags only covariates whose own variation is below
// ten significant digits of their size (a variance inflation above 1e10).
constexpr double kDependenceTolerance = 1.0e-10;
// The largest log risk ratio a double holds, log(DBL_MAX) = 709.78: a
// coefficient whose part of the linear predictor spans more than this
// within one risk set (|beta| times the covariate's range there) makes the
// risk score of one row more than the largest double times another's, so
// that the likelihood no longer sees the other row: a coefficient gone to
// infinity in all but name. The rows of different strata, and those never
// at risk at an event, are not compared.
const double kLargestLogRiskRatio = std::log(std::numeric_limits<double>::max());
// A coefficient runs away when its remaining Newton step, in units of its
// covariate's spread, exceeds this fraction of 1 + |beta| in those units
// and the likelihood is flat along it (see runsAway). At a finite optimum
// the step left after the final Newton step is a rounding error; a
// coefficient heading to infinity moves by about one unit of spread per
// step whatever its size.
constexpr double kRunawayStep = 1.0e-4;
// After convergence, a step that the final Newton step did not shrink below
// this fraction of itself belongs to a coefficient heading to infinity
// (Newton's steps shrink quadratically near a finite optimum, and stay the
// same size along a likelihood that keeps rising to an asymptote).
constexpr double kRunawayShrink = 0.5;
// When the likelihood has not converged, the step is only taken for a
// runaway when it promises less than this gain of the log-likelihood: a
// flat likelihood, not one still far from its optimum.
constexpr double kFlatGain = 1.0e-6;
// After convergence the final Newton step is evaluated unless it is below
// this many standard errors in every coefficient (and no coefficient's
// step is of the runaway size): the estimates are then within a hundredth
// of that of the optimum already, the iterations converging quadratically,
// and evaluating there would change nothing that is reported.
constexpr double kNegligibleStep = 1.0e-6;

// The current and the trial evaluation of the objective: the likelihood,
// the factor of the information, its dependent columns and the Newton step.
struct Evaluation {
  CoxEvaluation likelihood;
  std::vector<double> factor;
  std::unique_ptr<bool[]> dependent;
  int dependentSize = 0;  // the entries `dependent` holds
  std::vector<double> step;
  int strataVersion = 0;
};

// The arrays of the objective, kept from one fit to the next by a caller's
// work space.
struct ObjectiveArrays {
  std::vector<double> eta;
  std::vector<double> splitWork;
  CoxLikelihoodWork work;
  std::array<Evaluation, 2> slots;
};

// The partial likelihood as the Newton iterations see it; the strata the
// detection forms during any evaluation stay for the rest of the fit.
class CoxObjective : public NewtonObjective {
 public:
  CoxObjective(CoxRiskSets& sets, double ratio, ObjectiveArrays& arrays)
      : sets_(sets),
        ratio_(ratio),
        eta_(arrays.eta),
        splitWork_(arrays.splitWork),
        work_(arrays.work),
        slots_(arrays.slots) {
    resize();
  }

  double evaluateTrial(const double* BETA) override {
    Evaluation& trial = slots_[1 - current_];
    computeLinearPredictors(sets_, BETA, eta_.data());
    if (ratio_ >= 0.0) {
      const int formed = splitDominantGroups(sets_, eta_, ratio_, splitWork_);
      if (formed > 0) {
        strataFormed_ += formed;
        ++strataVersion_;
      }
    }
    evaluateCoxLikelihood(sets_, eta_.data(), trial.likelihood, work_);
    trial.strataVersion = strataVersion_;
    if (!std::isfinite(trial.likelihood.loglik)) {
      // An unusable point: no step from it, and no coefficient estimable.
      trial.likelihood.loglik = -std::numeric_limits<double>::infinity();
      std::fill(trial.step.begin(), trial.step.end(), 0.0);
      std::fill(trial.factor.begin(), trial.factor.end(), 0.0);
      std::fill(trial.dependent.get(), trial.dependent.get() + sets_.P, true);
      return trial.likelihood.loglik;
    }
    factorAndSolve(trial);
    return trial.likelihood.loglik;
  }

  void acceptTrial() override { current_ = 1 - current_; }
  const double* currentStep() const override { return slots_[current_].step.data(); }

  const Evaluation& current() const { return slots_[current_]; }
  int strataFormed() const { return strataFormed_; }
  // True when strata were formed after the current point was evaluated.
  bool currentIsStale() const { return slots_[current_].strataVersion != strataVersion_; }

  // Keeps the columns `kept` of the current evaluation, after the same
  // columns were kept in the risk sets: the likelihood at the same point
  // restricted to them, refactored.
  void keepCurrent(const std::vector<int>& kept) {
    Evaluation& now = slots_[current_];
    const int P = static_cast<int>(kept.size());
    const int before = static_cast<int>(now.likelihood.score.size());
    CoxEvaluation restricted;
    restricted.loglik = now.likelihood.loglik;
    restricted.score.resize(P);
    restricted.secondMoment.resize(P);
    restricted.information.resize(static_cast<std::size_t>(P) * P + (P == 0 ? 1 : 0));
    for (int k = 0; k < P; ++k) {
      restricted.score[k] = now.likelihood.score[kept[k]];
      restricted.secondMoment[k] = now.likelihood.secondMoment[kept[k]];
      for (int j = 0; j < P; ++j) {
        restricted.information[static_cast<std::size_t>(k) * P + j] =
            now.likelihood.information[static_cast<std::size_t>(kept[k]) * before + kept[j]];
      }
    }
    const int version = now.strataVersion;
    resize();
    Evaluation& fresh = slots_[current_];
    fresh.likelihood = std::move(restricted);
    fresh.strataVersion = version;
    factorAndSolve(fresh);
  }

  // Sizes the work space and both evaluations for the risk sets' columns.
  void resize() {
    const int P = sets_.P;
    eta_.assign(sets_.N, 0.0);
    for (Evaluation& slot : slots_) {
      prepareEvaluation(sets_, slot.likelihood, work_);
      slot.factor.assign(static_cast<std::size_t>(P) * P + 1, 0.0);
      if (slot.dependentSize < P + 1) {
        slot.dependent = std::make_unique<bool[]>(P + 1);
        slot.dependentSize = P + 1;
      } else {
        std::fill(slot.dependent.get(), slot.dependent.get() + slot.dependentSize, false);
      }
      slot.step.assign(P, 0.0);
    }
  }

 private:
  void factorAndSolve(Evaluation& slot) const {
    const int P = sets_.P;
    factorSemidefinite(P,
                       slot.likelihood.information.data(),
                       P > 0 ? P : 1,
                       slot.likelihood.secondMoment.data(),
                       kDependenceTolerance,
                       slot.factor.data(),
                       slot.dependent.get());
    slot.step = slot.likelihood.score;
    solveSemidefinite(P, slot.factor.data(), P > 0 ? P : 1, slot.dependent.get(), slot.step.data());
  }

  CoxRiskSets& sets_;
  double ratio_;
  std::vector<double>& eta_;
  std::vector<double>& splitWork_;
  CoxLikelihoodWork& work_;
  std::array<Evaluation, 2>& slots_;
  int current_ = 0;
  int strataFormed_ = 0;
  int strataVersion_ = 0;
};

CoxFit stoppedFit(int NEF, std::string reason) {
  CoxFit fit;
  fit.NEF = NEF;
  fit.stopped = true;
  fit.stopReason = std::move(reason);
  return fit;
}

std::string number(double value, int digits = 17) {
  std::ostringstream text;
  text.precision(digits);
  text << value;
  return text.str();
}

// The checks of fitCox, in the order its contract states; the reason for
// stopping, or an empty text.
std::string invalidArgument(const CoxData& data, const CoxOptions& options) {
  if (data.N < 0) return "N = " + std::to_string(data.N) + " is negative";
  if (data.NEF < 0) return "NEF = " + std::to_string(data.NEF) + " is negative";
  if (data.LDX < std::max(data.N, 1)) {
    return "LDX = " + std::to_string(data.LDX) +
           " is less than max(N, 1) = " + std::to_string(std::max(data.N, 1));
  }
  if (data.N > 0) {
    if (data.time == nullptr) return "the time array is missing";
    if (data.event == nullptr) return "the event array is missing";
    if (data.stratum == nullptr) return "the stratum array is missing";
    if (data.NEF > 0 && data.X == nullptr) return "the covariate array X is missing";
  }
  if (options.maxIterations < 0) {
    return "maxIterations = " + std::to_string(options.maxIterations) + " is negative";
  }
  if (!(options.eps >= 0.0)) return "eps = " + number(options.eps) + " is not a number >= 0";
  if (std::isnan(options.ratio)) return "ratio is not a number";
  const ColMajor<const double> x(data.X, data.LDX);
  for (int i = 1; i <= data.N; ++i) {
    const auto row = [i] { return "row " + std::to_string(i) + ": "; };
    if (!std::isfinite(data.time[i - 1])) {
      return row() + "time " + number(data.time[i - 1]) + " is not a finite number";
    }
    if (data.event[i - 1] != 0 && data.event[i - 1] != 1) {
      return row() + "event " + std::to_string(data.event[i - 1]) + " is neither 0 nor 1";
    }
    if (data.weight != nullptr &&
        !(std::isfinite(data.weight[i - 1]) && data.weight[i - 1] > 0.0)) {
      return row() + "weight " + number(data.weight[i - 1]) + " is not a finite number > 0";
    }
    for (int k = 1; k <= data.NEF; ++k) {
      if (!std::isfinite(x(i, k))) {
        return row() + "covariate " + std::to_string(k) + " = " + number(x(i, k)) +
               " is not a finite number";
      }
    }
  }
  for (int k = 1; k <= data.NEF; ++k) {
    const std::string problem = covariateScaleProblem(data, k);
    if (!problem.empty()) return "covariate " + std::to_string(k) + ": " + problem;
  }
  if (data.N == 0) return "no rows";
  if (data.N == 1) return "only one row";
  bool anyEvent = false;
  for (int i = 0; i < data.N && !anyEvent; ++i) anyEvent = data.event[i] == 1;
  if (!anyEvent) return "no events";
  return {};
}

void warn(CoxFit& fit, CoxWarningKind kind, int covariate) {
  fit.warnings.push_back(CoxWarning{kind, covariate});
}

// Keeps the stored columns whose flag is false, in the risk sets, in beta
// and in the objective's current evaluation; LEFTOUT receives the caller's
// covariates (0-based) of the others, KEPT is work space.
void leaveOut(CoxRiskSets& sets,
              CoxObjective& objective,
              std::vector<double>& beta,
              const bool* out,
              std::vector<int>& kept,
              std::vector<int>& leftOut) {
  kept.clear();
  leftOut.clear();
  for (int j = 0; j < sets.P; ++j) {
    if (out[j]) {
      leftOut.push_back(sets.covariate[j]);
    } else {
      kept.push_back(j);
    }
  }
  if (leftOut.empty()) return;
  std::vector<double> keptBeta(kept.size());
  for (std::size_t k = 0; k < kept.size(); ++k) keptBeta[k] = beta[kept[k]];
  beta = std::move(keptBeta);
  keepColumns(sets, kept);
  objective.keepCurrent(kept);
}

// True when the step of stored column j is of the size of a runaway's.
bool runawaySized(const CoxRiskSets& sets, const double* beta, const double* step, int j) {
  const double spread = sets.spread[j];
  return std::fabs(step[j]) * spread > kRunawayStep * (1.0 + std::fabs(beta[j]) * spread);
}

// True when the Newton step of `now` is below kNegligibleStep standard
// errors in every coefficient and of no runaway's size. INVERSE and WORK
// are work space.
bool negligibleStep(const CoxRiskSets& sets,
                    const double* beta,
                    const Evaluation& now,
                    std::vector<double>& inverse,
                    std::vector<double>& work) {
  const int P = sets.P;
  inverse.resize(static_cast<std::size_t>(P) * P);
  work.resize(static_cast<std::size_t>(P) * P);
  invertSemidefinite(P, now.factor.data(), P, now.dependent.get(), inverse.data(), P, work.data());
  for (int j = 0; j < P; ++j) {
    const double variance = inverse[static_cast<std::size_t>(j) * P + j];
    if (now.step[j] * now.step[j] > kNegligibleStep * kNegligibleStep * variance) return false;
    if (runawaySized(sets, beta, now.step.data(), j)) return false;
  }
  return true;
}

// How the iterations ended, for the runaway rule.
struct Ending {
  bool converged = false;
  // The final Newton step taken after convergence (empty when none was).
  std::vector<double>& finalStep;
};

// True when stored column j runs away: its remaining step is of a
// runaway's size, and either the final Newton step after convergence left
// it above kRunawayShrink of that step's own component, or the fit did not
// converge and the remaining step promises less than kFlatGain.
bool runsAway(const CoxRiskSets& sets,
              const double* beta,
              const Evaluation& final,
              const Ending& ending,
              int j) {
  if (!runawaySized(sets, beta, final.step.data(), j)) return false;
  if (ending.converged) {
    return !ending.finalStep.empty() &&
           std::fabs(final.step[j]) > kRunawayShrink * std::fabs(ending.finalStep[j]);
  }
  double gain = 0.0;
  for (int i = 0; i < sets.P; ++i) gain += 0.5 * final.likelihood.score[i] * final.step[i];
  return gain < kFlatGain;
}

// The coefficient table and covariance from the final evaluation, and the
// kNotFinite warnings. INVERSE and WORK are work space.
void fillStatistics(const CoxRiskSets& sets,
                    const Evaluation& final,
                    const std::vector<double>& beta,
                    const Ending& ending,
                    CoxFit& fit,
                    std::vector<double>& inverse,
                    std::vector<double>& work) {
  const int P = sets.P;
  const int LD = std::max(P, 1);
  inverse.resize(static_cast<std::size_t>(LD) * LD);
  work.resize(static_cast<std::size_t>(LD) * LD);
  invertSemidefinite(
      P, final.factor.data(), LD, final.dependent.get(), inverse.data(), LD, work.data());
  const ColMajor<const double> c(inverse.data(), LD);
  const ColMajor<double> cov(fit.cov.data(), std::max(fit.NEF, 1));
  const Vec1<const bool> dependent(final.dependent.get());
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

  for (int j = 1; j <= P; ++j) {
    const int k = sets.covariate[j - 1] + 1;
    const double b = beta[j - 1];
    fit.beta[k - 1] = b;
    fit.estimable[k - 1] = true;
    for (int i = 1; i <= P; ++i) {
      const int l = sets.covariate[i - 1] + 1;
      cov(l, k) = dependent(i) || dependent(j) ? kNaN : c(i, j);
    }
    if (dependent(j)) {
      // The information of the coefficient vanished during the iterations.
      cov(k, k) = kInf;
      fit.se[k - 1] = kInf;
      fit.z[k - 1] = kNaN;
      fit.pValue[k - 1] = kNaN;
    } else {
      const double se = std::sqrt(c(j, j));
      fit.se[k - 1] = se;
      fit.z[k - 1] = b / se;
      // 2 (1 - Phi(|z|)) without the cancellation of 1 - Phi in the tail.
      fit.pValue[k - 1] = std::erfc(std::fabs(b / se) / std::numbers::sqrt2);
    }
    const bool beyondRiskRatios =
        std::fabs(b) * rangeWithinRiskSets(sets, j - 1) > kLargestLogRiskRatio;
    if (runsAway(sets, beta.data(), final, ending, j - 1) || !std::isfinite(b) ||
        !std::isfinite(fit.se[k - 1]) || beyondRiskRatios) {
      warn(fit, CoxWarningKind::kNotFinite, k);
    }
  }
}

}  // namespace

std::string covariateScaleProblem(const CoxData& data, int k) {
  if (data.N <= 0) return {};
  const ColMajor<const double> x(data.X, data.LDX);
  const auto [low, high] = std::minmax_element(&x(1, k), &x(1, k) + data.N);
  // Four digits tell the scale; the limits are round numbers.
  constexpr int kShown = 4;
  const auto limits = [] {
    return "; the fit takes covariates whose values are at most " +
           number(kLargestCovariateValue, kShown) + " in magnitude and whose range is at least " +
           number(kSmallestCovariateRange, kShown);
  };
  const double largest = std::max(std::fabs(*low), std::fabs(*high));
  if (largest > kLargestCovariateValue) {
    return "its values reach " + number(largest, kShown) + " in magnitude" + limits();
  }
  const double range = *high - *low;
  if (range > 0.0 && range < kSmallestCovariateRange) {
    return "its range (largest minus smallest value) is " + number(range, kShown) + limits();
  }
  return {};
}

struct CoxFitSpace::Arrays {
  CoxRiskSets sets;
  RiskSetsWork setsWork;
  ObjectiveArrays objective;
  std::vector<double> beta;
  std::vector<int> varying;
  std::vector<int> kept;
  std::vector<int> leftOut;
  std::vector<double> inverse;
  std::vector<double> inverseWork;
  std::vector<double> finalStep;
};

CoxFitSpace::CoxFitSpace() : arrays_(std::make_unique<Arrays>()) {}
CoxFitSpace::~CoxFitSpace() = default;
CoxFitSpace::CoxFitSpace(CoxFitSpace&& other) noexcept = default;
CoxFitSpace& CoxFitSpace::operator=(CoxFitSpace&& other) noexcept = default;

CoxFit fitCox(const CoxData& data, const CoxOptions& options) {
  CoxFit fit;
  CoxFitSpace space;
  fitCox(data, options, fit, space);
  return fit;
}

void fitCox(const CoxData& data, const CoxOptions& options, CoxFit& fit, CoxFitSpace& space) {
  const std::string reason = invalidArgument(data, options);
  if (!reason.empty()) {
    fit = stoppedFit(data.NEF, reason);
    return;
  }
  const int NEF = data.NEF;
  CoxFitSpace::Arrays& arrays = space.arrays();

  fit.NEF = NEF;
  fit.stopped = false;
  fit.stopReason.clear();
  fit.warnings.clear();
  fit.beta.assign(NEF, 0.0);
  fit.se.assign(NEF, 0.0);
  fit.z.assign(NEF, std::numeric_limits<double>::quiet_NaN());
  fit.pValue.assign(NEF, std::numeric_limits<double>::quiet_NaN());
  fit.cov.assign(static_cast<std::size_t>(std::max(NEF, 1)) * std::max(NEF, 1), 0.0);
  fit.estimable.assign(NEF, false);

  fit.ties = options.ties;
  CoxRiskSets& sets = arrays.sets;
  makeRiskSets(data, sets, arrays.setsWork);
  sets.efron = options.ties == CoxTies::kEfron;
  fit.means = sets.means;

  // Covariates without variation in any risk set are left out before the
  // iterations.
  std::vector<int>& varying = arrays.varying;
  varying.clear();
  for (int j = 0; j < sets.P; ++j) {
    if (variesWithinRiskSets(sets, j)) {
      varying.push_back(j);
    } else {
      warn(fit, CoxWarningKind::kConstantCovariate, j + 1);
    }
  }
  keepColumns(sets, varying);

  // The exact information is used from the first iteration on: the partial
  // likelihood is concave, so the Newton step is an ascent direction from
  // anywhere, and in the row-by-row form of the likelihood the exact
  // information costs little more than an outer-product approximation
  // would, while it converges in fewer steps.
  CoxObjective objective(sets, sets.general() ? -1.0 : options.ratio, arrays.objective);
  std::vector<double>& beta = arrays.beta;
  beta.assign(sets.P, 0.0);
  double loglik = objective.evaluateTrial(beta.data());
  objective.acceptTrial();
  std::vector<int>& leftOut = arrays.leftOut;
  leaveOut(sets, objective, beta, objective.current().dependent.get(), arrays.kept, leftOut);
  for (const int k : leftOut) {
    warn(fit, CoxWarningKind::kCollinearCovariate, k + 1);
  }

  NewtonOutcome outcome;
  outcome.converged = true;
  outcome.loglik = loglik;
  if (sets.P > 0) {
    outcome = maximiseByNewton(
        objective, sets.P, beta.data(), loglik, NewtonControls{options.maxIterations, options.eps});
  }
  loglik = outcome.loglik;

  bool reevaluate = objective.currentIsStale();
  const bool corrected = objective.strataFormed() > 0;
  if (corrected) {
    warn(fit, CoxWarningKind::kAdditionalStrata, 0);
    std::vector<double> correction(sets.P, 0.0);
    const std::unique_ptr<bool[]> dropped = std::make_unique<bool[]>(sets.P + 1);
    correctForAdditionalStrata(sets, beta.data(), correction.data(), dropped.get());
    reevaluate = reevaluate || correction != beta;
    beta = correction;
    leaveOut(sets, objective, beta, dropped.get(), arrays.kept, leftOut);
    for (const int k : leftOut) {
      warn(fit, CoxWarningKind::kConstantCovariate, k + 1);
      reevaluate = true;
    }
  }
  if (reevaluate) {
    loglik = objective.evaluateTrial(beta.data());
    objective.acceptTrial();
  }
  if (outcome.halvingsFailed) warn(fit, CoxWarningKind::kStepHalvings, 0);
  if (!outcome.converged && !outcome.halvingsFailed) warn(fit, CoxWarningKind::kNotConverged, 0);
  arrays.finalStep.clear();
  Ending ending{outcome.converged, arrays.finalStep};
  if (outcome.converged && sets.P > 0 &&
      !negligibleStep(sets, beta.data(), objective.current(), arrays.inverse, arrays.inverseWork)) {
    ending.finalStep = objective.current().step;
    if (!takeFinalStep(objective, sets.P, beta.data(), options.eps, loglik)) {
      ending.finalStep.clear();
    }
  }
  // A rejected final step may still have formed strata: the statistics are
  // those of the strata in force.
  if (objective.currentIsStale()) {
    loglik = objective.evaluateTrial(beta.data());
    objective.acceptTrial();
  }
  if (objective.strataFormed() > 0 && !corrected) warn(fit, CoxWarningKind::kAdditionalStrata, 0);

  fit.converged = outcome.converged;
  fit.iterations = outcome.iterations;
  fit.loglik = loglik;
  fillStatistics(sets, objective.current(), beta, ending, fit, arrays.inverse, arrays.inverseWork);
  fit.rowStratum.assign(data.N, 0);
  for (int s = 0; s < sets.strata(); ++s) {
    for (int p = sets.stratumStart[s]; p < sets.stratumStart[s + 1]; ++p) {
      fit.rowStratum[sets.row[p]] = sets.stratumLabel[s];
    }
  }
}

void useCovariance(CoxFit& fit, const std::vector<double>& COV) {
  const int NEF = fit.NEF;
  const int LD = std::max(NEF, 1);
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  for (int k = 0; k < NEF; ++k) {
    if (!fit.estimable[k]) continue;
    for (int j = 0; j < NEF; ++j) {
      if (!fit.estimable[j]) continue;
      fit.cov[static_cast<std::size_t>(k) * LD + j] = COV[static_cast<std::size_t>(k) * LD + j];
    }
    const double variance = COV[static_cast<std::size_t>(k) * LD + k];
    if (variance > 0.0 && std::isfinite(variance)) {
      const double se = std::sqrt(variance);
      fit.se[k] = se;
      fit.z[k] = fit.beta[k] / se;
      fit.pValue[k] = std::erfc(std::fabs(fit.beta[k] / se) / std::numbers::sqrt2);
    } else {
      fit.se[k] = variance > 0.0 ? variance : 0.0;
      fit.z[k] = kNaN;
      fit.pValue[k] = kNaN;
    }
  }
}

}  // namespace pctdiff
