/*
 * Turns a study's rows and a target into per-step curve values, variances and between-group
 * covariances. The constructor copies the rows into arrays ordered by group and step, and the
 * later sweeps and prefix sums depend on that order. steps() fills one block of sums per requested
 * step, from seriesSums() when centre() has prepared a series within reach and otherwise by a
 * chunked pass over the rows, then turns both kinds of block into Step values by the same
 * formulas. covariances() combines finished Steps of the two groups with cross sums. Calling
 * centre() first is optional and changes the cost and rounding, not the quantity computed.
 */
#include "engine/marginal_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/parallel_tasks.h"
#include "engine/taylor_series.h"
#include "numeric/column_major.h"

namespace pctdiff {

namespace {

double dot(const double* x, const double* y, int n) {
  double sum = 0.0;
  for (int k = 0; k < n; ++k) sum += x[k] * y[k];
  return sum;
}

// x' A y for the n by n matrix A stored row by row.
double form(const double* x, const std::vector<double>& A, const double* y, int n) {
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    // The index is widened before multiplying, so the row offset is not computed in int.
    const double* row = A.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(n);
    sum += x[k] * dot(row, y, n);
  }
  return sum;
}

}  // namespace

// Keeps references to the study and the target, so both must outlive this object. The rows are
// copied once here into arrays laid out for sequential reading, and the sums that depend on no
// step, Vr_ and Bt_, are formed in the same loop.
MarginalSteps::MarginalSteps(const AdjustedStudy& study,
                             const MarginalTarget& target,
                             CurveForm form)
    : study_(study), target_(target), nef_(study.nef()), n_(target.n) {
  const StudyRows& rows = study.rows();
  const int N = rows.n;
  const auto nef = static_cast<std::size_t>(nef_);
  for (const int g : {1, 2}) exponent_[g - 1] = curveExponents(study.group(g), form);
  std::vector<int> order;
  for (const int g : {1, 2}) {
    first_[g - 1] = order.size();
    for (int l = 0; l < N; ++l) {
      if (rows.group[static_cast<std::size_t>(l)] == g) order.push_back(l);
    }
    // Sorting starts at this group's first entry, so sorting group 2 leaves group 1's part alone.
    // Stability keeps rows of equal step in study order, which fixes the order of summation and
    // hence the rounding.
    std::stable_sort(
        order.begin() + static_cast<std::ptrdiff_t>(first_[g - 1]), order.end(), [&](int a, int b) {
          return rows.step[static_cast<std::size_t>(a)] < rows.step[static_cast<std::size_t>(b)];
        });
  }
  first_[2] = order.size();
  // The leading dimension is kept at 1 or more even for a study with no rows. These views are
  // indexed from 1, hence l + 1 below.
  ColMajor<const double> B(rows.B.data(), std::max(N, 1));
  ColMajor<const double> X(rows.xc.data(), std::max(N, 1));
  const bool sampled = target.sampled();
  Vr_.assign(nef * nef, 0.0);
  Bt_.assign(nef, 0.0);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int l = order[i];
    const auto at = static_cast<std::size_t>(l);
    const int g = rows.group[at];
    const int k = rows.step[at];
    r_.push_back(rows.r[at]);
    k_.push_back(k);
    double c = 0.0;
    // Steps count from 1 in s0 and VA, so step k sits at index k - 1. A row with k = 0 has no such
    // entry and keeps c = 0, which matches VA = 0 at step 0.
    if (k >= 1) {
      const AdjustedGroup& group = study.group(g);
      const auto step = static_cast<std::size_t>(k - 1);
      c = (rows.event[at] != 0 ? 1.0 / group.s0[step] : 0.0) - rows.r[at] * group.VA[step];
    }
    c_.push_back(c);
    // For a fixed target the test stops before targetRowOf is read and the flag is 0 on every row.
    // Later loops rely on that to skip the target's terms.
    const bool in = sampled && target.targetRowOf[at] >= 0;
    inTarget_.push_back(in ? 1 : 0);
    for (int m = 1; m <= nef_; ++m) {
      B_.push_back(B(l + 1, m));
      if (sampled) xc_.push_back(X(l + 1, m));
    }
    // The pointer is taken only after this row's values are appended, and afresh for each row,
    // because push_back may move the buffer.
    const double* row = B_.data() + i * nef;
    for (std::size_t p = 0; p < nef; ++p) {
      // Vr_ runs over the rows of both groups, in the target or not, while Bt_ takes only rows in
      // the target.
      for (std::size_t q = 0; q < nef; ++q) Vr_[p * nef + q] += row[p] * row[q];
      if (in) Bt_[p] += row[p];
    }
  }
  if (!sampled) {
    ColMajor<const double> xc(target.xc.data(), std::max(n_, 1));
    for (int t = 1; t <= n_; ++t) {
      for (int m = 1; m <= nef_; ++m) targetXc_.push_back(xc(t, m));
    }
  }
  // Starts from 0, so it stays 0 for an empty target. It bounds |delta| r over the target's rows
  // in each of the reach tests.
  for (const double r : target.r) largestR_ = std::max(largestR_, r);
}

