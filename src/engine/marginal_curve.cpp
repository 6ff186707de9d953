/*
 * Averages a group's model-based survival curve over a target population and measures the sampling
 * error of that average. A target holds centred covariates and relative risks; an estimate
 * combines the averaged curve at one or more steps with given weights, and its constructor
 * prepares the sums from which each study row's influence is read. Those sums come either from a
 * direct pass over rows and entries or from a cheaper series expansion. Variances and covariances
 * are then sums of products of influences over the study's rows. Parallel work is cut into chunks
 * whose number does not depend on the thread count, and their results are added in chunk order.
 */
#include "engine/marginal_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/parallel_tasks.h"
#include "engine/taylor_series.h"
#include "numeric/column_major.h"

namespace pctdiff {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

}  // namespace

// Each row is centred by the study's means before its relative risk is formed. With a mean of 50,
// a coefficient of 0.02 and a value of 60, xc is 10 and r is exp(0.2), about 1.22.
MarginalTarget makeMarginalTarget(const AdjustedStudy& study,
                                  int n,
                                  const double* values,
                                  std::vector<int> studyRow) {
  MarginalTarget target;
  const int nef = study.nef();
  target.n = n;
  target.studyRow = std::move(studyRow);
  if (target.sampled()) {
    // The inverse of studyRow, with -1 for study rows outside the target. For six study rows and
    // studyRow = 2, 5 it becomes -1, -1, 0, -1, -1, 1, which lets influence find a row's place
    // without a search.
    target.targetRowOf.assign(static_cast<std::size_t>(study.rows().n), -1);
    for (std::size_t t = 0; t < target.studyRow.size(); ++t)
      target.targetRowOf[static_cast<std::size_t>(target.studyRow[t])] = static_cast<int>(t);
  }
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

// Rows supplied by the request are passed on with an empty studyRow, as they are tied to no study
// row. Otherwise the whole study or one stratum is gathered in study order, and the row numbers go
// along with the covariates.
MarginalTarget targetOf(const AdjustedStudy& study,
                        const CoxData& data,
                        const TargetRequest& request,
                        int stratum) {
  if (request.kind == TargetKind::kRows) {
    return makeMarginalTarget(study, request.rows, request.values.data(), {});
  }
  const int nef = data.NEF;
  std::vector<int> rows;
  for (int i = 0; i < data.N; ++i) {
    if (request.kind == TargetKind::kStudy || data.stratum[i] == stratum) rows.push_back(i);
  }
  const int n = static_cast<int>(rows.size());
  std::vector<double> covariates(static_cast<std::size_t>(std::max(n, 1)) *
                                 static_cast<std::size_t>(nef));
  ColMajor<double> X(covariates.data(), std::max(n, 1));
  ColMajor<const double> source(data.X, data.LDX);
  for (int t = 1; t <= n; ++t) {
    // The collected row numbers count from 0 and the matrix view from 1, hence the + 1.
    for (int k = 1; k <= nef; ++k) X(t, k) = source(rows[static_cast<std::size_t>(t - 1)] + 1, k);
  }
  return makeMarginalTarget(study, n, covariates.data(), std::move(rows));
}

// Gives K such that a row with relative risk r survives step i with probability exp(-K(i) r).
// Entry 0 stands for the time before the first event, where K = 0. The form other than the
// exponential one is a product: h = 0.1, 0.2 gives K(2) = 0.3285, and exp(-0.3285) = 0.72 = 0.9 *
// 0.8.
std::vector<double> curveExponents(const AdjustedGroup& group, CurveForm form) {
  std::vector<double> K(static_cast<std::size_t>(group.KE) + 1, 0.0);
  double running = 0.0;
  for (int i = 1; i <= group.KE; ++i) {
    const auto at = static_cast<std::size_t>(i - 1);
    if (form == CurveForm::kExponential) {
      running = group.H[at];
    } else {
      // An increment of 1 or more takes the curve to 0 for good.
      const double h = group.h[at];
      // Once infinite, K stays so, because subtracting a later finite logarithm leaves infinity.
      // log1p keeps the digits of a very small h that 1 - h would lose.
      running = h >= 1.0 ? kInfinity : running - std::log1p(-h);
    }
    K[static_cast<std::size_t>(i)] = running;
  }
  return K;
}

// Counts the event times at or before t. With tau = 2, 5, 7, t = 5 gives 2, t = 1 gives 0 and t =
// 9 gives 3, so a time equal to an event time already includes that event.
int stepAt(const AdjustedGroup& group, double t) {
  return static_cast<int>(std::upper_bound(group.tau.begin(), group.tau.end(), t) -
                          group.tau.begin());
}

// Only the addresses of the study and the target are kept, so both must outlive the estimate. The
// steps in the weights must ascend: the runs of fromSeries and the binary search in influence rely
// on it. The body reads weights_ because the parameter has been moved from.
MarginalEstimate::MarginalEstimate(const AdjustedStudy& study,
                                   const MarginalTarget& target,
                                   int group,
                                   CurveForm form,
                                   StepWeights weights,
                                   int threads)
    : study_(&study), target_(&target), group_(group), weights_(std::move(weights)) {
  const AdjustedGroup& curves = study.group(group);
  const int nef = study.nef();
  const std::size_t m = weights_.step.size();
  const std::vector<double> K = curveExponents(curves, form);
  for (const int step : weights_.step) exponent_.push_back(K[static_cast<std::size_t>(step)]);
  // Over the target's rows, in chunks summed apart and added in order:
  // each row's combination, M0 at every entry, and the sums D reads,
  // sum over i of w(i) S r E(step(i)) and of w(i) S r H(step(i)).
  const auto nef_ = static_cast<std::size_t>(nef);
  std::vector<double> EE(m * nef_, 0.0);  // E at each entry's step
  std::vector<double> HH(m, 0.0);
  {
    ColMajor<const double> E(curves.E.data(), std::max(curves.KE, 1));
    for (std::size_t i = 0; i < m; ++i) {
      const int step = weights_.step[i];
      // Step 0 lies before the first event and has no column entry to read; its E and H stay 0.
      if (step == 0) continue;
      HH[i] = curves.H[static_cast<std::size_t>(step - 1)];
      for (std::size_t k = 0; k < nef_; ++k) EE[i * nef_ + k] = E(step, static_cast<int>(k) + 1);
    }
  }
  // Sized before either summing routine runs, since both store row values into it. With a single
  // entry nothing is stored, and influence recomputes the value from that entry's exponent.
  if (m > 1) rowValue_.assign(static_cast<std::size_t>(target.n), 0.0);
  std::vector<double> M0;
  // fromSeries declines before it writes any result, so the direct sum starts from untouched
  // members.
  if (!fromSeries(EE, HH, threads, M0)) sumOverRows(EE, HH, threads, M0);
  // The sums the martingale term reads.
  suffix_.assign(m + 1, 0.0);
  // prefix_[e] sums weight * M0 * VA over the entries before e, and suffix_[e] sums weight * M0
  // from e onwards. With weight * M0 = 2, 3 and VA = 0.1, 0.2, prefix_ is 0, 0.2, 0.8 and suffix_
  // is 5, 3, 0. The extra element makes e = m a valid index.
  prefix_.assign(m + 1, 0.0);
  for (std::size_t i = 0; i < m; ++i) {
    const int step = weights_.step[i];
    const double VA = step == 0 ? 0.0 : curves.VA[static_cast<std::size_t>(step - 1)];
    prefix_[i + 1] = prefix_[i] + weights_.weight[i] * M0[i] * VA;
  }
  for (std::size_t i = m; i-- > 0;) suffix_[i] = suffix_[i + 1] + weights_.weight[i] * M0[i];
}

void MarginalEstimate::sumOverRows(const std::vector<double>& EE,
                                   const std::vector<double>& HH,
                                   int threads,
                                   std::vector<double>& M0) {
  const MarginalTarget& target = *target_;
  const auto nef_ = static_cast<std::size_t>(study_->nef());
  const std::size_t m = weights_.step.size();
  const auto rows = static_cast<std::size_t>(target.n);
  // The chunk count follows from the number of rows alone, so the rounding of the totals is the
  // same for any number of threads. A small target falls back to one chunk.
  const std::size_t chunks =
      std::max<std::size_t>(1, std::min<std::size_t>(kEstimateChunks, rows / kEstimateChunkRows));
  const std::size_t width = m + 2 + 2 * nef_;  // M0, value, sum of w S r H, two NEF sums
  std::vector<double> partial(chunks * width, 0.0);
  ColMajor<const double> xc(target.xc.data(), std::max(target.n, 1));
  // Each task writes only to its own slice of partial and to its own rows of rowValue_, so the
  // tasks need no locking.
  runParallelTasks(static_cast<std::int64_t>(chunks), threads, [&](std::int64_t chunk, int) {
    double* sum = partial.data() + static_cast<std::size_t>(chunk) * width;
    double* M0 = sum;
    double& value = sum[m];
    double& rH = sum[m + 1];
    double* rE = sum + m + 2;
    double* rX = rE + nef_;
    // Integer bounds leave no gap or overlap: 10 rows in 3 chunks give 0 to 3, 3 to 6 and 6 to 10,
    // each end excluded.
    const std::size_t from = rows * static_cast<std::size_t>(chunk) / chunks;
    const std::size_t to = rows * (static_cast<std::size_t>(chunk) + 1) / chunks;
    std::vector<double> rowE(nef_);
    for (std::size_t t = from; t < to; ++t) {
      const double r = target.r[t];
      double combination = 0.0;
      double weightedH = 0.0;
      std::fill(rowE.begin(), rowE.end(), 0.0);
      for (std::size_t i = 0; i < m; ++i) {
        const double S = std::exp(-exponent_[i] * r);
        const double wS = weights_.weight[i] * S;
        combination += wS;
        // Summed without the weight, which the constructor applies when it builds prefix_ and
        // suffix_.
        M0[i] += S * r;
        weightedH += wS * HH[i];
        const double* Ei = EE.data() + i * nef_;
        for (std::size_t k = 0; k < nef_; ++k) rowE[k] += wS * Ei[k];
      }
      if (m > 1) rowValue_[t] = combination;
      value += combination;
      rH += r * weightedH;
      for (std::size_t k = 0; k < nef_; ++k) {
        rE[k] += r * rowE[k];
        rX[k] += r * weightedH * xc(static_cast<int>(t) + 1, static_cast<int>(k) + 1);
      }
    }
  });
  std::vector<double> total(width, 0.0);
  for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
    for (std::size_t e = 0; e < width; ++e) total[e] += partial[chunk * width + e];
  }
  // An empty target divides by 1 and gets a value of 0 instead of NaN.
  const double n = std::max(target.n, 1);
  M0.assign(total.begin(), total.begin() + static_cast<std::ptrdiff_t>(m));
  for (double& v : M0) v /= n;
  value_ = total[m] / n;
  // D = sum over i of w(i) (M0(i) E(i) - H(i) M1(i)) with M1(i) the mean of
  // S r xc: the mean of r (sum w S E) less that of r xc (sum w S H).
  D_.assign(nef_, 0.0);
  for (std::size_t k = 0; k < nef_; ++k) D_[k] = (total[m + 2 + k] - total[m + 2 + nef_ + k]) / n;
}

