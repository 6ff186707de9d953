#include "engine/marginal_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric/column_major.h"

namespace pctdiff {

MarginalTarget makeMarginalTarget(const AdjustedStudy& study,
                                  int n,
                                  const double* values,
                                  std::vector<int> studyRow) {
  MarginalTarget target;
  const int nef = study.nef();
  target.n = n;
  target.studyRow = std::move(studyRow);
  target.xc.resize(static_cast<std::size_t>(std::max(n, 1)) * static_cast<std::size_t>(nef));
  target.r.resize(static_cast<std::size_t>(n));
  ColMajor<const double> X(values, std::max(n, 1));
  ColMajor<double> xc(target.xc.data(), std::max(n, 1));
  for (int l = 1; l <= n; ++l) {
    double eta = 0.0;
    for (int k = 1; k <= nef; ++k) {
      const auto at = static_cast<std::size_t>(k - 1);
      xc(l, k) = X(l, k) - study.means()[at];
      eta += study.beta()[at] * xc(l, k);
    }
    target.r[static_cast<std::size_t>(l - 1)] = std::exp(eta);
  }
  return target;
}

MarginalPoints marginalCurve(const AdjustedStudy& /*study*/,
                             const MarginalTarget& /*target*/,
                             int /*group*/,
                             CurveForm /*form*/,
                             const std::vector<double>& times) {
  MarginalPoints points;
  points.survival.assign(times.size(), std::numeric_limits<double>::quiet_NaN());
  points.se.assign(times.size(), std::numeric_limits<double>::quiet_NaN());
  return points;
}

}  // namespace pctdiff