namespace {

// The sums one step gathers over the rows: S, M0, the mean of E^2, the
// martingale's squares, T m and T E m, then M1, P and Q (NEF each).
constexpr std::size_t kScalarSums = 6;

}  // namespace

// Goes through steps() with one thread, so it too may read the series and move the group's cursor.
MarginalSteps::Step MarginalSteps::step(int group, int a) const {
  return steps(group, {a}, 1).front();
}

// Works in three stages: steps within the centre's reach get their sums from the series, the rest
// are gathered over the rows in parallel, and then every step's block goes through the same
// closing formulas. The results keep the order of `which`.
std::vector<MarginalSteps::Step> MarginalSteps::steps(int group,
                                                      const std::vector<int>& which,
                                                      int threads) const {
  const AdjustedGroup& curves = study_.group(group);
  const auto nef = static_cast<std::size_t>(nef_);
  const std::size_t count = which.size();
  const std::size_t width = kScalarSums + 3 * nef;
  std::vector<double> K(count);
  std::vector<double> VA(count);
  for (std::size_t j = 0; j < count; ++j) {
    const int a = which[j];
    K[j] = exponent_[group - 1][static_cast<std::size_t>(a)];
    // Step 0 lies before the first entry of VA, so its value is set to 0 rather than read at index
    // -1.
    VA[j] = a == 0 ? 0.0 : curves.VA[static_cast<std::size_t>(a - 1)];
  }
  const bool sampled = target_.sampled();
  const std::size_t groupFirst = first_[group - 1];
  const std::size_t groupEnd = first_[group];
  // The rows a sampled target's pass reads (all of the study's), or a fixed
  // target's rows followed by the group's.
  const std::size_t studyRows = sampled ? first_[2] : groupEnd - groupFirst;
  const std::size_t rows = sampled ? studyRows : static_cast<std::size_t>(n_) + studyRows;
  // The number of chunks depends on the rows alone, not on the threads, which is what keeps the
  // rounding the same for any thread count. With 10000 rows, 10000 / 4096 gives 2 chunks of 5000;
  // with 300000 the quotient 73 is cut to 64; under 4096 rows there is one chunk.
  const std::size_t chunks =
      std::max<std::size_t>(1, std::min<std::size_t>(kStepChunks, rows / kStepChunkRows));
  // The steps the series reaches are read from it; the others are summed
  // over the rows.
  std::vector<double> total(count * width, 0.0);
  std::vector<std::size_t> summed;
  for (std::size_t j = 0; j < count; ++j) {
    // Done serially before any task starts, because seriesSums() moves a shared cursor. When it
    // returns false it has written nothing, so that step's block in `total` is still zero for the
    // chunks to add to.
    if (!seriesSums(group, which[j], total.data() + j * width)) summed.push_back(j);
  }
  std::vector<double> partial(chunks * summed.size() * width, 0.0);
  // Each chunk in blocks of rows that stay in the cache while every step
  // reads them; the sums of a step over a block in locals.
  const auto gather = [&](std::int64_t chunk, int) {
    // Each chunk writes only its own slice of `partial`, so the tasks need no locking.
    double* sums = partial.data() + static_cast<std::size_t>(chunk) * summed.size() * width;
    const std::size_t from = rows * static_cast<std::size_t>(chunk) / chunks;
    const std::size_t to = rows * (static_cast<std::size_t>(chunk) + 1) / chunks;
    std::vector<double> vectors(3 * nef);
    for (std::size_t begin = from; begin < to; begin += kStepBlockRows) {
      const std::size_t end = std::min(to, begin + kStepBlockRows);
      for (std::size_t s = 0; s < summed.size(); ++s) {
        const std::size_t j = summed[s];
        double* sum = sums + s * width;
        const double Kj = K[j];
        const double VAj = VA[j];
        const int a = which[j];
        double S = 0.0;
        double M0 = 0.0;
        double squares = 0.0;
        double martingale = 0.0;
        double targetM = 0.0;
        double targetEM = 0.0;
        std::fill(vectors.begin(), vectors.end(), 0.0);
        double* M1 = vectors.data();
        double* P = M1 + nef;
        double* Q = P + nef;
        if (sampled) {
          for (std::size_t i = begin; i < end; ++i) {
            const double* B = B_.data() + i * nef;
            // A sampled target may hold rows of both groups. Rows of either group feed S, M0, the
            // squares, M1 and P, but only the requested group's rows have a martingale term.
            const bool ours = i >= groupFirst && i < groupEnd;
            double m = 0.0;
            if (ours) {
              // A row whose own step is later than a contributes -r VA(a); from its own step on it
              // contributes the fixed c. At a = 3, a row with k = 5 gives -r VA(3) and one with k
              // = 2 or k = 3 gives its c.
              m = k_[i] > a ? -r_[i] * VAj : c_[i];
              for (std::size_t k = 0; k < nef; ++k) Q[k] += m * B[k];
              martingale += m * m;
            }
            // This skip must come after Q and the martingale's squares, which also count the
            // group's rows outside the target.
            if (inTarget_[i] == 0) continue;
            const double r = r_[i];
            const double E = std::exp(-Kj * r);
            const double sr = E * r;
            S += E;
            M0 += sr;
            squares += E * E;
            const double* xc = xc_.data() + i * nef;
            for (std::size_t k = 0; k < nef; ++k) {
              M1[k] += sr * xc[k];
              P[k] += E * B[k];
            }
            if (ours) {
              targetM += m;
              targetEM += E * m;
            }
          }
        } else {
          // One index runs over two ranges: below n_ it is a target row, from n_ on it is a row of
          // the group. With n_ = 100, index 103 is the group's fourth row. A block may straddle
          // the border. P, the squares and the two target sums stay 0 here, as the target's rows
          // are not study rows.
          for (std::size_t at = begin; at < end; ++at) {
            if (at < static_cast<std::size_t>(n_)) {
              const double r = target_.r[at];
              const double E = std::exp(-Kj * r);
              const double sr = E * r;
              S += E;
              M0 += sr;
              const double* xc = targetXc_.data() + at * nef;
              for (std::size_t k = 0; k < nef; ++k) M1[k] += sr * xc[k];
            } else {
              const std::size_t i = groupFirst + (at - static_cast<std::size_t>(n_));
              const double m = k_[i] > a ? -r_[i] * VAj : c_[i];
              const double* B = B_.data() + i * nef;
              for (std::size_t k = 0; k < nef; ++k) Q[k] += m * B[k];
              martingale += m * m;
            }
          }
        }
        sum[0] += S;
        sum[1] += M0;
        sum[2] += squares;
        sum[3] += martingale;
        sum[4] += targetM;
        sum[5] += targetEM;
        for (std::size_t k = 0; k < 3 * nef; ++k) sum[kScalarSums + k] += vectors[k];
      }
    }
  };
  // When the series served every step, `partial` is empty and no task is started.
  if (!summed.empty()) runParallelTasks(static_cast<std::int64_t>(chunks), threads, gather);
  // The chunks' sums in order.
  for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
    const double* sums = partial.data() + chunk * summed.size() * width;
    for (std::size_t s = 0; s < summed.size(); ++s) {
      // Maps the position among the summed steps back to the position in `which`. Adding chunk by
      // chunk in a fixed order matters because floating-point addition depends on the order.
      double* into = total.data() + summed[s] * width;
      for (std::size_t e = 0; e < width; ++e) into[e] += sums[s * width + e];
    }
  }
  // With an empty target the divisor is 1, so the means come out as 0 instead of NaN.
  const double n = std::max(n_, 1);
  ColMajor<const double> E(curves.E.data(), std::max(curves.KE, 1));
  std::vector<Step> made(count);
  for (std::size_t j = 0; j < count; ++j) {
    const double* sum = total.data() + j * width;
    Step& step = made[j];
    const int a = which[j];
    step.group = group;
    step.step = a;
    step.K = K[j];
    step.VA = VA[j];
    // Only S and M0 become means here. targetM, targetEM, P and Q stay plain sums, and the
    // formulas below and in covariances() divide by n themselves.
    const double S = sum[0] / n;
    const double M0 = sum[1] / n;
    step.survival = S;
    step.M0 = M0;
    step.targetM = sum[4];
    step.targetEM = sum[5];
    step.P.assign(sum + kScalarSums + nef, sum + kScalarSums + 2 * nef);
    step.Q.assign(sum + kScalarSums + 2 * nef, sum + kScalarSums + 3 * nef);
    const double H = a == 0 ? 0.0 : curves.H[static_cast<std::size_t>(a - 1)];
    step.D.assign(nef, 0.0);
    for (int k = 0; k < nef_; ++k) {
      const double Ek = a == 0 ? 0.0 : E(a, k + 1);
      // At step 0 both E and H are taken as 0, so D is zero there.
      step.D[static_cast<std::size_t>(k)] =
          M0 * Ek - H * (sum[kScalarSums + static_cast<std::size_t>(k)] / n);
    }
    const double* D = step.D.data();
    // The square of -M0 m + D'B summed over the rows: the martingale's squares, D' Vr D, and the
    // cross term through Q. This is the whole variance for a fixed target.
    double variance =
        M0 * M0 * sum[3] + form(D, Vr_, D, nef_) - 2.0 * M0 * dot(D, step.Q.data(), nef_);
    if (sampled) {
      std::vector<double> centred(nef);
      for (std::size_t k = 0; k < nef; ++k) centred[k] = step.P[k] - S * Bt_[k];
      // Adds the target's own sampling term and its cross terms with the other two parts. For n =
      // 2 with E = 1 and 0.5, S = 0.75 and the squares sum to 1.25, so the first term is (0.625 -
      // 0.5625) / 2 = 0.03125, equal to the two squared deviations 0.25 / 2 added up.
      variance += (sum[2] / n - S * S) / n - 2.0 * M0 * (step.targetEM - S * step.targetM) / n +
                  2.0 * dot(D, centred.data(), nef_) / n;
    }
    step.variance = variance;
  }
  return made;
}