// Replaces one exponential per row and entry by one per row and run of neighbouring entries.
// Within a run, exp(-K r) is exp(-centre r) times a power series in (K - centre) r, so the rows
// supply moments that all the run's entries share. Returns false when the series cannot be used or
// would not save work.
bool MarginalEstimate::fromSeries(const std::vector<double>& EE,
                                  const std::vector<double>& HH,
                                  int threads,
                                  std::vector<double>& M0) {
  const MarginalTarget& target = *target_;
  const std::size_t m = weights_.step.size();
  if (m < kSeriesEntries || target.n == 0) return false;
  const auto nef = static_cast<std::size_t>(study_->nef());
  double R = 0.0;
  // The largest relative risk sets the run width, so that |K - centre| * r stays within
  // kEstimateReach for every row.
  for (const double r : target.r) R = std::max(R, r);
  for (const double K : exponent_) {
    // An infinite exponent has no finite distance from a centre, so such curves are left to the
    // direct sum.
    if (!std::isfinite(K)) return false;
  }
  const int terms = seriesTerms(kEstimateReach);
  if (terms < 0 || !(R > 0.0)) return false;
  const auto T = static_cast<std::size_t>(terms) + 1;
  // The entries in runs whose exponents lie within kEstimateReach / R of
  // the run's centre (the exponents rise with the steps).
  const double half = kEstimateReach / R;
  std::vector<std::size_t> first;
  std::vector<double> centre;
  for (std::size_t i = 0; i < m; ++i) {
    // A run is centred half a width above its first exponent. With half = 2, exponents 0, 1, 4, 5
    // give a run centred at 2 that takes 0, 1 and 4, and a new one centred at 7 that starts with
    // 5.
    if (first.empty() || exponent_[i] > centre.back() + half) {
      first.push_back(i);
      centre.push_back(exponent_[i] + half);
    }
  }
  // The closing bound lets the last run read first[j + 1] like the others.
  first.push_back(m);
  const std::size_t runs = centre.size();
  // Worth it only when a row's work is less: an exponential and T (NEF + 1)
  // products per run, against an exponential and NEF products per entry.
  const auto work = [&](std::size_t count, std::size_t products) {
    return static_cast<double>(count) * (kExponentialWork + static_cast<double>(products));
  };
  if (!(work(runs, T * (nef + 1)) < work(m, nef))) return false;
  // beta(j, q) = sum over the run's entries of w(i) (-delta(i))^q / q!.
  std::vector<double> beta(runs * T, 0.0);
  for (std::size_t j = 0; j < runs; ++j) {
    for (std::size_t i = first[j]; i < first[j + 1]; ++i) {
      const double delta = exponent_[i] - centre[j];
      double term = weights_.weight[i];
      for (std::size_t q = 0; q < T; ++q) {
        beta[j * T + q] += term;
        // Steps from one power to the next without factorials: weight 1 and delta 2 give 1, -2, 2,
        // -4/3.
        term *= -delta / static_cast<double>(q + 1);
      }
    }
  }
  // Over the target's rows, by chunks added in order: each row's
  // combination exp(-Kc r) sum over q of beta(j, q) r^q, and the moments
  // mu(j, q) = sum of exp(-Kc r) r^(q+1) / q! (and times xc).
  const auto rows = static_cast<std::size_t>(target.n);
  const std::size_t chunks =
      std::max<std::size_t>(1, std::min<std::size_t>(kEstimateChunks, rows / kEstimateChunkRows));
  // Slot 0 holds the sum of the row values; after it come T blocks per run, each with one moment
  // and its NEF covariate versions. With NEF = 2 and T = 3, the block of run 1 and q = 2 starts at
  // 1 + (3 + 2) * 3 = 16.
  const std::size_t width = 1 + runs * T * (1 + nef);
  std::vector<double> partial(chunks * width, 0.0);
  ColMajor<const double> xc(target.xc.data(), std::max(target.n, 1));
  runParallelTasks(static_cast<std::int64_t>(chunks), threads, [&](std::int64_t chunk, int) {
    double* sum = partial.data() + static_cast<std::size_t>(chunk) * width;
    const std::size_t from = rows * static_cast<std::size_t>(chunk) / chunks;
    const std::size_t to = rows * (static_cast<std::size_t>(chunk) + 1) / chunks;
    for (std::size_t t = from; t < to; ++t) {
      const double r = target.r[t];
      double combination = 0.0;
      for (std::size_t j = 0; j < runs; ++j) {
        const double e = std::exp(-centre[j] * r);
        double polynomial = 0.0;
        // Horner's rule from the highest power down; the test before the decrement lets the
        // unsigned q reach 0 and stop.
        for (std::size_t q = T; q-- > 0;) polynomial = beta[j * T + q] + r * polynomial;
        combination += e * polynomial;
        double* mu = sum + 1 + j * T * (1 + nef);
        // Starts with one factor of r already in place, because the moments carry r^(q+1) over q!,
        // not r^q.
        double term = e * r;
        for (std::size_t q = 0; q < T; ++q) {
          mu[q * (1 + nef)] += term;
          for (std::size_t k = 0; k < nef; ++k) {
            mu[q * (1 + nef) + 1 + k] +=
                term * xc(static_cast<int>(t) + 1, static_cast<int>(k) + 1);
          }
          term *= r / static_cast<double>(q + 1);
        }
      }
      rowValue_[t] = combination;
      sum[0] += combination;
    }
  });
  std::vector<double> total(width, 0.0);
  for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
    for (std::size_t e = 0; e < width; ++e) total[e] += partial[chunk * width + e];
  }
  const double n = target.n;
  value_ = total[0] / n;
  // Each entry's M0 and M1 from its run's moments, and D.
  M0.assign(m, 0.0);
  D_.assign(nef, 0.0);
  std::vector<double> M1(nef);
  for (std::size_t j = 0; j < runs; ++j) {
    const double* mu = total.data() + 1 + j * T * (1 + nef);
    for (std::size_t i = first[j]; i < first[j + 1]; ++i) {
      const double delta = exponent_[i] - centre[j];
      double value = 0.0;
      std::fill(M1.begin(), M1.end(), 0.0);
      // The factorials are already in the moments, so this sums mu(q) * (-delta)^q. With delta = 2
      // and moments 5, 3, 1 the value runs 1, 1, 3, which equals 5 - 6 + 4.
      for (std::size_t q = T; q-- > 0;) {
        value = mu[q * (1 + nef)] - delta * value;
        for (std::size_t k = 0; k < nef; ++k) M1[k] = mu[q * (1 + nef) + 1 + k] - delta * M1[k];
      }
      M0[i] = value / n;
      const double w = weights_.weight[i];
      for (std::size_t k = 0; k < nef; ++k) {
        D_[k] += w * (M0[i] * EE[i * nef + k] - HH[i] * (M1[k] / n));
      }
    }
  }
  return true;
}

