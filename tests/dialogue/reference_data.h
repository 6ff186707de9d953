#pragma once

// Reference data sets (tests/data/reference/NAME.txt and NAME.ref) and the
// fit the driver makes of them: status s turned into the censoring code
// 1 - s, rows sorted by time with a stable sort, strata from column 3.

#include <algorithm>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue/covariate_fit.h"
#include "support/reference_values.h"
#include "support/test_support.h"

namespace pctdiff::testing {

// The keys of NAME.ref, each with its list of numbers.

struct ReferenceFit {
  int nrow = 0;
  int nef = 0;
  int ncol = 0;
  std::vector<float> X;  // NROW by NCOL, column-major
  int ncoef = 0;
  std::vector<float> coef;
  float loglik = 0.0f;
  std::vector<float> cov;
  std::vector<float> xbar;
  std::vector<float> kase;
  std::vector<float> step;
  std::vector<int> istrnum;
  int nmissrow = 0;

  float coefAt(int j, int column) const {
    return coef[static_cast<std::size_t>(column - 1) * nef + j - 1];
  }
};

// Loads NAME.txt as the driver does and builds the fit matrix.
inline ReferenceFit loadReference(const std::string& name, int nobs, int nef) {
  ReferenceFit fit;
  fit.nrow = nobs;
  fit.nef = nef;
  fit.ncol = nef + 3;
  std::istringstream in(readFile(referencePath(name + ".txt")));
  std::vector<std::vector<float>> rows(nobs, std::vector<float>(fit.ncol));
  for (auto& row : rows) {
    for (float& value : row) in >> value;
    row[1] = 1.0f - row[1];
  }
  std::stable_sort(
      rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
  fit.X.resize(static_cast<std::size_t>(nobs) * fit.ncol);
  for (int i = 0; i < nobs; ++i) {
    for (int j = 0; j < fit.ncol; ++j) fit.X[static_cast<std::size_t>(j) * nobs + i] = rows[i][j];
  }
  fit.coef.assign(static_cast<std::size_t>(nef) * 4, 0.0f);
  fit.cov.assign(static_cast<std::size_t>(nef) * nef, 0.0f);
  fit.xbar.assign(nef, 0.0f);
  fit.kase.assign(static_cast<std::size_t>(nobs) * 5, 0.0f);
  fit.step.assign(nef, 0.0f);
  fit.istrnum.assign(nobs, 0);
  return fit;
}

// The fit call of the driver, with the report level given.
inline void fitLikeTheDriver(ReferenceFit& fit,
                             int iprint,
                             int maxit = FitOptions{}.maxIterations) {
  FitOptions options;
  options.printLevel = iprint;
  options.maxIterations = maxit;
  CovariateFit result;
  fitCovariates(fit.nrow, fit.ncol, fit.X.data(), fit.nrow, fit.nef, options, result);
  fit.ncoef = result.coefficientCount;
  fit.coef = result.coef;
  fit.loglik = result.loglik;
  fit.cov = result.cov;
  fit.xbar = result.means;
  fit.kase = result.caseTable;
  fit.step = result.step;
  fit.istrnum = result.strata;
  fit.nmissrow = result.missingRows;
}

}  // namespace pctdiff::testing