// Replaces any earlier centre of this group. The flag is lowered first and raised only at the end,
// so each early return leaves the group without a series and steps() falls back to the rows.
void MarginalSteps::centre(int group, int step) {
  const auto nef = static_cast<std::size_t>(nef_);
  Centre& made = centres_[static_cast<std::size_t>(group - 1)];
  made = Centre{};
  centred_[group - 1] = false;
  made.step = step;
  made.K = exponent_[group - 1][static_cast<std::size_t>(step)];
  if (!std::isfinite(made.K)) return;
  // Twice the reach is needed because the squares' series expands exp(-2 K r), whose argument
  // moves by 2 delta r. A negative result is taken to mean that no series can be used.
  const int terms = seriesTerms(2.0 * kWalkReach);
  if (terms < 0) return;
  made.terms = terms;
  const auto T = static_cast<std::size_t>(terms) + 1;
  made.A0.assign(T, 0.0);
  made.A1.assign(T, 0.0);
  made.A2.assign(T, 0.0);
  made.AX.assign(T * nef, 0.0);
  made.AB.assign(T * nef, 0.0);
  const bool sampled = target_.sampled();
  // The target's moments: w_m = exp(-K r) r^m / m!, and for the squares
  // exp(-2 K r) (2 r)^m / m!.
  const auto addTarget = [&](double r, const double* xc, const double* B) {
    // Each weight follows from the one before by a factor r / (m + 1), with no powers or
    // factorials formed. For r = 2 the weights are w times 1, 2, 2, 4/3. The factor 2 r in w2 puts
    // the doubling into the coefficients, so A2 is evaluated with the same delta as the others.
    double w = std::exp(-made.K * r);
    double w2 = std::exp(-2.0 * made.K * r);
    for (std::size_t m = 0; m < T; ++m) {
      made.A0[m] += w;
      made.A1[m] += w * r;
      made.A2[m] += w2;
      for (std::size_t k = 0; k < nef; ++k) {
        made.AX[m * nef + k] += w * r * xc[k];
        // A fixed target passes no B, so AB stays zero.
        if (B != nullptr) made.AB[m * nef + k] += w * B[k];
      }
      w *= r / static_cast<double>(m + 1);
      w2 *= 2.0 * r / static_cast<double>(m + 1);
    }
  };
  if (sampled) {
    for (std::size_t i = 0; i < first_[2]; ++i) {
      if (inTarget_[i] != 0) addTarget(r_[i], xc_.data() + i * nef, B_.data() + i * nef);
    }
  } else {
    for (int t = 0; t < n_; ++t) {
      addTarget(target_.r[static_cast<std::size_t>(t)],
                targetXc_.data() + static_cast<std::size_t>(t) * nef,
                nullptr);
    }
  }
  // The group's martingale sums: totals, and prefixes over the rows with
  // k <= step.
  made.rBTotal.assign(nef, 0.0);
  made.rBPrefix.assign(nef, 0.0);
  made.cBPrefix.assign(nef, 0.0);
  made.wrTotal.assign(T, 0.0);
  made.wrPrefix.assign(T, 0.0);
  made.wcPrefix.assign(T, 0.0);
  const std::size_t begin = first_[group - 1];
  const std::size_t end = first_[group];
  std::vector<double> w(T);
  for (std::size_t i = begin; i < end; ++i) {
    // The rows are in order of their steps, so those with k <= step form a prefix, and `position`
    // ends as its length, or 0 when there are none.
    const bool before = k_[i] <= step;
    if (before) made.position = i - begin + 1;
    const double r = r_[i];
    const double c = c_[i];
    const double* B = B_.data() + i * nef;
    for (std::size_t k = 0; k < nef; ++k) {
      made.rBTotal[k] += r * B[k];
      if (before) {
        made.rBPrefix[k] += r * B[k];
        made.cBPrefix[k] += c * B[k];
      }
    }
    made.r2Total += r * r;
    if (before) {
      made.r2Prefix += r * r;
      made.c2Prefix += c * c;
    }
    // The sums above cover all the group's rows; those below only its rows in the target, so for a
    // fixed target they stay 0.
    if (inTarget_[i] == 0) continue;
    made.rTTotal += r;
    if (before) {
      made.rTPrefix += r;
      made.cTPrefix += c;
    }
    double wm = std::exp(-made.K * r);
    for (std::size_t m = 0; m < T; ++m) {
      made.wrTotal[m] += wm * r;
      if (before) {
        made.wrPrefix[m] += wm * r;
        made.wcPrefix[m] += wm * c;
      }
      wm *= r / static_cast<double>(m + 1);
    }
  }
  // The moving prefixes start as a copy of the centre's. They must be reset with each new centre,
  // since wr and wc are weighted with this centre's K and sized by its terms.
  cursors_[static_cast<std::size_t>(group - 1)] = Prefix{made.position,
                                                         made.rBPrefix,
                                                         made.cBPrefix,
                                                         made.r2Prefix,
                                                         made.c2Prefix,
                                                         made.rTPrefix,
                                                         made.cTPrefix,
                                                         made.wrPrefix,
                                                         made.wcPrefix};
  centred_[group - 1] = true;
}

