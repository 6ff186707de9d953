#include "dialogue/iterations.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dialogue/case_statistics.h"
#include "dialogue/console.h"
#include "dialogue/error_stack.h"
#include "dialogue/fit_state.h"
#include "dialogue/givens_regression.h"
#include "dialogue/likelihood.h"
#include "dialogue/matrix_printer.h"
#include "dialogue/number_format.h"
#include "numeric/column_major.h"
#include "numeric/vector_kernels.h"

namespace pctdiff {

namespace {

constexpr int kTooManyHalvings = 1;
constexpr int kTooManyIterations = 2;
constexpr const char* kTooManyHalvingsText = "Too many step halvings.  Convergence assumed.";
constexpr const char* kTooManyIterationsText = "Too many iterations.  Convergence assumed.";

// Step control of the iterations.
// The change of the log-likelihood is taken relative to it, except when the
// previous value is below 1/kRelativeChangeGuard of the change (so near zero
// that the relative change would overflow or say nothing).
constexpr float kRelativeChangeGuard = 1.0e20f;
// A step that lowers the log-likelihood by more than EPS is retried this much shorter.
constexpr float kStepHalvingFactor = 0.5f;
// Halving stops once the step is no longer above this: the last step tried is 1/512.
constexpr float kSmallestStepSize = 0.001f;
// Once one iteration changes the log-likelihood by less than this, the rest use
// the exact information (Newton-Raphson) instead of the outer-product one,
// which is the steadier of the two far from the estimates.
constexpr float kNewtonSwitchChange = 0.1f;

// ---------------------------------------------------------------------------
// Iteration report (IPRINT = 2).

void printIterationHeader() {
  int unit = 0;
  UMACH(2, unit);
  writeRecord("");
  writeRecord(" Method  Iteration  Step size  Maximum scaled     Log");
  writeRecord(std::string(32, ' ') + "coef. update" + std::string(6, ' ') + "likelihood");
}

// Places the text of VALUE under DESCRIPTOR in columns FIRST..FIRST+w-1.
void placeValue(std::string& line, int first, float value, const EditDescriptor& descriptor) {
  int displayOption = 0;
  WROPT(kNonFiniteDisplay, displayOption, 0);
  const std::string text = valueText(value, descriptor, displayOption);
  line.replace(first - 1, descriptor.w, text.substr(0, descriptor.w));
}

// One line of the report: method in columns 3-5, iteration number in 12-14,
// step size in 21-26, scaled update in 28-42, log-likelihood in 45-59. The
// line of iteration 0 has no step size and no update.
void printIterationLine(
    bool newton, int iteration, float stepSize, float scaledUpdate, float loglik) {
  std::string line(59, ' ');
  line.replace(2, 3, newton ? "N-R" : "Q-N");
  line.replace(11, 3, editI(iteration, 3));
  if (iteration > 0) {
    placeValue(line, 21, stepSize, EditDescriptor{'F', 6, 4, 0});
    placeValue(line, 28, scaledUpdate, EditDescriptor{'G', 15, 4, 0});
  }
  placeValue(line, 45, loglik, EditDescriptor{'G', 15, 4, 0});
  const int noValues = 0;
  WRIRL(line, 0, 0, &noValues, 1, 0, "(I1)", Labels{"NONE"}, Labels{"NONE"});
}

// ---------------------------------------------------------------------------
// Means, strata numbers and the screening of regressors.

// The frequency-weighted mean of regressor J over the rows in use, summed in
// double precision. The single-precision running sum overflows for values
// near the largest real although their mean is representable; an infinite
// mean would make every centred regressor, and with it the whole fit, NaN.
float meanWithoutOverflow(const FitState& fit, int j, float frequencyTotal) {
  Vec1<const int> order(fit.IWKORD);
  Vec1<const int> strata(fit.ISTRNUM);
  Vec1<const float> regressors(fit.WKROW);
  double sum = 0.0;
  for (int k = 1; k <= fit.NROW; ++k) {
    const int row = order(k);
    if (strata(row) < 0) continue;
    fit.model.generate(fit.X, row, fit.WKROW);
    sum += static_cast<double>(fit.read(row).frequency) * regressors(j);
  }
  return static_cast<float>(sum / frequencyTotal);
}

// Numbers the strata, leaves out rows with a missing regressor and forms the
// frequency-weighted means. Returns false after raising the fatal message
// when fewer than two usable rows remain.
bool numberStrataAndMeans(const FitState& fit, int& NMISSROW) {
  const int ncoef = fit.NCOEF();
  Vec1<const int> order(fit.IWKORD);
  Vec1<int> strata(fit.ISTRNUM);
  ColMajor<const float> x(fit.X, fit.NCOL);
  SSET(ncoef, 0.0f, fit.XBAR, 1);
  float frequencyTotal = 0.0f;
  int counted = 0;
  int stratum = 0;
  float previousValue = 0.0f;
  for (int k = 1; k <= fit.NROW; ++k) {
    const int row = order(k);
    if (strata(row) < 0) continue;
    const ObservationValues obs = fit.read(row);
    if (fit.ISTRAT > 0) {
      const float value = x(fit.ISTRAT, row);
      if (stratum == 0 || value != previousValue) ++stratum;
      previousValue = value;
    } else {
      stratum = 1;
    }
    if (!fit.model.generate(fit.X, row, fit.WKROW)) {
      strata(row) = -1;
      ++NMISSROW;
      continue;
    }
    strata(row) = stratum;
    SAXPY(ncoef, obs.frequency, fit.WKROW, 1, fit.XBAR, 1);
    frequencyTotal += obs.frequency;
    ++counted;
  }
  if (frequencyTotal == 0.0f) {
    E1MES(
        4, 6, "After eliminating observations with missing values, no valid observations remain.");
    return false;
  }
  if (counted <= 1) {
    E1MES(4,
          7,
          "After eliminating observations with missing values, only one covariate vector "
          "remains.");
    return false;
  }
  SSCAL(ncoef, 1.0f / frequencyTotal, fit.XBAR, 1);
  Vec1<float> means(fit.XBAR);
  for (int j = 1; j <= ncoef; ++j) {
    if (!std::isfinite(means(j))) means(j) = meanWithoutOverflow(fit, j, frequencyTotal);
  }
  return true;
}

// Sets IWKORD(NROW+j) to 1 when regressor j varies within at least one
// stratum, 0 otherwise (exact comparison with the stratum's first row).
void flagVaryingRegressors(const FitState& fit) {
  const int ncoef = fit.NCOEF();
  Vec1<const int> order(fit.IWKORD);
  Vec1<const int> strata(fit.ISTRNUM);
  Vec1<int> varies(fit.IWKORD + fit.NROW);
  Vec1<const float> regressors(fit.WKROW);
  Vec1<const float> reference(fit.WKREF);
  ISET(ncoef, 0, varies.at(1), 1);
  int flagged = 0;
  int currentStratum = -1;
  for (int k = 1; k <= fit.NROW && flagged < ncoef; ++k) {
    const int row = order(k);
    if (strata(row) < 0) continue;
    fit.model.generate(fit.X, row, fit.WKROW);
    if (strata(row) != currentStratum) {
      currentStratum = strata(row);
      SCOPY(ncoef, fit.WKROW, 1, fit.WKREF, 1);
      continue;
    }
    for (int j = 1; j <= ncoef; ++j) {
      if (varies(j) == 0 && regressors(j) != reference(j)) {
        varies(j) = 1;
        ++flagged;
      }
    }
  }
}

// Largest update relative to the coefficient, or absolute for coefficients
// of magnitude at most 1.
float largestScaledUpdate(int ncoef, const float* coef, const float* direction) {
  Vec1<const float> c(coef);
  Vec1<const float> d(direction);
  float largest = 0.0f;
  for (int j = 1; j <= ncoef; ++j) {
    const float scaled = std::fabs(c(j)) > 1.0f ? std::fabs(d(j) / c(j)) : std::fabs(d(j));
    largest = std::max(largest, scaled);
  }
  return largest;
}

// ---------------------------------------------------------------------------
// Strata correction.

// After additional strata were formed, replaces the estimate by the
// regression of the within-stratum variation of the linear predictor on the
// within-stratum variation of the regressors; regressors with (almost) no
// within-stratum variation left get a coefficient of exactly 0, and DROPPED
// is set. COEF columns 3 and 4 and STEP serve as scratch vectors here (the
// final evaluation overwrites all three).
void correctForNewStrata(const FitState& fit, bool& DROPPED) {
  const int ncoef = fit.NCOEF();
  const int ncol = ncoef + 1;
  float* estimate = fit.coefColumn(1);
  float* regressionCoef = fit.coefColumn(2);
  Vec1<float> overallMean(fit.coefColumn(3));  // sums until divided by n
  Vec1<float> stratumMean(fit.coefColumn(4));
  Vec1<float> sumsOfSquares(fit.STEP);
  Vec1<float> row(fit.WKROW);
  Vec1<const int> order(fit.IWKORD);
  Vec1<const int> strata(fit.ISTRNUM);

  const int indind = 0;  // not read: the first NCOEF columns are independent
  const int inddep = ncol;
  int rank = 0;
  float dfe = 0.0f;
  float scpe = 0.0f;
  int skippedRows = 0;
  float* xmin = fit.WKINFO;
  float* xmax = fit.WKINFO + ncoef;
  auto regression = [&](int ido, int nrow) {
    R2IVN(ido,
          nrow,
          ncol,
          fit.WKROW,
          1,
          0,
          -ncoef,
          &indind,
          1,
          &inddep,
          0,
          0,
          0,
          1.0e-4f,
          regressionCoef,
          ncoef,
          fit.COV,
          fit.LDCOV,
          fit.WKREF,
          rank,
          dfe,
          &scpe,
          1,
          skippedRows,
          xmin,
          xmax,
          fit.WKROW);
  };
  regression(1, 0);

  SSET(ncoef, 0.0f, overallMean.at(1), 1);
  SSET(ncoef, 0.0f, sumsOfSquares.at(1), 1);
  int rowsAdded = 0;
  int currentStratum = -1;
  float meanEta = 0.0f;
  for (int k = 1; k <= fit.NROW; ++k) {
    const int i = order(k);
    if (strata(i) < 0) continue;
    if (strata(i) != currentStratum) {
      currentStratum = strata(i);
      float etaSum = 0.0f;
      int count = 0;
      SSET(ncoef, 0.0f, stratumMean.at(1), 1);
      for (int p = k; p <= fit.NROW; ++p) {
        const int member = order(p);
        if (strata(member) < 0) continue;
        if (strata(member) != currentStratum) break;
        fit.model.generate(fit.X, member, fit.WKROW);
        etaSum += SDOT(ncoef, estimate, 1, fit.WKROW, 1);
        SAXPY(ncoef, 1.0f, fit.WKROW, 1, stratumMean.at(1), 1);
        ++count;
      }
      meanEta = count > 0 ? etaSum / static_cast<float>(count) : etaSum;
      if (count > 0) SSCAL(ncoef, 1.0f / static_cast<float>(count), stratumMean.at(1), 1);
    }
    fit.model.generate(fit.X, i, fit.WKROW);
    const float eta = SDOT(ncoef, estimate, 1, fit.WKROW, 1);
    for (int j = 1; j <= ncoef; ++j) {
      overallMean(j) += row(j);
      row(j) -= stratumMean(j);
    }
    row(ncol) = eta - meanEta;
    regression(2, 1);
    ++rowsAdded;
  }

  // The rows actually accumulated; rows left out by the screening are not
  // among them.
  const int n = rowsAdded;
  if (n <= 1) return;

  // Sums of squared deviations from the overall means, in a second walk:
  // the one-pass form sum(x^2) - (sum x)^2 / n cancels in single precision
  // as soon as a regressor's mean is large against its spread (a shift of a
  // few thousand already swamps a spread of 1), and its terms overflow for
  // values beyond about 1.8e19.
  const float nf = static_cast<float>(n);
  SSCAL(ncoef, 1.0f / nf, overallMean.at(1), 1);
  for (int k = 1; k <= fit.NROW; ++k) {
    const int i = order(k);
    if (strata(i) < 0) continue;
    fit.model.generate(fit.X, i, fit.WKROW);
    for (int j = 1; j <= ncoef; ++j) {
      const float deviation = row(j) - overallMean(j);
      sumsOfSquares(j) += deviation * deviation;
    }
  }

  ColMajor<const float> factor(fit.COV, fit.LDCOV);
  for (int j = 1; j <= ncoef; ++j) {
    const float variance = sumsOfSquares(j) / (nf - 1.0f);
    const float ratio =
        variance > 0.0f ? std::fabs(factor(j, j)) / static_cast<float>(std::sqrt(variance)) : 0.0f;
    if (ratio < 1.0e-4f) {
      DROPPED = true;
      // STEP(j) is cleared too; its sum of squares has just been used.
      removeCoefficient(ncoef, j, fit.COV, fit.LDCOV, fit.STEP);
    }
  }
  regression(3, 0);
  SCOPY(ncoef, regressionCoef, 1, estimate, 1);
}

}  // namespace

void P3GLM(int NROW,
           int NCOL,
           const float* X,
           int IRT,
           int IFRQ,
           int IFIX,
           int ICEN,
           int ISTRAT,
           int MAXIT,
           float EPS,
           float RATIO,
           int NCLVAR,
           const int* INDCL,
           int NEF,
           const int* NVEF,
           const int* INDEF,
           int ITIE,
           int IPRINT,
           const int* NCLVAL,
           const float* CLVAL,
           int NCOEF,
           float* COEF,
           int LDCOEF,
           float& LOGLIK,
           float* COV,
           int LDCOV,
           float* XBAR,
           float* CASE,
           int LDCASE,
           float* STEP,
           int* ISTRNUM,
           int& NMISSROW,
           float* WKROW,
           float* WKREF,
           float* WKINFO,
           int* IWKORD,
           int* IWKTIE,
           bool caseStatistics) {
  E1PSH("P3GLM");
  const FitState fit{NROW,
                     NCOL,
                     X,
                     IRT,
                     IFRQ,
                     IFIX,
                     ICEN,
                     ISTRAT,
                     ITIE,
                     RATIO,
                     RegressorModel{NCOL, NCLVAR, INDCL, NEF, NVEF, INDEF, NCLVAL, CLVAL, NCOEF},
                     COEF,
                     LDCOEF,
                     LOGLIK,
                     COV,
                     LDCOV,
                     XBAR,
                     CASE,
                     LDCASE,
                     STEP,
                     ISTRNUM,
                     WKROW,
                     WKREF,
                     WKINFO,
                     IWKORD,
                     IWKTIE,
                     caseStatistics || IPRINT == 2};

  if (!numberStrataAndMeans(fit, NMISSROW)) {
    E1POP("P3GLM");
    return;
  }
  markTieGroups(NROW, NCOL, X, IRT, ICEN, ITIE, IWKORD, ISTRNUM, IWKTIE);
  flagVaryingRegressors(fit);

  bool dropped = false;
  int convergenceWarning = 0;
  bool strataFormed = false;
  // Whether the last evaluation was the final one: at the estimates, with
  // the exact information and nothing cancelled on the error stack, so that
  // evaluating there again would repeat it bit for bit.
  bool finalEvaluationMade = false;
  if (MAXIT > 0) {
    float* current = fit.coefColumn(1);
    float* trial = fit.coefColumn(2);
    float* direction = fit.coefColumn(3);
    if (IPRINT == 2) WRRRN("Initial Estimates", 1, NCOEF, current, 1, 0);

    bool newton = false;
    float previousLoglik = 0.0f;
    fit.evaluate(current, newton, previousLoglik, false);
    if (IPRINT == 2) {
      printIterationHeader();
      printIterationLine(newton, 0, 0.0f, 0.0f, previousLoglik);
    }

    bool converged = false;
    for (int iteration = 1; iteration <= MAXIT && !converged; ++iteration) {
      SCOPY(NCOEF, STEP, 1, direction, 1);
      const float scaledUpdate = largestScaledUpdate(NCOEF, current, direction);
      float stepSize = 1.0f;
      float change = 0.0f;
      EvaluationNotes notes;
      finalEvaluationMade = false;
      for (;;) {
        SCOPY(NCOEF, current, 1, trial, 1);
        SAXPY(NCOEF, stepSize, direction, 1, trial, 1);
        notes = fit.evaluate(trial, newton, LOGLIK, false);
        if (notes.newStrata) strataFormed = true;
        change = LOGLIK - previousLoglik;
        if (change != 0.0f && std::fabs(previousLoglik) * kRelativeChangeGuard > change) {
          change /= std::fabs(LOGLIK);
        }
        if (!(change < -EPS)) break;
        stepSize *= kStepHalvingFactor;
        if (!(stepSize > kSmallestStepSize)) break;
      }
      if (change < -EPS) {
        convergenceWarning = kTooManyHalvings;
        E1MES(3, kTooManyHalvings, kTooManyHalvingsText);
        LOGLIK = previousLoglik;
        break;
      }
      if (IPRINT == 2) {
        printIterationLine(newton, iteration, stepSize, stepSize * scaledUpdate, LOGLIK);
      }
      finalEvaluationMade = newton && !notes.warningsCancelled;
      if (change < kNewtonSwitchChange) newton = true;
      SCOPY(NCOEF, trial, 1, current, 1);
      previousLoglik = LOGLIK;
      converged = std::fabs(change) <= EPS;
      if (!converged && iteration == MAXIT) {
        convergenceWarning = kTooManyIterations;
        E1MES(3, kTooManyIterations, kTooManyIterationsText);
      }
    }

    if (strataFormed) {
      E1MES(6,
            3,
            "One or more groups have been detected in the failure times.  Additional strata "
            "have been formed.");
      correctForNewStrata(fit, dropped);
      finalEvaluationMade = false;
    }
  }

  finishFit(fit, dropped, finalEvaluationMade);

  // The final evaluation cancels the warnings of its factorisation and
  // solves, which also discards a convergence warning still waiting to be
  // printed; record it again so that a fit that did not converge is never
  // reported as a clean one. When strata were formed, their warning was
  // recorded later and is the one shown, so nothing is re-recorded then.
  if (convergenceWarning != 0 && !strataFormed) {
    E1MES(3,
          convergenceWarning,
          convergenceWarning == kTooManyHalvings ? kTooManyHalvingsText : kTooManyIterationsText);
  }
  E1POP("P3GLM");
}

}  // namespace pctdiff
