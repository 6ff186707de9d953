/*
 * Sizes and zeroes the result arrays, then runs the stratified fit through a single PHGLM call
 * that writes into them. Results of an earlier fit in the same object are replaced, so a caller
 * may reuse it. The index and class arrays live only for the duration of the call.
 */
#include "dialogue/covariate_fit.h"

#include <algorithm>
#include <numeric>

#include "dialogue/fit_entry.h"

namespace pctdiff {

void fitCovariates(
    int NROW, int NCOL, float* X, int LDX, int NEF, const FitOptions& options, CovariateFit& fit) {
  constexpr int kClassCapacity = 10;
  // Room is made for at least one covariate and one row, so that with NEF or NROW of zero the
  // arrays passed still have an element.
  const auto covariates = static_cast<std::size_t>(std::max(NEF, 1));
  const auto rows = static_cast<std::size_t>(std::max(NROW, 1));
  // Each covariate is an effect of its own: one variable, in column k + 3.
  std::vector<int> effectSizes(covariates, 1);
  std::vector<int> effectColumns(covariates);
  // The covariates follow the three leading columns: NEF = 3 gives columns 4, 5 and 6.
  std::iota(effectColumns.begin(), effectColumns.end(), 4);
  const int noClassColumns[1] = {0};
  int classCounts[1] = {0};
  std::vector<float> classValues(kClassCapacity, 0.0f);

  fit.leadingDimension = NEF;
  fit.coef.assign(covariates * 4, 0.0f);
  fit.cov.assign(covariates * covariates, 0.0f);
  fit.means.assign(covariates, 0.0f);
  fit.step.assign(covariates, 0.0f);
  fit.caseTable.assign(rows * 5, 0.0f);
  fit.strata.assign(rows, 0);
  PHGLM(NROW,
        NCOL,
        X,
        LDX,
        options.timeColumn,
        0,
        0,
        options.censorColumn,
        options.stratumColumn,
        options.maxIterations,
        options.eps,
        options.ratio,
        0,
        noClassColumns,
        NEF,
        effectSizes.data(),
        effectColumns.data(),
        0,
        0,
        options.printLevel,
        kClassCapacity,
        classCounts,
        classValues.data(),
        fit.coefficientCount,
        fit.coef.data(),
        NEF,
        fit.loglik,
        fit.cov.data(),
        NEF,
        fit.means.data(),
        fit.caseTable.data(),
        NROW,
        fit.step.data(),
        fit.strata.data(),
        fit.missingRows,
        options.caseStatistics);
  // CASE was the fit's work space; its capacity is kept for the next fit.
  if (!options.caseStatistics) fit.caseTable.clear();
}

}  // namespace pctdiff