// Fills one block in the same layout as the row pass, or returns false before touching `sums` or
// the cursor. The target's sums come from the series alone; the martingale sums join prefixes up
// to step a with totals minus prefixes for the later rows.
bool MarginalSteps::seriesSums(int group, int a, double* sums) const {
  if (!centred_[group - 1]) return false;
  const Centre& centre = centres_[static_cast<std::size_t>(group - 1)];
  const double K = exponent_[group - 1][static_cast<std::size_t>(a)];
  const double delta = K - centre.K;
  // Written as a negated <= so that NaN is refused too: an infinite K against a largest r of 0
  // gives infinity times 0, which compares false.
  if (!(std::abs(delta) * largestR_ <= kWalkReach)) return false;
  const auto nef = static_cast<std::size_t>(nef_);
  const auto T = static_cast<std::size_t>(centre.terms) + 1;
  const AdjustedGroup& curves = study_.group(group);
  const double VA = a == 0 ? 0.0 : curves.VA[static_cast<std::size_t>(a - 1)];
  // The prefixes at a: the last ones formed (the centre's at first), and
  // the rows between, so that a walk out from the centre visits each row
  // about once.
  Prefix& at = cursors_[static_cast<std::size_t>(group - 1)];
  const std::size_t begin = first_[group - 1];
  const std::size_t end = first_[group];
  // Counts the group's rows with k <= a. For steps 1, 1, 2, 4 and a = 2 or 3 the count is 3; for a
  // = 0 it is 0.
  const std::size_t position =
      static_cast<std::size_t>(std::upper_bound(k_.begin() + static_cast<std::ptrdiff_t>(begin),
                                                k_.begin() + static_cast<std::ptrdiff_t>(end),
                                                a) -
                               (k_.begin() + static_cast<std::ptrdiff_t>(begin)));
  // Moving forward adds the rows between, moving back subtracts them. From position 3 to 5 rows 3
  // and 4 are added; from 3 to 2 row 2 is taken out. If the positions agree the loop does nothing.
  const double sign = position >= at.position ? 1.0 : -1.0;
  const std::size_t low = std::min(position, at.position);
  const std::size_t high = std::max(position, at.position);
  for (std::size_t i = begin + low; i < begin + high; ++i) {
    const double r = r_[i];
    const double c = c_[i];
    const double* B = B_.data() + i * nef;
    for (std::size_t k = 0; k < nef; ++k) {
      at.rB[k] += sign * r * B[k];
      at.cB[k] += sign * c * B[k];
    }
    at.r2 += sign * r * r;
    at.c2 += sign * c * c;
    if (inTarget_[i] == 0) continue;
    at.rT += sign * r;
    at.cT += sign * c;
    // Weighted with the centre's K, not step a's, so the prefixes hold for every step; the
    // difference in K enters only through delta in the series.
    double wm = std::exp(-centre.K * r);
    for (std::size_t m = 0; m < T; ++m) {
      at.wr[m] += sign * wm * r;
      at.wc[m] += sign * wm * c;
      wm *= r / static_cast<double>(m + 1);
    }
  }
  at.position = position;
  const std::vector<double>& rB = at.rB;
  const std::vector<double>& cB = at.cB;
  const double r2 = at.r2;
  const double c2 = at.c2;
  const double rT = at.rT;
  const double cT = at.cT;
  const std::vector<double>& wr = at.wr;
  const std::vector<double>& wc = at.wc;
  // The series in -delta, by Horner's rule.
  const auto series = [&](const auto& coefficient) {
    double value = 0.0;
    // Runs from the highest term down, so three terms give c0 - delta (c1 - delta c2). With
    // coefficients 1, 2, 2 (one row, r = 2, centre K = 0) and delta = 0.1 this is 1 - 0.1 x 1.8 =
    // 0.82, near exp(-0.2) = 0.8187.
    for (std::size_t m = T; m-- > 0;) value = coefficient(m) - delta * value;
    return value;
  };
  std::fill(sums, sums + kScalarSums + 3 * nef, 0.0);
  sums[0] = series([&](std::size_t m) { return centre.A0[m]; });
  sums[1] = series([&](std::size_t m) { return centre.A1[m]; });
  // Set to 0 for a fixed target, although A2 was filled, to agree with what the row pass leaves
  // there.
  sums[2] = target_.sampled() ? series([&](std::size_t m) { return centre.A2[m]; }) : 0.0;
  // The rows after step a share the factor -VA, which is squared here and leaves VA² times the sum
  // of their r²; the rows up to a bring their own c². The next two sums and Q split the rows in
  // the same way.
  sums[3] = VA * VA * (centre.r2Total - r2) + c2;
  sums[4] = -VA * (centre.rTTotal - rT) + cT;
  sums[5] = -VA * series([&](std::size_t m) { return centre.wrTotal[m] - wr[m]; }) +
            series([&](std::size_t m) { return wc[m]; });
  double* M1 = sums + kScalarSums;
  double* P = M1 + nef;
  double* Q = P + nef;
  for (std::size_t k = 0; k < nef; ++k) {
    M1[k] = series([&](std::size_t m) { return centre.AX[m * nef + k]; });
    P[k] = target_.sampled() ? series([&](std::size_t m) { return centre.AB[m * nef + k]; }) : 0.0;
    Q[k] = -VA * (centre.rBTotal[k] - rB[k]) + cB[k];
  }
  return true;
}

