#include "engine/adjusted_study.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/group_summaries.h"
#include "engine/parallel_tasks.h"
#include "numeric/column_major.h"
#include "numeric/uninitialized_vector.h"

namespace pctdiff {

namespace {

// One group of the data: its rows sorted by time (ties in the order of the
// data) as the matrix summarizeEventTimes reads (time, converted status with
// 0 = event, the group, the covariates centred at xbar), their linear
// predictors beta'(x - xbar), then the summaries.
AdjustedGroup buildGroup(const CoxData& data,
                         int which,
                         const std::vector<double>& beta,
                         const std::vector<double>& xbar,
                         std::vector<int>& rows) {
  AdjustedGroup group;
  // By time, ties in the order of the data: the pairs of time and row
  // sort as a stable sort by time orders the rows, and read the times in
  // order rather than through the rows.
  std::vector<std::pair<double, int>> byTime;
  for (int r = 0; r < data.N; ++r) {
    if (data.stratum[r] == which) byTime.emplace_back(data.time[r], r);
  }
  std::sort(byTime.begin(), byTime.end());
  rows.clear();
  rows.reserve(byTime.size());
  for (const auto& [time, r] : byTime) rows.push_back(r);
  const int n = static_cast<int>(rows.size());
  group.n = n;
  if (n == 0) return group;
  const int nef = data.NEF;
  // Every entry is written below: no zeros first.
  UninitializedVector<double> matrix(static_cast<std::size_t>(n) *
                                     static_cast<std::size_t>(nef + 3));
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
  UninitializedVector<double> eta(static_cast<std::size_t>(n));
  rowPredictors(n, nef, matrix.data(), n, beta.data(), eta.data());
  static_cast<GroupEventTimes<double>&>(group) =
      summarizeEventTimes(n, nef, matrix.data(), eta.data());
  const int ld = std::max(group.KE, 1);
  group.E.assign(static_cast<std::size_t>(ld) * static_cast<std::size_t>(nef), 0.0);
  ColMajor<const double> e(group.e.data(), ld);
  ColMajor<double> E(group.E.data(), ld);
  for (int k = 1; k <= nef; ++k) {
    double running = 0.0;
    for (int i = 1; i <= group.KE; ++i) {
      running += e(i, k) * group.dH[static_cast<std::size_t>(i - 1)];
      E(i, k) = running;
    }
  }
  return group;
}

// Each row's step in its group (the number of the group's event times at
// or before its time), from the group's rows in time order (`rows`, as
// buildGroup sorts them): one pass along the rows and the event times.
void groupSteps(const CoxData& data,
                const AdjustedGroup& group,
                const std::vector<int>& rows,
                std::vector<int>& step) {
  std::size_t reached = 0;
  for (const int r : rows) {
    const double t = data.time[r];
    while (reached < group.tau.size() && group.tau[reached] <= t) ++reached;
    step[static_cast<std::size_t>(r)] = static_cast<int>(reached);
  }
}

// The rows' entries, from the groups' summaries and the rows' steps.
StudyRows studyRows(const CoxData& data, const AdjustedStudy& study, std::vector<int> steps) {
  StudyRows rows;
  const int n = data.N;
  const int nef = data.NEF;
  const int ld = std::max(n, 1);
  rows.n = n;
  rows.group.assign(data.stratum, data.stratum + n);
  rows.time.assign(data.time, data.time + n);
  rows.event.resize(static_cast<std::size_t>(n));
  rows.step = std::move(steps);
  rows.r.resize(static_cast<std::size_t>(n));
  rows.xc.resize(static_cast<std::size_t>(ld) * static_cast<std::size_t>(nef));
  rows.B.resize(rows.xc.size());
  ColMajor<const double> X(data.X, data.LDX);
  ColMajor<double> xc(rows.xc.data(), ld);
  ColMajor<double> B(rows.B.data(), ld);
  ColMajor<const double> V(study.cov().data(), std::max(nef, 1));
  std::vector<double> U(static_cast<std::size_t>(nef));
  for (int l = 1; l <= n; ++l) {
    const auto at = static_cast<std::size_t>(l - 1);
    const int which = data.stratum[at];
    const bool event = data.event[at] == 1;
    rows.event[at] = event ? 1 : 0;
    double eta = 0.0;
    for (int k = 1; k <= nef; ++k) {
      xc(l, k) = X(l, k) - study.means()[static_cast<std::size_t>(k - 1)];
      eta += study.beta()[static_cast<std::size_t>(k - 1)] * xc(l, k);
    }
    const double r = std::exp(eta);
    rows.r[at] = r;
    if (which != 1 && which != 2) continue;
    const AdjustedGroup& group = study.group(which);
    const int step = rows.step[at];
    ColMajor<const double> e(group.e.data(), std::max(group.KE, 1));
    ColMajor<const double> E(group.E.data(), std::max(group.KE, 1));
    const double H = step == 0 ? 0.0 : group.H[static_cast<std::size_t>(step - 1)];
    for (int k = 1; k <= nef; ++k) {
      const double Ek = step == 0 ? 0.0 : E(step, k);
      double u = -r * (xc(l, k) * H - Ek);
      if (event) u += xc(l, k) - e(step, k);
      U[static_cast<std::size_t>(k - 1)] = u;
    }
    for (int k = 1; k <= nef; ++k) {
      double b = 0.0;
      for (int m = 1; m <= nef; ++m) b += V(k, m) * U[static_cast<std::size_t>(m - 1)];
      B(l, k) = b;
    }
  }
  return rows;
}

}  // namespace

AdjustedStudy makeAdjustedStudy(const CoxData& data, const CoxFit& fit, int threads) {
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
  std::vector<int> rows1;
  std::vector<int> rows2;
  // The groups are built apart from each other, on two threads when given.
  runParallelTasks(2, threads < 1 ? 2 : std::min(threads, 2), [&](std::int64_t which, int) {
    if (which == 0) {
      study.group1_ = buildGroup(data, 1, study.beta_, study.means_, rows1);
    } else {
      study.group2_ = buildGroup(data, 2, study.beta_, study.means_, rows2);
    }
  });
  // A row of neither group keeps step 0.
  std::vector<int> steps(static_cast<std::size_t>(data.N), 0);
  groupSteps(data, study.group1_, rows1, steps);
  groupSteps(data, study.group2_, rows2, steps);
  study.rows_ = studyRows(data, study, std::move(steps));
  return study;
}

int AdjustedStudy::atRisk(int which, double t) const {
  const std::vector<double>& times = group(which).times;
  return static_cast<int>(times.end() - std::lower_bound(times.begin(), times.end(), t));
}

}  // namespace pctdiff
