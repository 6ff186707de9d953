#include "engine/adjusted_study.h"

#include <algorithm>

#include "engine/group_summaries.h"
#include "numeric/column_major.h"

namespace pctdiff {

namespace {

// One group of the data: its rows sorted by time (ties in the order of the
// data) as the matrix summarizeEventTimes reads (time, converted status with
// 0 = event, the group, the covariates centred at xbar), their linear
// predictors beta'(x - xbar), then the summaries.
AdjustedGroup buildGroup(const CoxData& data,
                         int which,
                         const std::vector<double>& beta,
                         const std::vector<double>& xbar) {
  AdjustedGroup group;
  std::vector<int> rows;
  for (int r = 0; r < data.N; ++r) {
    if (data.stratum[r] == which) rows.push_back(r);
  }
  std::stable_sort(
      rows.begin(), rows.end(), [&](int a, int b) { return data.time[a] < data.time[b]; });
  const int n = static_cast<int>(rows.size());
  group.n = n;
  if (n == 0) return group;
  const int nef = data.NEF;
  std::vector<double> matrix(static_cast<std::size_t>(n) * static_cast<std::size_t>(nef + 3));
  ColMajor<double> A(matrix.data(), n);
  ColMajor<const double> X(data.X, data.LDX);
  for (int j = 1; j <= n; ++j) {
    const int r = rows[static_cast<std::size_t>(j - 1)];
    A(j, 1) = data.time[r];
    const bool event = data.event[r] == 1;
    A(j, 2) = event ? 0.0 : 1.0;
    A(j, 3) = which;
    for (int k = 1; k <= nef; ++k) {
      A(j, k + 3) = X(r + 1, k) - xbar[static_cast<std::size_t>(k - 1)];
    }
    group.times.push_back(data.time[r]);
    if (!event) group.censorTimes.push_back(data.time[r]);
  }
  std::vector<double> eta(static_cast<std::size_t>(n));
  rowPredictors(n, nef, matrix.data(), n, beta.data(), eta.data());
  static_cast<GroupEventTimes<double>&>(group) =
      summarizeEventTimes(n, nef, matrix.data(), eta.data());
  return group;
}

}  // namespace

AdjustedStudy makeAdjustedStudy(const CoxData& data, const CoxFit& fit) {
  AdjustedStudy study;
  const int nef = data.NEF;
  const auto covariates = static_cast<std::size_t>(nef);
  const auto ld = static_cast<std::size_t>(std::max(nef, 1));
  study.nef_ = nef;
  study.beta_ = fit.beta;
  study.beta_.resize(covariates, 0.0);
  study.means_ = fit.means;
  study.means_.resize(covariates, 0.0);
  study.cov_ = fit.cov;
  study.cov_.resize(ld * ld, 0.0);
  study.group1_ = buildGroup(data, 1, study.beta_, study.means_);
  study.group2_ = buildGroup(data, 2, study.beta_, study.means_);
  return study;
}

int AdjustedStudy::atRisk(int which, double t) const {
  const std::vector<double>& times = group(which).times;
  return static_cast<int>(times.end() - std::lower_bound(times.begin(), times.end(), t));
}

}  // namespace pctdiff