std::vector<double> MarginalSteps::crossSums(const Step& from,
                                             const std::vector<Step>& steps) const {
  // Maps group 1 to 2 and 2 to 1.
  const int other = 3 - from.group;
  const std::size_t begin = first_[other - 1];
  const std::size_t end = first_[other];
  std::vector<double> u(end - begin, 0.0);
  double total = 0.0;  // sum of u r over the other group
  for (std::size_t i = begin; i < end; ++i) {
    // Rows outside the target keep u = 0, so the sweep below can pass over them without testing
    // again.
    if (inTarget_[i] == 0) continue;
    const double value = std::exp(-from.K * r_[i]);
    u[i - begin] = value;
    total += value * r_[i];
  }
  std::vector<double> sums(steps.size(), 0.0);
  double passedR = 0.0;  // sum of u r over the rows with k <= b
  double passedC = 0.0;  // sum of u c over them
  std::size_t next = begin;
  for (std::size_t b = 0; b < steps.size(); ++b) {
    const int step = steps[b].step;
    // `next` only moves forward, so `steps` must be in ascending order; a smaller step after a
    // larger one would still include the larger one's rows.
    while (next < end && k_[next] <= step) {
      passedR += u[next - begin] * r_[next];
      passedC += u[next - begin] * c_[next];
      ++next;
    }
    // Say two rows have k = 1 and 3, u r = 0.5 and 0.2, u c = 0.4 and 0.1. At step 2 with VA = 0.3
    // the first row has passed and the second has not, giving -0.3 x (0.7 - 0.5) + 0.4 = 0.34.
    sums[b] = -steps[b].VA * (total - passedR) + passedC;
  }
  return sums;
}

