#include "dialogue/likelihood.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "dialogue/error_stack.h"
#include "dialogue/factorization.h"
#include "dialogue/information_kernels.h"
#include "dialogue/regressors.h"
#include "numeric/column_major.h"
#include "numeric/inline_kernels.h"
#include "numeric/machine.h"
#include "numeric/vector_kernels.h"

namespace pctdiff {

namespace {

// Bounds of the linear predictor in the exponent; they keep every risk score
// finite and positive.
constexpr float kEtaClamp = 30.0f;

// Storage the passes share, as views over the caller's arrays.
struct PassViews {
  ColMajor<const float> observations;
  ColMajor<float> cov;
  ColMajor<float> secondMoments;
  ColMajor<float> caseStats;
  Vec1<int> order;
  Vec1<int> ties;
  Vec1<int> strata;
};

bool isValid(const Vec1<int>& strata, int row) {
  return strata(row) >= 0;
}

// The NaN test (exponent bits all set, fraction not zero) inlined for the
// per-row reads; infinities are ordinary values.
inline bool isMissing(float value) {
  return std::isnan(value);
}

// SAXPY(N, A, X, 1, Y, 1) with its return at A = 0, inline.
inline void saxpyContiguous(int n, float a, const float* x, float* y) {
  if (a != 0.0f) addScaledExact(n, a, x, y);
}

}  // namespace

int censorClass(float code) {
  if (isMissing(code)) return INT_MIN;
  const double value = code;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  // Nearest integer, halves away from zero.
  return static_cast<int>(std::lround(value));
}

bool RegressorModel::generate(const float* X, int ROW, float* REG) const {
  ColMajor<const float> x(X, NCOL);
  if (singleVariableEffects()) {
    // Every effect is one continuous variable: the regressors are the
    // variables themselves, as the generator would give them, read without
    // its per-call argument checks (the likelihood asks for them once per
    // row and pass).
    Vec1<const int> columns(INDEF);
    Vec1<float> reg(REG);
    bool complete = true;
    for (int e = 1; e <= NEF; ++e) {
      reg(e) = x(columns(e), ROW);
      if (isMissing(reg(e))) complete = false;
    }
    return complete;
  }
  int nreg = 0;
  int nregmiss = 0;
  GRGLM(1,
        NCOL,
        x.at(1, ROW),
        1,
        NCLVAR,
        INDCL,
        NCLVAL,
        CLVAL,
        NEF,
        NVEF,
        INDEF,
        2,
        nreg,
        REG,
        1,
        nregmiss);
  return nregmiss == 0;
}

bool RegressorModel::singleVariableEffects() const {
  if (NCLVAR != 0 || NEF != NCOEF) return false;
  Vec1<const int> variables(NVEF);
  for (int e = 1; e <= NEF; ++e) {
    if (variables(e) != 1) return false;
  }
  return true;
}

CentredRegressors::CentredRegressors(const RegressorModel& model, const float* X, const float* XBAR)
    : model_(model), X_(X), XBAR_(XBAR), direct_(model.singleVariableEffects()), firstColumn_(0) {
  if (!direct_) return;
  Vec1<const int> columns(model.INDEF);
  bool consecutive = true;
  for (int e = 2; e <= model.NEF && consecutive; ++e)
    consecutive = columns(e) == columns(1) + e - 1;
  if (consecutive) firstColumn_ = columns(1);
}

void CentredRegressors::loadByColumns(int ROW, float* Z) const {
  const int ncoef = model_.NCOEF;
  if (!direct_) {
    model_.generate(X_, ROW, Z);
    SAXPY(ncoef, -1.0f, XBAR_, 1, Z, 1);
    return;
  }
  const ColMajor<const float> x(X_, model_.NCOL);
  Vec1<const int> columns(model_.INDEF);
  for (int e = 1; e <= ncoef; ++e) Z[e - 1] = x(columns(e), ROW) - XBAR_[e - 1];
}

void markTieGroups(int NROW,
                   int NCOL,
                   const float* X,
                   int IRT,
                   int ICEN,
                   int ITIE,
                   const int* IWKORD,
                   const int* ISTRNUM,
                   int* IWKTIE) {
  Vec1<const int> order(IWKORD);
  Vec1<const int> strata(ISTRNUM);
  Vec1<int> ties(IWKTIE);
  ISET(NROW, 0, IWKTIE, 1);
  if (ITIE == 1) {
    for (int k = 1; k <= NROW; ++k) {
      const int row = order(k);
      if (strata(row) < 0) continue;
      const ObservationValues values = readObservation(X, NCOL, row, IRT, 0, 0, ICEN);
      if (isFailureCode(values.censorCode)) ties(row) = 1;
    }
    return;
  }
  int groupSize = 0;
  int lastRow = 0;
  int lastStratum = 0;
  float lastTime = 0.0f;
  int lastCode = 0;
  auto closeGroup = [&]() {
    if (groupSize > 0 && lastCode == 0) ties(lastRow) = groupSize;
  };
  for (int k = 1; k <= NROW; ++k) {
    const int row = order(k);
    if (strata(row) < 0) continue;
    const ObservationValues values = readObservation(X, NCOL, row, IRT, 0, 0, ICEN);
    const int code = censorClass(values.censorCode);
    const bool sameGroup =
        groupSize > 0 && strata(row) == lastStratum && values.time == lastTime && code == lastCode;
    if (!sameGroup) {
      closeGroup();
      groupSize = 0;
    }
    ++groupSize;
    lastRow = row;
    lastStratum = strata(row);
    lastTime = values.time;
    lastCode = code;
  }
  closeGroup();
}

void removeCoefficient(int NCOEF, int j, float* COV, int LDCOV, float* STEP) {
  ColMajor<float> cov(COV, LDCOV);
  Vec1<float> step(STEP);
  step(j) = 0.0f;
  SSET(j, 0.0f, cov.at(1, j), 1);
  if (j < NCOEF) SSET(NCOEF - j, 0.0f, cov.at(j, j + 1), LDCOV);
}

namespace {

// Inputs of one evaluation that do not change between passes.
struct PassInputs {
  const LikelihoodData& data;
  const float* BETA;
  bool NEWTON;
};

// The linear predictors of the rows that take part in the pass (valid, with
// a positive frequency), into their CASE column 1, where the pass replaces
// them by the risk scores. Each is a sum of its own, added in regressor
// order; formed here, apart from the running sums of the pass, several of
// them are under way at once. Z is work space for one row's regressors.
void linearPredictors(const PassInputs& in,
                      PassViews& v,
                      const CentredRegressors& regressors,
                      float* z) {
  const int ncoef = in.data.model.NCOEF;
  auto takesPart = [&](int row, float& fixedTerm) {
    if (!isValid(v.strata, row)) return false;
    const ObservationValues obs = readObservation(
        in.data.X, in.data.NCOL, row, in.data.IRT, in.data.IFRQ, in.data.IFIX, in.data.ICEN);
    fixedTerm = obs.fixedTerm;
    return obs.frequency > 0.0f;
  };
  if (regressors.adjacent(1) == nullptr) {
    for (int row = 1; row <= in.data.NROW; ++row) {
      float fixedTerm = 0.0f;
      if (!takesPart(row, fixedTerm)) continue;
      regressors.load(row, z);
      v.caseStats(row, 1) = fixedTerm + dotExact(ncoef, in.BETA, z);
    }
    return;
  }
  // Eight rows at a time, straight from X, each element centred as load
  // centres it.
  constexpr int kRowsAtOnce = 8;
  const float* means = regressors.means();
  int rows[kRowsAtOnce];
  float fixedTerms[kRowsAtOnce];
  int gathered = 0;
  auto flush = [&]() {
    const float* values[kRowsAtOnce];
    double sums[kRowsAtOnce] = {};
    for (int r = 0; r < kRowsAtOnce; ++r)
      values[r] = regressors.adjacent(rows[r < gathered ? r : 0]);
    for (int j = 0; j < ncoef; ++j) {
      const double beta = in.BETA[j];
      for (int r = 0; r < kRowsAtOnce; ++r) {
        sums[r] += beta * static_cast<double>(values[r][j] - means[j]);
      }
    }
    for (int r = 0; r < gathered; ++r) {
      v.caseStats(rows[r], 1) = fixedTerms[r] + static_cast<float>(sums[r]);
    }
    gathered = 0;
  };
  for (int row = 1; row <= in.data.NROW; ++row) {
    if (!takesPart(row, fixedTerms[gathered])) continue;
    rows[gathered++] = row;
    if (gathered == kRowsAtOnce) flush();
  }
  if (gathered > 0) flush();
}

// Accumulates the log-likelihood, the score (in STEP) and the information
// (upper triangle of COV) over all strata, and writes CASE columns 1, 4, 5.
// WKROW holds the current row's centred regressors z, WKREF the risk-
// weighted sum s1 of the stratum's rows so far and WKINFO (NEWTON only) the
// upper triangle of their risk-weighted second moments s2. Both triangles
// are updated in their padded columns (information_kernels.h); the padding
// below the diagonal of COV is set to 0 here and cleared again by the
// factorisation, which reads the upper triangle only.
void accumulatePass(
    const PassInputs& in, PassViews& v, float& ALNL, float* STEP, float* WKROW, float* WKREF) {
  const int ncoef = in.data.model.NCOEF;
  for (int j = 1; j <= ncoef; ++j) std::fill_n(v.cov.at(1, j), paddedLength(j, ncoef), 0.0f);
  std::fill_n(STEP, ncoef, 0.0f);
  ALNL = 0.0f;

  const CentredRegressors regressors(in.data.model, in.data.X, in.data.XBAR);
  const ColMajor<const float> x(in.data.X, in.data.NCOL);
  float* const z = WKROW;
  float* const s1 = WKREF;

  linearPredictors(in, v, regressors, z);

  float s0 = 0.0f;
  int previousStratum = 0;
  for (int k = 1; k <= in.data.NROW; ++k) {
    const int row = v.order(k);
    if (!isValid(v.strata, row)) continue;
    if (v.strata(row) != previousStratum) {
      std::fill_n(v.secondMoments.data(), ncoef * ncoef, 0.0f);
      std::fill_n(s1, ncoef, 0.0f);
      s0 = 0.0f;
      previousStratum = v.strata(row);
    }
    const ObservationValues obs = readObservation(
        in.data.X, in.data.NCOL, row, in.data.IRT, in.data.IFRQ, in.data.IFIX, in.data.ICEN);
    const float f = obs.frequency;
    if (!(f > 0.0f)) continue;

    regressors.load(row, z);
    const float eta = v.caseStats(row, 1);
    if (isFailureCode(obs.censorCode)) {
      saxpyContiguous(ncoef, f, z, STEP);
      ALNL += f * std::min(eta, kEtaClamp);
    }
    const float risk = static_cast<float>(std::exp(std::clamp(eta, -kEtaClamp, kEtaClamp)));
    v.caseStats(row, 1) = risk;
    v.caseStats(row, 4) = obs.censorCode;
    v.caseStats(row, 5) =
        in.data.IFIX > 0 ? static_cast<float>(risk / std::exp(static_cast<double>(obs.fixedTerm)))
                         : risk;

    const float weight = f * risk;
    s0 += weight;
    addScaledExact(ncoef, weight, z, s1);
    if (in.NEWTON) addOuterProduct(ncoef, weight, z, v.secondMoments.data(), ncoef);

    const int groupSize = v.ties(row);
    if (groupSize <= 0) continue;

    // Close the tie group: every failure of the group is divided by the
    // same risk set, which holds all rows added so far, the group included.
    const float logS0 = static_cast<float>(std::log(static_cast<double>(s0)));
    int position = k;
    for (int handled = 0; handled < groupSize; ++handled) {
      int member = row;
      if (handled > 0) {
        do {
          --position;
        } while (position >= 1 && !isValid(v.strata, v.order(position)));
        if (position < 1) break;
        member = v.order(position);
      }
      const float fr = in.data.IFRQ > 0 ? x(in.data.IFRQ, member) : 1.0f;
      const float share = fr / s0;
      ALNL -= fr * logS0;
      saxpyContiguous(ncoef, -share, s1, STEP);
      if (in.NEWTON) {
        addFailureInformation(
            ncoef, share, v.secondMoments.data(), ncoef, s1, s0, v.cov.data(), v.cov.ld());
      } else {
        // The current row's centred regressors are still in WKROW.
        if (handled > 0) regressors.load(member, z);
        for (int j = 0; j < ncoef; ++j) z[j] -= s1[j] / s0;
        addOuterProduct(ncoef, fr, z, v.cov.data(), v.cov.ld());
      }
    }
  }
}

// Moves the row at position FROM to position TO < FROM of the order, the rows
// in between each moving one place later.
void moveRowEarlier(Vec1<int>& order, int from, int to) {
  const int row = order(from);
  std::copy_backward(order.at(to), order.at(from), order.at(from + 1));
  order(to) = row;
}

// The three sweeps of the group detection. Returns true when a stratum was
// formed (the pass must then be repeated).
bool detectFailureGroups(int NROW, float RATIO, PassViews& v) {
  // Sweep 1: running maximum of the risk scores within each stratum, in
  // processing order.
  {
    int previousStratum = 0;
    float runningMax = -1.0e30f;
    for (int k = 1; k <= NROW; ++k) {
      const int row = v.order(k);
      if (!isValid(v.strata, row)) continue;
      if (v.strata(row) != previousStratum) {
        runningMax = -1.0e30f;
        previousStratum = v.strata(row);
      }
      runningMax = std::max(runningMax, v.caseStats(row, 5));
      v.caseStats(row, 2) = runningMax;
    }
  }
  // Sweep 2: running minimum of the failures' risk scores, backwards.
  {
    int previousStratum = 0;
    float runningMin = 1.0e30f;
    for (int k = NROW; k >= 1; --k) {
      const int row = v.order(k);
      if (!isValid(v.strata, row) || !isFailureCode(v.caseStats(row, 4))) continue;
      if (v.strata(row) != previousStratum) {
        runningMin = 1.0e30f;
        previousStratum = v.strata(row);
      }
      runningMin = std::min(runningMin, v.caseStats(row, 5));
      v.caseStats(row, 3) = runningMin;
    }
  }
  // Sweep 3: split a stratum where the failures from some point on dominate
  // every risk score before it. The search for the next failure starts at
  // the current failure, so the searches cover disjoint stretches of the
  // order and the sweep is linear unless strata are formed.
  auto isValidFailure = [&](int row) {
    return isValid(v.strata, row) && isFailureCode(v.caseStats(row, 4));
  };
  bool formed = false;
  for (int k = 1; k <= NROW - 1; ++k) {
    const int row = v.order(k);
    if (!isValidFailure(row)) continue;
    int next = k + 1;
    while (next <= NROW && !isValidFailure(v.order(next))) ++next;
    if (next > NROW) continue;
    const int nextRow = v.order(next);
    const int stratum = v.strata(row);
    if (v.strata(nextRow) != stratum) continue;
    const float bound = RATIO * v.caseStats(row, 2);
    if (!(v.caseStats(nextRow, 3) > bound)) continue;

    const int newStratum = 1 + v.strata(IIMAX(NROW, v.strata.at(1), 1));
    formed = true;
    for (int p = k + 1; p <= NROW; ++p) {
      const int member = v.order(p);
      if (v.strata(member) != stratum) continue;
      if (isFailureCode(v.caseStats(member, 4)) || v.caseStats(member, 5) >= bound) {
        v.strata(member) = newStratum;
      } else {
        moveRowEarlier(v.order, p, k + 1);
      }
    }
  }
  return formed;
}

}  // namespace

EvaluationNotes evaluateLikelihood(
    const LikelihoodData& data, const float* BETA, bool NEWTON, float& ALNL, bool DROPPED) {
  E1PSH("P4GLM");
  int savedPrint = 0;
  int savedStop = 0;
  E1ATTR(-4, savedPrint, savedStop);
  int silent = 0;
  E1ATTR(4, silent, silent);
  EvaluationNotes notes;
  // Warnings of the factorisation and the solves are cancelled; so is, with
  // them, any message pending when they were raised.
  auto cancelWarnings = [&notes]() {
    if (N1RTY(1) >= 3) {
      E1MES(0, 0, " ");
      notes.warningsCancelled = true;
    }
  };

  const int NROW = data.NROW;
  const int NCOEF = data.model.NCOEF;
  float* const COV = data.COV;
  const int LDCOV = data.LDCOV;
  float* const STEP = data.STEP;
  const PassInputs inputs{data, BETA, NEWTON};
  PassViews views{ColMajor<const float>(data.X, data.NCOL),
                  ColMajor<float>(COV, LDCOV),
                  ColMajor<float>(data.WKINFO, NCOEF),
                  ColMajor<float>(data.CASE, data.LDCASE),
                  Vec1<int>(data.IWKORD),
                  Vec1<int>(data.IWKTIE),
                  Vec1<int>(data.ISTRNUM)};
  const bool detection = data.RATIO != -1.0f;

  for (;;) {
    accumulatePass(inputs, views, ALNL, STEP, data.WKROW, data.WKREF);
    if (!detection || !detectFailureGroups(NROW, data.RATIO, views)) break;
    notes.newStrata = true;
    // Rows of a tie group may now lie in two strata; regroup them.
    markTieGroups(NROW,
                  data.NCOL,
                  data.X,
                  data.IRT,
                  data.ICEN,
                  data.ITIE,
                  data.IWKORD,
                  data.ISTRNUM,
                  data.IWKTIE);
  }

  Vec1<const int> variationFlag(data.IWKORD + NROW);
  Vec1<const float> beta(BETA);
  for (int j = 1; j <= NCOEF; ++j) {
    if (variationFlag(j) == 0 || (DROPPED && beta(j) == 0.0f)) {
      removeCoefficient(NCOEF, j, COV, LDCOV, STEP);
    }
  }

  int rank = 0;
  CHFAC(NCOEF, COV, LDCOV, 100.0f * AMACH(4), rank, COV, LDCOV);
  cancelWarnings();

  for (int j = 1; j <= NCOEF; ++j) {
    if (variationFlag(j) == 1 && views.cov(j, j) == 0.0f) {
      removeCoefficient(NCOEF, j, COV, LDCOV, STEP);
    }
  }

  // Newton step: R'y = score, then R x = y, in place.
  GIRTS(NCOEF, COV, LDCOV, 1, STEP, NCOEF, 2, rank, STEP, NCOEF, data.WKINFO, NCOEF);
  cancelWarnings();
  GIRTS(NCOEF, COV, LDCOV, 1, STEP, NCOEF, 1, rank, STEP, NCOEF, data.WKINFO, NCOEF);
  cancelWarnings();

  E1ATTR(4, savedPrint, savedStop);
  E1POP("P4GLM");
  return notes;
}

void P4GLM(int NROW,
           int NCOL,
           const float* X,
           int IRT,
           int IFRQ,
           int IFIX,
           int ICEN,
           int /*ISTRAT*/,
           int ITIE,
           float RATIO,
           int NCLVAR,
           const int* INDCL,
           int NEF,
           const int* NVEF,
           const int* INDEF,
           const int* NCLVAL,
           const float* CLVAL,
           int NCOEF,
           const float* BETA,
           bool NEWTON,
           float& ALNL,
           float* COV,
           int LDCOV,
           const float* XBAR,
           float* CASE,
           int LDCASE,
           float* STEP,
           float* WKROW,
           float* WKREF,
           float* WKINFO,
           int* IWKORD,
           int* IWKTIE,
           int* ISTRNUM,
           bool& NEWSTR,
           bool DROPPED) {
  const LikelihoodData data{
      NROW,   NCOL,
      X,      IRT,
      IFRQ,   IFIX,
      ICEN,   ITIE,
      RATIO,  RegressorModel{NCOL, NCLVAR, INDCL, NEF, NVEF, INDEF, NCLVAL, CLVAL, NCOEF},
      COV,    LDCOV,
      XBAR,   CASE,
      LDCASE, STEP,
      WKROW,  WKREF,
      WKINFO, IWKORD,
      IWKTIE, ISTRNUM};
  NEWSTR = evaluateLikelihood(data, BETA, NEWTON, ALNL, DROPPED).newStrata;
}

}  // namespace pctdiff
