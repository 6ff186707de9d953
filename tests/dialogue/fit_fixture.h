#pragma once

// Small survival data sets prepared the way the preparation stage hands them
// to the iterations: X transposed (one observation per column), the rows
// ordered by stratum, time descending and censored before failures, the
// stratum numbers 0 for rows in use. Lets the tests call P4GLM and P3GLM
// directly.

#include <algorithm>
#include <numeric>
#include <vector>

#include "dialogue/covariate_fit.h"
#include "dialogue/iterations.h"
#include "dialogue/likelihood.h"

namespace pctdiff::testing {

struct SurvivalRow {
  float time;
  float code;     // 0 failure, 1 censored
  float stratum;  // value of the stratum column
  std::vector<float> x;
  float frequency = 1.0f;
};

class FitFixture {
 public:
  // Columns: 1 time, 2 censoring code, 3 stratum, 4 frequency, 5.. covariates.
  explicit FitFixture(const std::vector<SurvivalRow>& rows, bool useFrequency = false)
      : nrow(static_cast<int>(rows.size())),
        ncoef(static_cast<int>(rows.front().x.size())),
        ncol(4 + ncoef),
        ifrq(useFrequency ? 4 : 0) {
    X.assign(static_cast<std::size_t>(ncol) * nrow, 0.0f);
    for (int i = 0; i < nrow; ++i) {
      float* column = &X[static_cast<std::size_t>(i) * ncol];
      column[0] = rows[i].time;
      column[1] = rows[i].code;
      column[2] = rows[i].stratum;
      column[3] = rows[i].frequency;
      for (int j = 0; j < ncoef; ++j) column[4 + j] = rows[i].x[j];
    }
    nvef.assign(ncoef, 1);
    indef.resize(ncoef);
    std::iota(indef.begin(), indef.end(), 5);
    coef.assign(static_cast<std::size_t>(ncoef) * 4, 0.0f);
    cov.assign(static_cast<std::size_t>(ncoef) * ncoef, -99.0f);
    xbar.assign(ncoef, 0.0f);
    kase.assign(static_cast<std::size_t>(nrow) * 5, -99.0f);
    step.assign(ncoef, 0.0f);
    istrnum.assign(nrow, 0);
    wkrow.assign(ncoef + 1, 0.0f);
    wkref.assign(ncoef, 0.0f);
    wkinfo.assign(std::max(ncoef * ncoef, 2), 0.0f);
    iwkord.assign(nrow + ncoef, 0);
    iwktie.assign(nrow, 0);
    // Stratum ascending, time descending, censored before failures; the
    // stable sort keeps the input order among equal keys.
    std::vector<int> order(nrow);
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const SurvivalRow& ra = rows[a - 1];
      const SurvivalRow& rb = rows[b - 1];
      if (ra.stratum != rb.stratum) return ra.stratum < rb.stratum;
      if (ra.time != rb.time) return ra.time > rb.time;
      return ra.code > rb.code;
    });
    std::copy(order.begin(), order.end(), iwkord.begin());
  }

  // Fits with P3GLM from zero coefficients (or from COEF column 1 as set).
  void fit(int maxit = FitOptions{}.maxIterations,
           float eps = FitOptions{}.eps,
           float ratio = FitOptions{}.ratio,
           int iprint = 0,
           int itie = 0) {
    nmissrow = 0;
    P3GLM(nrow,
          ncol,
          X.data(),
          1,
          ifrq,
          0,
          2,
          3,
          maxit,
          eps,
          ratio,
          0,
          nullptr,
          ncoef,
          nvef.data(),
          indef.data(),
          itie,
          iprint,
          nullptr,
          nullptr,
          ncoef,
          coef.data(),
          ncoef,
          loglik,
          cov.data(),
          ncoef,
          xbar.data(),
          kase.data(),
          nrow,
          step.data(),
          istrnum.data(),
          nmissrow,
          wkrow.data(),
          wkref.data(),
          wkinfo.data(),
          iwkord.data(),
          iwktie.data());
  }

  // Prepares what P3GLM would before its first evaluation: stratum numbers
  // from the stratum column, the given means, tie groups, and every
  // regressor flagged as varying.
  void prepareForEvaluation(const std::vector<float>& means, int itie = 0) {
    int stratum = 0;
    float previous = 0.0f;
    for (int k = 0; k < nrow; ++k) {
      const int row = iwkord[k];
      const float value = X[static_cast<std::size_t>(row - 1) * ncol + 2];
      if (k == 0 || value != previous) ++stratum;
      previous = value;
      istrnum[row - 1] = stratum;
    }
    xbar = means;
    std::fill(iwkord.begin() + nrow, iwkord.end(), 1);
    markTieGroups(nrow, ncol, X.data(), 1, 2, itie, iwkord.data(), istrnum.data(), iwktie.data());
  }

  // One likelihood evaluation at BETA; returns NEWSTR.
  bool evaluate(const std::vector<float>& beta, bool newton, float ratio = -1.0f, int itie = 0) {
    bool newStrata = false;
    P4GLM(nrow,
          ncol,
          X.data(),
          1,
          ifrq,
          0,
          2,
          3,
          itie,
          ratio,
          0,
          nullptr,
          ncoef,
          nvef.data(),
          indef.data(),
          nullptr,
          nullptr,
          ncoef,
          beta.data(),
          newton,
          loglik,
          cov.data(),
          ncoef,
          xbar.data(),
          kase.data(),
          nrow,
          step.data(),
          wkrow.data(),
          wkref.data(),
          wkinfo.data(),
          iwkord.data(),
          iwktie.data(),
          istrnum.data(),
          newStrata,
          false);
    return newStrata;
  }

  float covAt(int i, int j) const { return cov[static_cast<std::size_t>(j - 1) * ncoef + i - 1]; }
  float coefAt(int j, int column) const {
    return coef[static_cast<std::size_t>(column - 1) * ncoef + j - 1];
  }
  float caseAt(int i, int column) const {
    return kase[static_cast<std::size_t>(column - 1) * nrow + i - 1];
  }

  int nrow;
  int ncoef;
  int ncol;
  int ifrq;
  std::vector<float> X;
  std::vector<int> nvef;
  std::vector<int> indef;
  std::vector<float> coef;
  float loglik = 0.0f;
  std::vector<float> cov;
  std::vector<float> xbar;
  std::vector<float> kase;
  std::vector<float> step;
  std::vector<int> istrnum;
  int nmissrow = 0;
  std::vector<float> wkrow;
  std::vector<float> wkref;
  std::vector<float> wkinfo;
  std::vector<int> iwkord;
  std::vector<int> iwktie;
};

// Two strata of survival rows with two regressors, ties within and across
// the censoring codes: the common fixture of the likelihood, iteration and
// case-statistics tests.
inline std::vector<SurvivalRow> twoStrata() {
  return {{1.0f, 0, 1, {0.5f, 1.0f}},
          {2.0f, 0, 1, {1.5f, 0.0f}},
          {2.0f, 0, 1, {-0.3f, 1.0f}},
          {2.0f, 1, 1, {2.0f, 0.0f}},
          {3.0f, 1, 1, {0.7f, 1.0f}},
          {4.0f, 0, 1, {-1.2f, 0.0f}},
          {1.5f, 0, 2, {0.2f, 1.0f}},
          {2.5f, 1, 2, {-0.8f, 0.0f}},
          {2.5f, 0, 2, {1.1f, 1.0f}},
          {3.5f, 0, 2, {0.4f, 0.0f}},
          {5.0f, 0, 2, {-0.6f, 1.0f}}};
}

}  // namespace pctdiff::testing