// Does the sweep of crossSums() once for each power of the series instead of once for each `from`
// step. The exponent belongs to group `from`, the rows to the other group. An empty result tells
// crossFromSeries() that there is no centre; `steps` must be ascending here too.
std::vector<double> MarginalSteps::crossBrackets(int from, const std::vector<Step>& steps) const {
  if (!centred_[from - 1]) return {};
  const Centre& centre = centres_[static_cast<std::size_t>(from - 1)];
  const auto T = static_cast<std::size_t>(centre.terms) + 1;
  const int other = 3 - from;
  const std::size_t begin = first_[other - 1];
  const std::size_t end = first_[other];
  // Over the other group's target rows, w_m = exp(-Kc r) r^m / m!: the
  // total of w_m r, and, sweeping the steps in order, the sums of w_m r
  // and w_m c over the rows with k <= b.
  std::vector<double> totalR(T, 0.0);
  std::vector<double> w(T);
  const auto moments = [&](std::size_t i) {
    double wm = std::exp(-centre.K * r_[i]);
    for (std::size_t m = 0; m < T; ++m) {
      w[m] = wm;
      wm *= r_[i] / static_cast<double>(m + 1);
    }
  };
  for (std::size_t i = begin; i < end; ++i) {
    if (inTarget_[i] == 0) continue;
    moments(i);
    for (std::size_t m = 0; m < T; ++m) totalR[m] += w[m] * r_[i];
  }
  std::vector<double> brackets(steps.size() * T, 0.0);
  std::vector<double> passedR(T, 0.0);
  std::vector<double> passedC(T, 0.0);
  std::size_t next = begin;
  for (std::size_t b = 0; b < steps.size(); ++b) {
    while (next < end && k_[next] <= steps[b].step) {
      if (inTarget_[next] != 0) {
        moments(next);
        for (std::size_t m = 0; m < T; ++m) {
          passedR[m] += w[m] * r_[next];
          passedC[m] += w[m] * c_[next];
        }
      }
      ++next;
    }
    for (std::size_t m = 0; m < T; ++m) {
      brackets[b * T + m] = -steps[b].VA * (totalR[m] - passedR[m]) + passedC[m];
    }
  }
  return brackets;
}

