/*
 * Builds the variance of a survival curve at each event time from a baseline term and a quadratic
 * form in the covariates' accumulated distance from the risk-set means. The means, hazard
 * increments and baseline term do not depend on the query, so they are computed first and can
 * serve many queries; curveVariance takes them ready-made from the group and adds the part that
 * depends on the covariates. Nothing is kept between calls: results go only to the caller's
 * arrays. Running sums continue from the values as stored in Real, so the order of rounding is
 * part of the result.
 */
#include "analysis/survival_variance.h"

#include <algorithm>
#include <cmath>

#include "numeric/column_major.h"

namespace pctdiff {

// A row whose risk sum is zero keeps what the caller put in e. varianceUnderCovariates reads rows
// 1..KE without exception, so e needs a value there beforehand. Example: s1 = 10 and s0 = 4 give
// 2.5.
template <class Real>
void riskSetMeans(int KE, int nef, const Real* s0, const Real* s1, int LDS1, Real* e, int LDE) {
  Vec1<const Real> riskSum(s0);
  ColMajor<const Real> weightedSum(s1, LDS1);
  ColMajor<Real> mean(e, LDE);
  for (int i = 1; i <= KE; ++i) {
    // The means are the ratios of the rounded sums.
    if (riskSum(i) == 0) continue;
    for (int k = 1; k <= nef; ++k) {
      mean(i, k) = static_cast<Real>(static_cast<double>(weightedSum(i, k)) / riskSum(i));
    }
  }
}

// Each s0(i) must be nonzero, as it divides the increment. Example: H = 0.1, 0.3 and s0 = 10, 5
// give dH = 0.1, 0.2 and VA = 0.01, then 0.01 + 0.2 / 5 = 0.05.
template <class Real>
void baselineVariance(int KE, const Real* H, const Real* s0, Real* dH, Real* VA) {
  Vec1<const Real> cumulative(H);
  Vec1<const Real> riskSum(s0);
  Vec1<Real> increment(dH);
  Vec1<Real> baseline(VA);
  Real previousH = 0;
  Real previousVA = 0;
  for (int i = 1; i <= KE; ++i) {
    increment(i) = cumulative(i) - previousH;
    previousH = cumulative(i);
    baseline(i) = static_cast<Real>(previousVA + static_cast<double>(increment(i)) / riskSum(i));
    // Carries the rounded value, not the double sum, so each VA(i) follows from the stored
    // VA(i-1).
    previousVA = baseline(i);
  }
}

// Rows must be taken in ascending order, since each row of G extends the one before. Example with
// one covariate: z = 2, e = 1.5, dH = 0.2 give G(1) = 0.1; V = 4 gives QF = 0.04; with VA = 0.05,
// S = 0.9 and LPZ = 0, VS = 0.81 * 0.09 = 0.0729. With nef = 0 the form is 0 and VA alone remains.
template <class Real>
void varianceUnderCovariates(int KE,
                             int nef,
                             const Real* e,
                             int LDE,
                             const Real* dH,
                             const Real* VA,
                             const Real* S,
                             const Real* z,
                             Real LPZ,
                             const Real* V,
                             int LDV,
                             Real* G,
                             int LDG,
                             Real* QF,
                             Real* VS) {
  Vec1<const Real> increment(dH);
  Vec1<const Real> baseline(VA);
  Vec1<const Real> survival(S);
  Vec1<const Real> covariate(z);
  ColMajor<const Real> mean(e, LDE);
  ColMajor<const Real> covariance(V, LDV);
  ColMajor<Real> distance(G, LDG);
  Vec1<Real> quadraticForm(QF);
  Vec1<Real> variance(VS);
  // The square of exp(LPZ), the same at every event time, hence outside the loop.
  const double scale = std::exp(2.0 * static_cast<double>(LPZ));
  for (int i = 1; i <= KE; ++i) {
    const double deltaH = increment(i);
    for (int k = 1; k <= nef; ++k) {
      // G has no row 0, so the first step starts from zero instead of reading before the array.
      const double previous = i > 1 ? distance(i - 1, k) : 0.0;
      distance(i, k) =
          static_cast<Real>(previous + (static_cast<double>(covariate(k)) - mean(i, k)) * deltaH);
    }
    // Needs the whole of row i of G, so it cannot be merged into the loop above.
    double form = 0.0;
    for (int k = 1; k <= nef; ++k) {
      // Runs over the full square of V, so both triangles must be filled.
      for (int l = 1; l <= nef; ++l) {
        form += static_cast<double>(distance(i, l)) * covariance(l, k) * distance(i, k);
      }
    }
    quadraticForm(i) = static_cast<Real>(form);
    const double s = survival(i);
    variance(i) =
        static_cast<Real>(s * s * scale * (static_cast<double>(baseline(i)) + quadraticForm(i)));
  }
}

// The vectors are resized and overwritten, so they can be reused between queries, but pointers
// into them may become invalid. KE must not be negative.
template <class Real>
void curveVariance(const GroupEventTimes<Real>& group,
                   int nef,
                   const Real* z,
                   Real LPZ,
                   const Real* V,
                   int LDV,
                   const Real* S,
                   std::vector<Real>& G,
                   std::vector<Real>& QF,
                   std::vector<Real>& VS) {
  const int KE = group.KE;
  const auto steps = static_cast<std::size_t>(KE);
  // Widening before the product keeps KE * nef from overflowing int. At least one column is
  // allocated, even with no covariates.
  G.assign(steps * static_cast<std::size_t>(std::max(nef, 1)), 0);
  QF.assign(steps, 0);
  VS.assign(steps, 0);
  // The leading dimension is KE, so group.e must be stored with exactly KE rows per column; the
  // floor of 1 keeps it positive when KE is 0 and no row is visited.
  varianceUnderCovariates(KE,
                          nef,
                          group.e.data(),
                          std::max(KE, 1),
                          group.dH.data(),
                          group.VA.data(),
                          S,
                          z,
                          LPZ,
                          V,
                          LDV,
                          G.data(),
                          std::max(KE, 1),
                          QF.data(),
                          VS.data());
}

// The template bodies are in this source file, so other sources can link only to the
// instantiations listed here; another Real type needs its own.
template void riskSetMeans<float>(int, int, const float*, const float*, int, float*, int);
template void riskSetMeans<double>(int, int, const double*, const double*, int, double*, int);
template void baselineVariance<float>(int, const float*, const float*, float*, float*);
template void baselineVariance<double>(int, const double*, const double*, double*, double*);
template void varianceUnderCovariates<float>(int,
                                             int,
                                             const float*,
                                             int,
                                             const float*,
                                             const float*,
                                             const float*,
                                             const float*,
                                             float,
                                             const float*,
                                             int,
                                             float*,
                                             int,
                                             float*,
                                             float*);
template void varianceUnderCovariates<double>(int,
                                              int,
                                              const double*,
                                              int,
                                              const double*,
                                              const double*,
                                              const double*,
                                              const double*,
                                              double,
                                              const double*,
                                              int,
                                              double*,
                                              int,
                                              double*,
                                              double*);

template void curveVariance<float>(const GroupEventTimes<float>&,
                                   int,
                                   const float*,
                                   float,
                                   const float*,
                                   int,
                                   const float*,
                                   std::vector<float>&,
                                   std::vector<float>&,
                                   std::vector<float>&);
template void curveVariance<double>(const GroupEventTimes<double>&,
                                    int,
                                    const double*,
                                    double,
                                    const double*,
                                    int,
                                    const double*,
                                    std::vector<double>&,
                                    std::vector<double>&,
                                    std::vector<double>&);

}  // namespace pctdiff
