#include "engine/adjusted_study.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "engine/group_summaries.h"
#include "engine/parallel_tasks.h"
#include "numeric/column_major.h"
#include "numeric/uninitialized_vector.h"

namespace pctdiff {

namespace {

// The 0-based rows of group WHICH sorted by time, ties in the order of the
// data: the pairs of time and row sort as a stable sort by time orders the
// rows, and read the times in order rather than through the rows.
// BYTIME is work space; ROWS is replaced.
void rowsByTime(const CoxData& data,
                int which,
                std::vector<std::pair<double, int>>& byTime,
                std::vector<int>& rows) {
  byTime.clear();
  for (int r = 0; r < data.N; ++r) {
    if (data.stratum[r] == which) byTime.emplace_back(data.time[r], r);
  }
  std::sort(byTime.begin(), byTime.end());
  rows.clear();
  for (const auto& [time, r] : byTime) rows.push_back(r);
}

// The start of group WHICH's summaries in GROUP: its rows by time in
// space.rows (returned), its size, and every array emptied. ANYRESAMPLE
// makes room in the censored times for every row (a resample of the group
// can draw more censored rows than it has).
const std::vector<int>& startGroup(const CoxData& data,
                                   int which,
                                   bool anyResample,
                                   AdjustedStudySpace& space,
                                   AdjustedGroup& group) {
  const auto slot = static_cast<std::size_t>(which - 1);
  std::vector<int>& rows = space.rows[slot];
  rowsByTime(data, which, space.byTime[slot], rows);
  group.n = static_cast<int>(rows.size());
  group.KE = 0;
  for (std::vector<double>* member : {&group.tau,
                                      &group.d,
                                      &group.s0,
                                      &group.e,
                                      &group.h,
                                      &group.H,
                                      &group.dH,
                                      &group.VA,
                                      &group.eventMean,
                                      &group.tiedH,
                                      &group.tiedE,
                                      &group.E,
                                      &group.censorTimes,
                                      &group.times}) {
    member->clear();
  }
  if (anyResample) group.censorTimes.reserve(rows.size());
  return rows;
}

// One group of the data: its rows sorted by time (ties in the order of the
// data) as the matrix summarizeEventTimes reads (time, converted status with
// 0 = event, the group, the covariates centred at xbar), their linear
// predictors beta'(x - xbar), then the summaries, into GROUP (every member
// replaced) with SPACE's arrays of group WHICH; the rows by time in
// space.rows (startGroup).
void buildGroup(const CoxData& data,
                int which,
                const std::vector<double>& beta,
                const std::vector<double>& xbar,
                bool anyResample,
                AdjustedStudySpace& space,
                AdjustedGroup& group) {
  const auto slot = static_cast<std::size_t>(which - 1);
  const std::vector<int>& rows = startGroup(data, which, anyResample, space, group);
  const int n = group.n;
  const int nef = data.NEF;
  if (n == 0) return;  // no rows: no summaries
  // Every entry is written below: no zeros first.
  UninitializedVector<double>& matrix = space.matrix[slot];
  matrix.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(nef + 3));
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
  UninitializedVector<double>& eta = space.eta[slot];
  eta.resize(static_cast<std::size_t>(n));
  rowPredictors(n, nef, matrix.data(), n, beta.data(), eta.data());
  summarizeEventTimes(n, nef, matrix.data(), eta.data(), group, space.summaries[slot]);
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
}

// One group's summaries with case weights or Efron's ties, as the header
// writes them: the rows sorted by time, walked from the last time back so
// that the risk sums grow, each event time's terms formed from its sums;
// into GROUP (every member replaced) with SPACE's arrays of group WHICH, as
// buildGroup.
void generalGroup(const CoxData& data,
                  int which,
                  const std::vector<double>& beta,
                  const std::vector<double>& xbar,
                  bool efron,
                  bool anyResample,
                  AdjustedStudySpace& space,
                  AdjustedGroup& group) {
  const auto slot = static_cast<std::size_t>(which - 1);
  const std::vector<int>& rows = startGroup(data, which, anyResample, space, group);
  const int n = group.n;
  const int nef = data.NEF;
  ColMajor<const double> X(data.X, data.LDX);
  for (const int r : rows) {
    group.times.push_back(data.time[r]);
    if (data.event[r] != 1) group.censorTimes.push_back(data.time[r]);
  }
  // The event times descending, with their terms, reversed at the end.
  GeneralGroupWork& work = space.general[slot];
  std::vector<double>& tau = work.tau;
  std::vector<double>& dw = work.dw;
  std::vector<double>& dH = work.dH;
  std::vector<double>& dVA = work.dVA;
  std::vector<double>& dE = work.dE;
  std::vector<double>& eventMean = work.eventMean;
  std::vector<double>& tiedH = work.tiedH;
  std::vector<double>& tiedE = work.tiedE;
  for (std::vector<double>* each : {&tau, &dw, &dH, &dVA, &dE, &eventMean, &tiedH, &tiedE}) {
    each->clear();
  }
  std::vector<double>& s1 = work.s1;
  std::vector<double>& t1 = work.t1;
  std::vector<double>& xc = work.xc;
  s1.assign(static_cast<std::size_t>(nef), 0.0);
  t1.assign(static_cast<std::size_t>(nef), 0.0);
  xc.assign(static_cast<std::size_t>(nef), 0.0);
  double s0 = 0.0;
  int i = n - 1;
  while (i >= 0) {
    const double t = data.time[rows[static_cast<std::size_t>(i)]];
    double t0 = 0.0;
    double weight = 0.0;
    int events = 0;
    std::fill(t1.begin(), t1.end(), 0.0);
    for (; i >= 0 && data.time[rows[static_cast<std::size_t>(i)]] == t; --i) {
      const int r = rows[static_cast<std::size_t>(i)];
      double eta = 0.0;
      for (int k = 1; k <= nef; ++k) {
        xc[static_cast<std::size_t>(k - 1)] = X(r + 1, k) - xbar[static_cast<std::size_t>(k - 1)];
        eta += beta[static_cast<std::size_t>(k - 1)] * xc[static_cast<std::size_t>(k - 1)];
      }
      const double w = data.weight == nullptr ? 1.0 : data.weight[r];
      const double wr = w * std::exp(eta);
      s0 += wr;
      for (int k = 0; k < nef; ++k)
        s1[static_cast<std::size_t>(k)] += wr * xc[static_cast<std::size_t>(k)];
      if (data.event[r] != 1) continue;
      ++events;
      weight += w;
      t0 += wr;
      for (int k = 0; k < nef; ++k)
        t1[static_cast<std::size_t>(k)] += wr * xc[static_cast<std::size_t>(k)];
    }
    if (events == 0) continue;
    const int terms = efron ? events : 1;
    const double share = weight / terms;
    double hazard = 0.0;
    double variance = 0.0;
    double tiedHazard = 0.0;
    std::vector<double>& mean = work.mean;
    std::vector<double>& ownMean = work.ownMean;
    std::vector<double>& tiedMean = work.tiedMean;
    mean.assign(static_cast<std::size_t>(nef), 0.0);
    ownMean.assign(static_cast<std::size_t>(nef), 0.0);
    tiedMean.assign(static_cast<std::size_t>(nef), 0.0);
    for (int term = 0; term < terms; ++term) {
      const double f = static_cast<double>(term) / events;
      const double risk = s0 - f * t0;
      const double increment = share / risk;
      hazard += increment;
      variance += increment / risk;
      tiedHazard += (1.0 - f) * increment;
      for (int k = 0; k < nef; ++k) {
        const auto at = static_cast<std::size_t>(k);
        const double xk = (s1[at] - f * t1[at]) / risk;
        mean[at] += increment * xk;
        ownMean[at] += xk / terms;
        tiedMean[at] += (1.0 - f) * increment * xk;
      }
    }
    tau.push_back(t);
    dw.push_back(weight);
    dH.push_back(hazard);
    dVA.push_back(variance);
    tiedH.push_back(tiedHazard);
    dE.insert(dE.end(), mean.begin(), mean.end());
    eventMean.insert(eventMean.end(), ownMean.begin(), ownMean.end());
    tiedE.insert(tiedE.end(), tiedMean.begin(), tiedMean.end());
  }
  const int KE = static_cast<int>(tau.size());
  group.KE = KE;
  const auto ld = static_cast<std::size_t>(std::max(KE, 1));
  const auto cells = ld * static_cast<std::size_t>(nef);
  group.e.assign(cells, 0.0);
  group.E.assign(cells, 0.0);
  group.eventMean.assign(cells, 0.0);
  group.tiedE.assign(cells, 0.0);
  ColMajor<double> e(group.e.data(), static_cast<int>(ld));
  ColMajor<double> E(group.E.data(), static_cast<int>(ld));
  ColMajor<double> own(group.eventMean.data(), static_cast<int>(ld));
  ColMajor<double> tied(group.tiedE.data(), static_cast<int>(ld));
  double H = 0.0;
  double VA = 0.0;
  std::vector<double>& running = work.running;
  running.assign(static_cast<std::size_t>(nef), 0.0);
  for (int j = 1; j <= KE; ++j) {
    const auto source = static_cast<std::size_t>(KE - j);
    group.tau.push_back(tau[source]);
    group.d.push_back(dw[source]);
    group.h.push_back(dH[source]);
    group.dH.push_back(dH[source]);
    H += dH[source];
    VA += dVA[source];
    group.H.push_back(H);
    group.VA.push_back(VA);
    group.s0.push_back(dH[source] / dVA[source]);
    group.tiedH.push_back(tiedH[source]);
    for (int k = 1; k <= nef; ++k) {
      const std::size_t at =
          source * static_cast<std::size_t>(nef) + static_cast<std::size_t>(k - 1);
      e(j, k) = dE[at] / dH[source];
      running[static_cast<std::size_t>(k - 1)] += dE[at];
      E(j, k) = running[static_cast<std::size_t>(k - 1)];
      own(j, k) = eventMean[at];
      tied(j, k) = tiedE[at];
    }
  }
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

// The rows' entries into ROWS, from the groups' summaries and the rows'
// steps (already in rows.step); U is work space.
void studyRows(const CoxData& data,
               const AdjustedStudy& study,
               StudyRows& rows,
               std::vector<double>& U) {
  const int n = data.N;
  const int nef = data.NEF;
  const int ld = std::max(n, 1);
  rows.n = n;
  rows.w.clear();
  rows.cluster.clear();
  if (data.weight != nullptr) rows.w.assign(data.weight, data.weight + n);
  if (data.cluster != nullptr) rows.cluster.assign(data.cluster, data.cluster + n);
  rows.group.assign(data.stratum, data.stratum + n);
  rows.time.assign(data.time, data.time + n);
  rows.event.resize(static_cast<std::size_t>(n));
  rows.r.resize(static_cast<std::size_t>(n));
  rows.xc.resize(static_cast<std::size_t>(ld) * static_cast<std::size_t>(nef));
  rows.B.resize(rows.xc.size());
  ColMajor<const double> X(data.X, data.LDX);
  ColMajor<double> xc(rows.xc.data(), ld);
  ColMajor<double> B(rows.B.data(), ld);
  ColMajor<const double> V(study.cov().data(), std::max(nef, 1));
  U.assign(static_cast<std::size_t>(nef), 0.0);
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
    if (!group.tiedH.empty() && event) {
      // A tied event was at risk for its own time's tied hazard only, and
      // its own mean is the terms' average.
      ColMajor<const double> own(group.eventMean.data(), std::max(group.KE, 1));
      ColMajor<const double> tied(group.tiedE.data(), std::max(group.KE, 1));
      const auto at = static_cast<std::size_t>(step - 1);
      const double before = step == 1 ? 0.0 : group.H[at - 1];
      const double atRisk = before + group.tiedH[at];
      for (int k = 1; k <= nef; ++k) {
        const double Ek = (step == 1 ? 0.0 : E(step - 1, k)) + tied(step, k);
        U[static_cast<std::size_t>(k - 1)] = xc(l, k) - own(step, k) - r * (xc(l, k) * atRisk - Ek);
      }
    } else {
      for (int k = 1; k <= nef; ++k) {
        const double Ek = step == 0 ? 0.0 : E(step, k);
        double u = -r * (xc(l, k) * H - Ek);
        if (event) u += xc(l, k) - e(step, k);
        U[static_cast<std::size_t>(k - 1)] = u;
      }
    }
    const double weight = rows.w.empty() ? 1.0 : rows.w[at];
    for (int k = 1; k <= nef; ++k) {
      double b = 0.0;
      for (int m = 1; m <= nef; ++m) b += V(k, m) * U[static_cast<std::size_t>(m - 1)];
      B(l, k) = rows.w.empty() ? b : weight * b;
    }
  }
}

}  // namespace