bool MarginalSteps::crossFromSeries(const Step& from,
                                    const std::vector<double>& brackets,
                                    std::size_t count) const {
  if (brackets.empty() || !centred_[from.group - 1]) return false;
  const Centre& centre = centres_[static_cast<std::size_t>(from.group - 1)];
  static_cast<void>(count);
  // Must hold before crossSeriesSums() is used, which does no check of its own. An infinite or NaN
  // K fails the comparison and goes to crossSums().
  return std::abs(from.K - centre.K) * largestR_ <= kWalkReach;
}

std::vector<double> MarginalSteps::crossSeriesSums(const Step& from,
                                                   const std::vector<double>& brackets,
                                                   std::size_t count) const {
  const Centre& centre = centres_[static_cast<std::size_t>(from.group - 1)];
  const auto T = static_cast<std::size_t>(centre.terms) + 1;
  const double delta = from.K - centre.K;
  std::vector<double> sums(count, 0.0);
  for (std::size_t b = 0; b < count; ++b) {
    double value = 0.0;
    // The same Horner scheme as in seriesSums(), now on step b's row of coefficients, so no study
    // row is read.
    for (std::size_t m = T; m-- > 0;) value = brackets[b * T + m] - delta * value;
    sums[b] = value;
  }
  return sums;
}