// Adds up to three parts for study row l, counted from 0: its share in the target's average, its
// effect on the group's baseline hazard, and its effect through the coefficients. The first needs
// a sampled target that contains the row, the second needs the row to belong to this group, and
// the third applies to every row.
double MarginalEstimate::influence(int l) const {
  const StudyRows& rows = study_->rows();
  const auto row = static_cast<std::size_t>(l);
  double phi = 0.0;
  if (target_->sampled()) {
    const int t = target_->targetRowOf[row];
    if (t >= 0) {
      const double own =
          rowValue_.empty()
              ? (weights_.step.empty()
                     ? 0.0
                     : weights_.weight[0] *
                           std::exp(-exponent_[0] * target_->r[static_cast<std::size_t>(t)]))
              : rowValue_[static_cast<std::size_t>(t)];
      phi += (own - value_) / target_->n;
    }
  }
  if (rows.group[row] == group_) {
    const AdjustedGroup& curves = study_->group(group_);
    const int k = rows.step[row];
    // The first entry at or after the row's own step. With entries at steps 2, 5, 9 and a row at
    // step 5, e = 1: prefix_ covers step 2 and suffix_ covers 5 and 9. A row beyond the last entry
    // gets e = 3 and an empty suffix.
    const std::size_t e = static_cast<std::size_t>(
        std::lower_bound(weights_.step.begin(), weights_.step.end(), k) - weights_.step.begin());
    const double VA = k == 0 ? 0.0 : curves.VA[static_cast<std::size_t>(k - 1)];
    // A row is at risk only up to its own step, so entries before it use their own VA and later
    // ones use the row's.
    double martingale = -rows.r[row] * (prefix_[e] + VA * suffix_[e]);
    // Here a nonzero value marks an event, unlike the converted status column of
    // summarizeEventTimes, where 0 does. An event row must have a step of at least 1 for this
    // index to hold.
    if (rows.event[row] != 0) martingale += suffix_[e] / curves.s0[static_cast<std::size_t>(k - 1)];
    // Subtracted because a higher hazard lowers the survival curve.
    phi -= martingale;
  }
  const int nef = study_->nef();
  ColMajor<const double> B(rows.B.data(), std::max(rows.n, 1));
  for (int k = 1; k <= nef; ++k) phi += D_[static_cast<std::size_t>(k - 1)] * B(l + 1, k);
  return phi;
}