AdjustedStudy makeAdjustedStudy(const CoxData& data, const CoxFit& fit, int threads) {
  AdjustedStudy study;
  AdjustedStudySpace space;
  space.once = true;
  makeAdjustedStudy(data, fit, study, space, threads);
  return study;
}

void makeAdjustedStudy(const CoxData& data,
                       const CoxFit& fit,
                       AdjustedStudy& study,
                       AdjustedStudySpace& space,
                       int threads) {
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
  study.ties_ = fit.ties;
  study.robust_ = false;
  const bool general = data.weight != nullptr || fit.ties == CoxTies::kEfron;
  const bool efron = fit.ties == CoxTies::kEfron;
  // The groups are built apart from each other, on two threads when given.
  const auto build = [&](std::int64_t which, int) {
    AdjustedGroup& group = which == 0 ? study.group1_ : study.group2_;
    const int g = static_cast<int>(which) + 1;
    if (general) {
      generalGroup(data, g, study.beta_, study.means_, efron, !space.once, space, group);
    } else {
      buildGroup(data, g, study.beta_, study.means_, !space.once, space, group);
    }
  };
  const int workers = threads < 1 ? 2 : std::min(threads, 2);
  if (workers == 1) {
    build(0, 0);
    build(1, 0);
  } else {
    runParallelTasks(2, workers, build);
  }
  // A row of neither group keeps step 0.
  std::vector<int>& steps = study.rows_.step;
  steps.assign(static_cast<std::size_t>(data.N), 0);
  groupSteps(data, study.group1_, space.rows[0], steps);
  groupSteps(data, study.group2_, space.rows[1], steps);
  studyRows(data, study, study.rows_, space.influence);
  study.naiveCov_ = study.cov_;
  if (data.robust()) {
    study.robust_ = true;
    study.cov_ = robustCovariance(study.rows_, nef);
  }
}