// Expects `one` to hold group 1's steps and `two` group 2's, each ascending because of the sweeps.
// Everything that depends on one step alone is prepared first, so the work inside the loop over
// pairs stays small.
std::vector<double> MarginalSteps::covariances(const std::vector<Step>& one,
                                               const std::vector<Step>& two,
                                               int threads) const {
  const std::size_t C1 = one.size();
  const std::size_t C2 = two.size();
  std::vector<double> covariance(C1 * C2, 0.0);
  if (C1 == 0 || C2 == 0) return covariance;
  const bool sampled = target_.sampled();
  const double n = std::max(n_, 1);
  const auto nef = static_cast<std::size_t>(nef_);

  // L at every pair: from the series when it reaches, else row by row.
  std::vector<double> mu;
  double centre = 0.0;
  bool series = false;
  if (sampled) {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    bool finite = true;
    for (const Step& a : one) {
      for (const Step& b : two) {
        const double K = a.K + b.K;
        finite = finite && std::isfinite(K);
        low = std::min(low, K);
        high = std::max(high, K);
      }
    }
    // The half width of the range of K1 + K2 times the largest r bounds the series' argument for
    // every pair. Sums from 1 to 3 with a largest r of 2 give a centre of 2 and an argument of at
    // most 2. A single infinite K rules the series out for all pairs.
    const int terms = finite ? seriesTerms(0.5 * (high - low) * largestR_) : -1;
    if (terms >= 0) {
      series = true;
      centre = 0.5 * (low + high);
      mu.assign(static_cast<std::size_t>(terms) + 1, 0.0);
      for (const double r : target_.r) {
        double term = std::exp(-centre * r);
        for (int m = 0; m <= terms; ++m) {
          mu[static_cast<std::size_t>(m)] += term;
          term *= r / (m + 1);
        }
      }
      for (double& value : mu) value /= n;
    }
  }
  // Each row of the result on its own, the same for any number of threads.
  // The cross sums of the steps the centre's series reaches come from
  // it; the others are summed over the rows.
  const std::vector<double> brackets12 = sampled ? crossBrackets(1, two) : std::vector<double>{};
  const std::vector<double> brackets21 = sampled ? crossBrackets(2, one) : std::vector<double>{};
  // Indexed by group 2's step first, then group 1's. It is completed before the main loop, where
  // each task handles one step of group 1 and needs an entry from every one of these vectors.
  std::vector<std::vector<double>> cross21(C2);
  if (sampled) {
    runParallelTasks(static_cast<std::int64_t>(C2), threads, [&](std::int64_t b, int) {
      const Step& from = two[static_cast<std::size_t>(b)];
      cross21[static_cast<std::size_t>(b)] = crossFromSeries(from, brackets21, C1)
                                                 ? crossSeriesSums(from, brackets21, C1)
                                                 : crossSums(from, one);
    });
  }
  // Multiplying by Vr once per step of group 2 leaves a single dot product of length NEF for each
  // pair.
  std::vector<std::vector<double>> VrD2(C2, std::vector<double>(nef, 0.0));
  for (std::size_t b = 0; b < C2; ++b) {
    for (std::size_t i = 0; i < nef; ++i)
      VrD2[b][i] = dot(Vr_.data() + i * nef, two[b].D.data(), nef_);
  }
  // Each task writes only its own row of C2 entries and otherwise reads shared data that no longer
  // changes.
  runParallelTasks(static_cast<std::int64_t>(C1), threads, [&](std::int64_t row, int) {
    const auto a = static_cast<std::size_t>(row);
    const Step& s1 = one[a];
    std::vector<double> cross12;
    std::vector<double> centred1(nef);
    if (sampled) {
      cross12 = crossFromSeries(s1, brackets12, C2) ? crossSeriesSums(s1, brackets12, C2)
                                                    : crossSums(s1, two);
      for (std::size_t k = 0; k < nef; ++k) centred1[k] = s1.P[k] - s1.survival * Bt_[k];
    }
    for (std::size_t b = 0; b < C2; ++b) {
      const Step& s2 = two[b];
      // The products of -M0 m + D'B for the two steps. There is no term in m1 m2, because a row
      // belongs to one group only and so one of the two is 0.
      double cv = dot(s1.D.data(), VrD2[b].data(), nef_) -
                  s1.M0 * dot(s2.D.data(), s1.Q.data(), nef_) -
                  s2.M0 * dot(s1.D.data(), s2.Q.data(), nef_);
      if (sampled) {
        double L = 0.0;
        if (series) {
          const double delta = s1.K + s2.K - centre;
          for (std::size_t m = mu.size(); m-- > 0;) L = mu[m] - delta * L;
        } else {
          const double K = s1.K + s2.K;
          for (const double r : target_.r) L += std::exp(-K * r);
          L /= n;
        }
        double centred = 0.0;
        for (std::size_t k = 0; k < nef; ++k) {
          centred += s2.D[k] * centred1[k] + s1.D[k] * (s2.P[k] - s2.survival * Bt_[k]);
        }
        // The terms a sampled target adds, each centred by the survival values: the covariance of
        // E1 and E2 over the target, each step's E against the other group's martingale, and each
        // E against the other step's D'B. Note the index order: cross12 is by b, cross21 by b and
        // then a.
        cv += (L - s1.survival * s2.survival) / n -
              s2.M0 * (cross12[b] - s1.survival * s2.targetM) / n -
              s1.M0 * (cross21[b][a] - s2.survival * s1.targetM) / n + centred / n;
      }
      covariance[a * C2 + b] = cv;
    }
  });
  return covariance;
}

}  // namespace pctdiff