void MarginalEstimate::influences(int begin, int end, double* out) const {
  // out is filled from its start: row begin goes to out[0], and end itself is excluded.
  for (int l = begin; l < end; ++l) out[l - begin] = influence(l);
}

namespace {

// The sum over the study's rows of F(l), in chunks summed apart and added
// in order.
template <class Term>
double rowSum(int rows, int threads, const Term& term) {
  const auto n = static_cast<std::size_t>(rows);
  const std::size_t chunks =
      std::max<std::size_t>(1, std::min<std::size_t>(kEstimateChunks, n / kEstimateChunkRows));
  std::vector<double> partial(chunks, 0.0);
  // TERM is called from several threads at once, so it must not change shared state.
  runParallelTasks(static_cast<std::int64_t>(chunks), threads, [&](std::int64_t chunk, int) {
    const std::size_t from = n * static_cast<std::size_t>(chunk) / chunks;
    const std::size_t to = n * (static_cast<std::size_t>(chunk) + 1) / chunks;
    double sum = 0.0;
    for (std::size_t l = from; l < to; ++l) sum += term(static_cast<int>(l));
    partial[static_cast<std::size_t>(chunk)] = sum;
  });
  double total = 0.0;
  for (const double value : partial) total += value;
  return total;
}

}  // namespace