std::vector<double> robustCovariance(const StudyRows& rows, int nef) {
  const int ld = std::max(nef, 1);
  const int ldB = std::max(rows.n, 1);
  ColMajor<const double> B(rows.B.data(), ldB);
  const auto P = static_cast<std::size_t>(nef);
  const auto at = [ld](int k, int j) {
    return static_cast<std::size_t>(k) * static_cast<std::size_t>(ld) + static_cast<std::size_t>(j);
  };
  // Each group's part on its own, the two added at the end, so that the
  // study with its groups exchanged (each group's rows in the same order)
  // gives the same bits: a sum of two terms does not depend on their order.
  std::vector<double> cov(static_cast<std::size_t>(ld) * static_cast<std::size_t>(ld), 0.0);
  if (rows.cluster.empty()) {
    std::array<std::vector<double>, 2> part;
    for (std::vector<double>& each : part) each.assign(cov.size(), 0.0);
    for (int l = 1; l <= rows.n; ++l) {
      const int group = rows.group[static_cast<std::size_t>(l - 1)];
      if (group != 1 && group != 2) continue;
      std::vector<double>& into = part[static_cast<std::size_t>(group - 1)];
      for (int k = 0; k < nef; ++k) {
        for (int j = 0; j < nef; ++j) into[at(k, j)] += B(l, k + 1) * B(l, j + 1);
      }
    }
    for (std::size_t i = 0; i < cov.size(); ++i) cov[i] = part[0][i] + part[1][i];
    return cov;
  }
  // With clusters: each cluster's influence, the sum of its rows' in each
  // group added, then the squares summed over the clusters in their order,
  // which is the data's and not the groups'.
  int clusters = 0;
  for (const int c : rows.cluster) clusters = std::max(clusters, c + 1);
  std::array<std::vector<double>, 2> sums;
  for (std::vector<double>& each : sums) each.assign(static_cast<std::size_t>(clusters) * P, 0.0);
  for (int l = 1; l <= rows.n; ++l) {
    const int group = rows.group[static_cast<std::size_t>(l - 1)];
    if (group != 1 && group != 2) continue;
    const auto c = static_cast<std::size_t>(rows.cluster[static_cast<std::size_t>(l - 1)]);
    for (int k = 0; k < nef; ++k) {
      sums[static_cast<std::size_t>(group - 1)][c * P + static_cast<std::size_t>(k)] += B(l, k + 1);
    }
  }
  std::vector<double> u(P);
  for (std::size_t c = 0; c < static_cast<std::size_t>(clusters); ++c) {
    for (std::size_t k = 0; k < P; ++k) u[k] = sums[0][c * P + k] + sums[1][c * P + k];
    for (int k = 0; k < nef; ++k) {
      for (int j = 0; j < nef; ++j) {
        cov[at(k, j)] += u[static_cast<std::size_t>(k)] * u[static_cast<std::size_t>(j)];
      }
    }
  }
  return cov;
}

int AdjustedStudy::atRisk(int which, double t) const {
  const std::vector<double>& times = group(which).times;
  return static_cast<int>(times.end() - std::lower_bound(times.begin(), times.end(), t));
}

}  // namespace pctdiff
