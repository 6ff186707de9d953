/*
 * Builds the variance of one group's survival curve in two stages. riskSetMeans and
 * baselineVariance prepare quantities that do not depend on the query, and varianceUnderCovariates
 * joins them with the query's covariates, linear predictor, covariance and curve. curveVariance
 * sizes the outputs and hands over the e, dH and VA held in the group, so those must be filled
 * before it is called. Event times are taken in increasing order, because the running sums at each
 * one start from the values stored for the one before.
 */
#include "engine/survival_variance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numeric/column_major.h"
#include "numeric/small_buffer.h"

namespace pctdiff {

// varianceUnderCovariates reads every row of e, so a row skipped here for a zero risk sum must
// already hold a usable value.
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

// With H = 0.1, 0.3 and s0 = 10, 5, dH is 0.1, 0.2 and VA is 0.01, then 0.01 + 0.2 / 5 = 0.05.
// H(i) is read again after dH(i) is written, so the two arrays must not share storage.
template <class Real>
void baselineVariance(int KE, const Real* H, const Real* s0, Real* dH, Real* VA) {
  Vec1<const Real> cumulative(H);
  Vec1<const Real> riskSum(s0);
  Vec1<Real> increment(dH);
  Vec1<Real> baseline(VA);
  Real previousH = 0;
  Real previousVA = 0;
  for (int i = 1; i <= KE; ++i) {
    // Taken back from the rounded cumulative values, so it can differ in its last digits from the
    // increment that was summed into H.
    increment(i) = cumulative(i) - previousH;
    previousH = cumulative(i);
    baseline(i) = static_cast<Real>(previousVA + static_cast<double>(increment(i)) / riskSum(i));
    // The rounded value is carried on, not the double sum, so each VA(i) follows from the stored
    // VA(i-1).
    previousVA = baseline(i);
  }
}

// With one covariate, z = 1, e = 0.5, 0.25, dH = 0.1, 0.2 and V = 4, G is 0.05, then 0.05 + 0.75 *
// 0.2 = 0.2, and QF is 0.01, then 0.16. With LPZ = 0, S(1) = 0.9 and VA(1) = 0.01, VS(1) is 0.81 *
// 0.02 = 0.0162.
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
  // Indexed from 1, so S must point at the value for the first event time; for an array written by
  // survivalCurve that is the entry after S[0].
  Vec1<const Real> survival(S);
  Vec1<const Real> covariate(z);
  ColMajor<const Real> mean(e, LDE);
  ColMajor<const Real> covariance(V, LDV);
  ColMajor<Real> distance(G, LDG);
  Vec1<Real> quadraticForm(QF);
  Vec1<Real> variance(VS);
  const double scale = std::exp(2.0 * static_cast<double>(LPZ));
  // The loop reads z, V and the row G(i-1, .) from copies in double
  // precision (exact conversions), V column by column, instead of from the
  // caller's strided arrays; every value and every operation is the same.
  const auto columns = static_cast<std::size_t>(std::max(nef, 0));
  // A negative nef counts as zero, which keeps the unsigned sizes from wrapping around. Without
  // covariates the form stays 0 and the variance rests on VA alone.
  SmallBuffer<double, kInlineCovariates> covariates(columns);
  SmallBuffer<double, kInlineCovariateMatrix> covariances(columns * columns);
  for (int k = 1; k <= nef; ++k) {
    covariates[static_cast<std::size_t>(k - 1)] = covariate(k);
    for (int l = 1; l <= nef; ++l) {
      // V(l, k) lands at (k-1) * nef + (l-1), so for nef = 3, V(2, 3) goes to 7. Both triangles
      // are read, so V must be filled in full.
      covariances[static_cast<std::size_t>(k - 1) * columns + static_cast<std::size_t>(l - 1)] =
          covariance(l, k);
    }
  }
  SmallBuffer<double, kInlineCovariates> row(columns, 0.0);  // G(i-1, .) as stored, 0 before i = 1
  for (int i = 1; i <= KE; ++i) {
    const double deltaH = increment(i);
    for (std::size_t k = 0; k < columns; ++k) {
      // Rounded to Real before it is carried on, so the next step starts from exactly the G the
      // caller sees; keeping the double would change the float results.
      const auto stored = static_cast<Real>(
          row[k] +
          (covariates[k] - static_cast<double>(mean(i, static_cast<int>(k) + 1))) * deltaH);
      distance(i, static_cast<int>(k) + 1) = stored;
      row[k] = stored;
    }
    // Starts only once the whole row is updated, since each product needs two entries of the same
    // G(i, .). The order of the sums affects the rounding.
    double form = 0.0;
    for (std::size_t k = 0; k < columns; ++k) {
      const double* column = covariances.data() + k * columns;
      for (std::size_t l = 0; l < columns; ++l) form += row[l] * column[l] * row[k];
    }
    quadraticForm(i) = static_cast<Real>(form);
    const double s = survival(i);
    // QF is read back as stored, so VS agrees with the rounded QF that the caller receives.
    variance(i) =
        static_cast<Real>(s * s * scale * (static_cast<double>(baseline(i)) + quadraticForm(i)));
  }
}

// G keeps at least one column even when nef is 0, and the leading dimension stays at least 1 when
// the group has no event times.
template <class Real, class Vector>
void curveVariance(const GroupEventTimes<Real>& group,
                   int nef,
                   const Real* z,
                   Real LPZ,
                   const Real* V,
                   int LDV,
                   const Real* S,
                   Vector& G,
                   Vector& QF,
                   Vector& VS) {
  const int KE = group.KE;
  const auto steps = static_cast<std::size_t>(KE);
  // varianceUnderCovariates writes every entry of QF, VS and G, except G's
  // one column when nef = 0, which is cleared.
  G.resize(steps * static_cast<std::size_t>(std::max(nef, 1)));
  // Resizing need not clear the elements, and a reused vector keeps its old ones, while the loop
  // over covariates writes nothing here.
  if (nef == 0) std::fill(G.begin(), G.end(), Real(0));
  QF.resize(steps);
  VS.resize(steps);
  // The data pointers are taken after the resizes, which may move the storage. G and the group's e
  // share the leading dimension max(KE, 1).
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

// The template bodies are visible in this source file only, so a further Real type needs its own
// instantiation here to link.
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

// Each Real is paired with one vector type; another pairing needs a line of its own.
template void curveVariance<float, std::vector<float>>(const GroupEventTimes<float>&,
                                                       int,
                                                       const float*,
                                                       float,
                                                       const float*,
                                                       int,
                                                       const float*,
                                                       std::vector<float>&,
                                                       std::vector<float>&,
                                                       std::vector<float>&);
template void curveVariance<double, UninitializedVector<double>>(const GroupEventTimes<double>&,
                                                                 int,
                                                                 const double*,
                                                                 double,
                                                                 const double*,
                                                                 int,
                                                                 const double*,
                                                                 UninitializedVector<double>&,
                                                                 UninitializedVector<double>&,
                                                                 UninitializedVector<double>&);

}  // namespace pctdiff