// The sum of squares is not divided by the number of rows, because the influences already carry
// that scale.
double influenceVariance(const MarginalEstimate& a, int threads) {
  return rowSum(a.rows(), threads, [&](int l) {
    const double phi = a.influence(l);
    return phi * phi;
  });
}

// Both estimates must rest on the same study, as row l is paired with row l and the row count is
// taken from a. Estimates of different groups can still covary through a shared target and the
// coefficients.
double influenceCovariance(const MarginalEstimate& a, const MarginalEstimate& b, int threads) {
  return rowSum(a.rows(), threads, [&](int l) { return a.influence(l) * b.influence(l); });
}

MarginalPoints marginalCurve(const AdjustedStudy& study,
                             const MarginalTarget& target,
                             int group,
                             CurveForm form,
                             const std::vector<double>& times) {
  MarginalPoints points;
  for (const double t : times) {
    // A single entry of weight 1 makes the estimate the averaged curve itself. Before the first
    // event the step is 0, so a target with rows gives a survival of 1 and a standard error of 0.
    const MarginalEstimate estimate(
        study, target, group, form, StepWeights{{stepAt(study.group(group), t)}, {1.0}});
    points.survival.push_back(estimate.value());
    points.se.push_back(std::sqrt(influenceVariance(estimate)));
  }
  return points;
}

}  // namespace pctdiff
