/*
 * Turns a text file of observations into the matrices of a study and fits the model to them.
 * loadStudy reads the values into a temporary column-major matrix, and buildStudy derives from it
 * the sorted fit matrix and the two unsorted group matrices. fitStudy works on what buildStudy
 * left in the study, so it must come after; it passes the fit matrix on and copies back the
 * estimates it keeps.
 */
#include "dialogue/data_file.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <numeric>
#include <string>

#include "dialogue/console_reader.h"
#include "dialogue/covariate_fit.h"
#include "numeric/column_major.h"
#include "numeric/sorting.h"

namespace pctdiff {

void SORT(int n, int m, float* A) {
  if (n <= 1) return;
  ColMajor<float> a(A, n);
  const auto rows = static_cast<std::size_t>(n);
  std::vector<std::uint32_t> keys(rows);
  for (int i = 1; i <= n; ++i) keys[static_cast<std::size_t>(i - 1)] = ascendingBits(a(i, 1));
  std::vector<int> order(rows);
  std::iota(order.begin(), order.end(), 1);
  std::vector<int> work(rows);
  // Afterwards order lists the old row for each new position: times 5, 2, 2 give 2, 3, 1, the
  // equal times staying in their original order.
  stableOrderByKey(n, order.data(), keys.data(), work.data());
  std::vector<float> column(rows);
  Vec1<float> sorted(column.data());
  for (int j = 1; j <= m; ++j) {
    // The column is gathered in a buffer first, since writing straight into A would overwrite
    // values still to be moved.
    for (int i = 1; i <= n; ++i) sorted(i) = a(order[static_cast<std::size_t>(i - 1)], j);
    for (int i = 1; i <= n; ++i) a(i, j) = sorted(i);
  }
}

namespace {

std::string where(const std::string& path, int observation, int column) {
  return "data file " + path + ", observation " + std::to_string(observation) + ", column " +
         std::to_string(column);
}

// Reads the N by NCOL data matrix observation by observation.
void readDataMatrix(const std::string& path, int nrow, int ncol, float* data) {
  std::ifstream file(path);
  if (!file) throw InputError("input error: cannot open the data file " + path);
  FreeFormReader reader(file);
  ColMajor<float> matrix(data, nrow);
  std::string_view token;
  for (int i = 1; i <= nrow; ++i) {
    bool outOfRange = false;
    // A stride of nrow lays an observation along its matrix row: with nrow = 5, observation 2 goes
    // to offsets 1, 6, 11 and so on.
    const int read = reader.nextReals(ncol, matrix.at(i, 1), nrow, token, outOfRange);
    if (read == ncol) continue;
    // The values read before the stop fill columns 1 to read, so the one at fault is the next.
    const int j = read + 1;
    if (token.empty()) {
      if (file.bad()) throw InputError("input error: cannot read the data file " + path);
      throw InputError("input error: " + where(path, i, j) + ": the file ends; " +
                       std::to_string(nrow) + " observations of " + std::to_string(ncol) +
                       " values were expected");
    }
    throw InputError("input error: " + where(path, i, j) + ": \"" + std::string(token) +
                     "\" is not " +
                     (outOfRange ? "a finite single-precision number" : "a real number"));
  }
}

}  // namespace

void buildStudy(int nobs1, int nobs2, int nef, const float* data, Study& study) {
  const int nrow = nobs1 + nobs2;
  const int ncol = nef + 3;
  study.nobs1 = nobs1;
  study.nobs2 = nobs2;
  study.nef = nef;
  study.ncol = ncol;

  study.fit.assign(data, data + static_cast<std::size_t>(nrow) * static_cast<std::size_t>(ncol));
  ColMajor<float> fit(study.fit.data(), nrow);
  for (int i = 1; i <= nrow; ++i) fit(i, 2) = 1.0f - fit(i, 2);

  study.group1.assign(static_cast<std::size_t>(nobs1) * static_cast<std::size_t>(ncol), 0.0f);
  study.group2.assign(static_cast<std::size_t>(nobs2) * static_cast<std::size_t>(ncol), 0.0f);
  ColMajor<float> group1(study.group1.data(), nobs1);
  ColMajor<float> group2(study.group2.data(), nobs2);
  // The groups are cut by row position, which identifies them only until the sort below mixes the
  // rows.
  for (int j = 1; j <= ncol; ++j) {
    for (int i = 1; i <= nobs1; ++i) group1(i, j) = fit(i, j);
    for (int i = 1; i <= nobs2; ++i) group2(i, j) = fit(nobs1 + i, j);
  }

  SORT(nrow, ncol, study.fit.data());
}

void loadStudy(const std::string& path, int nobs1, int nobs2, int nef, Study& study) {
  const int nrow = nobs1 + nobs2;
  const int ncol = nef + 3;
  std::vector<float> data(static_cast<std::size_t>(nrow) * static_cast<std::size_t>(ncol));
  readDataMatrix(path, nrow, ncol, data.data());
  buildStudy(nobs1, nobs2, nef, data.data(), study);
}

void fitStudy(Study& study, const FitOptions& options) {
  const int nrow = study.nobs1 + study.nobs2;
  // The study keeps no case statistics; the report forms them when it
  // prints them.
  FitOptions withoutCase = options;
  withoutCase.caseStatistics = false;
  CovariateFit fit;
  fitCovariates(nrow, study.ncol, study.fit.data(), nrow, study.nef, withoutCase, fit);
  // With no covariates fitCovariates still sizes its arrays for one; a count of 0 keeps those
  // placeholders out of the study. For nef = 2, the study keeps 2 estimates, 4 covariances and 8
  // table entries.
  const int count = std::max(study.nef, 0);
  study.beta.assign(fit.coef.begin(), fit.coef.begin() + count);
  study.cov.assign(fit.cov.begin(), fit.cov.begin() + static_cast<std::ptrdiff_t>(count) * count);
  // coef has leading dimension NEF, so its four columns are contiguous.
  study.coef.assign(fit.coef.begin(), fit.coef.begin() + static_cast<std::ptrdiff_t>(count) * 4);
  study.loglik = fit.loglik;
}

}  // namespace pctdiff
