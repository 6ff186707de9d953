/*
 * Turns a covariate count and a set of options into one PHGLM call, with each covariate entered as
 * a separate one-column effect. The output arrays in the caller's fit are sized and zeroed first,
 * because PHGLM receives only raw pointers into them.
 */
#include "phfit/covariate_fit.h"

#include <algorithm>
#include <numeric>

#include "phfit/fit_entry.h"

namespace pctdiff {

void fitCovariates(
    int NROW, int NCOL, float* X, int LDX, int NEF, const FitOptions& options, CovariateFit& fit) {
  constexpr int kClassCapacity = 10;
  // With NEF = 0 or NROW = 0 the vectors still get one element, so data() points at real storage.
  const auto covariates = static_cast<std::size_t>(std::max(NEF, 1));
  const auto rows = static_cast<std::size_t>(std::max(NROW, 1));
  // Each covariate is an effect of its own: one variable, in column k + 3.
  std::vector<int> effectSizes(covariates, 1);
  std::vector<int> effectColumns(covariates);
  // For NEF = 3 this gives columns 4, 5 and 6, whatever columns the options name for time,
  // censoring and stratum.
  std::iota(effectColumns.begin(), effectColumns.end(), 4);
  const int noClassColumns[1] = {0};
  int classCounts[1] = {0};
  std::vector<float> classValues(kClassCapacity, 0.0f);

  fit.LDCOEF = NEF;
  // assign overwrites old contents, so a reused fit carries no values over; three covariates take
  // 12 entries here.
  fit.COEF.assign(covariates * 4, 0.0f);
  fit.COV.assign(covariates * covariates, 0.0f);
  fit.XBAR.assign(covariates, 0.0f);
  fit.STEP.assign(covariates, 0.0f);
  // Sized even when caseStatistics is false, since PHGLM is handed the array either way.
  fit.CASE.assign(rows * 5, 0.0f);
  fit.ISTRNUM.assign(rows, 0);
  PHGLM(NROW,
        NCOL,
        X,
        LDX,
        options.IRT,
        0,
        0,
        options.ICEN,
        options.ISTRAT,
        options.MAXIT,
        options.EPS,
        options.RATIO,
        0,
        noClassColumns,
        NEF,
        effectSizes.data(),
        effectColumns.data(),
        0,
        0,
        options.IPRINT,
        kClassCapacity,
        classCounts,
        classValues.data(),
        fit.NCOEF,
        fit.COEF.data(),
        NEF,
        fit.LOGLIK,
        fit.COV.data(),
        NEF,
        fit.XBAR.data(),
        fit.CASE.data(),
        NROW,
        fit.STEP.data(),
        fit.ISTRNUM.data(),
        fit.NMISSROW,
        options.caseStatistics);
  // CASE was the fit's work space; its capacity is kept for the next fit.
  if (!options.caseStatistics) fit.CASE.clear();
}

}  // namespace pctdiff
