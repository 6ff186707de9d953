// The stratified partial likelihood, its score and information, in double
// precision.
#include "engine/cox_likelihood.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "numeric/small_buffer.h"

namespace pctdiff {

namespace {

// The number of covariates, fixed at compile time for the common small
// sizes (kWidth > 0), so that the P by P updates are unrolled, or taken at
// run time (kWidth = 0).
template <int kWidth>
int width(int P) {
  return kWidth > 0 ? kWidth : P;
}

// M(P, P) column-major: adds the sum over i < COUNT of weight(i) v_i v_i'
// to the lower triangle, the vectors v_i (P each) stored one after the
// other. Four vectors at a time, so that each element of M is loaded and
// stored once per four products.
template <int kWidth>
void addWeightedSquares(int runtimeP,
                        int count,
                        const double* __restrict weight,
                        const double* __restrict vectors,
                        double* __restrict M) {
  const int P = width<kWidth>(runtimeP);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const double* v0 = vectors + static_cast<std::size_t>(i) * P;
    const double* v1 = v0 + P;
    const double* v2 = v1 + P;
    const double* v3 = v2 + P;
    for (int k = 0; k < P; ++k) {
      const double a0 = weight[i] * v0[k];
      const double a1 = weight[i + 1] * v1[k];
      const double a2 = weight[i + 2] * v2[k];
      const double a3 = weight[i + 3] * v3[k];
      double* column = M + static_cast<std::size_t>(k) * P;
      for (int j = k; j < P; ++j) column[j] += a0 * v0[j] + a1 * v1[j] + a2 * v2[j] + a3 * v3[j];
    }
  }
  for (; i < count; ++i) {
    const double* v = vectors + static_cast<std::size_t>(i) * P;
    for (int k = 0; k < P; ++k) {
      const double a = weight[i] * v[k];
      double* column = M + static_cast<std::size_t>(k) * P;
      for (int j = k; j < P; ++j) column[j] += a * v[j];
    }
  }
}

template <int kWidth>
void evaluateStrata(const CoxRiskSets& sets,
                    const double* ETA,
                    CoxEvaluation& evaluation,
                    CoxLikelihoodWork& work);

// The logarithm of a product of positive factors, with one logarithm at the
// end instead of one per factor: the factors' binary exponents are summed
// apart and their mantissas multiplied, renormalised before the product can
// leave the range of a double.
class LogOfProduct {
 public:
  void multiply(double factor, int times) {
    int exponent = 0;
    const double mantissa = std::frexp(factor, &exponent);
    exponent_ += static_cast<long long>(exponent) * times;
    for (int t = 0; t < times; ++t) {
      mantissa_ *= mantissa;
      if (mantissa_ < kSmall) {
        mantissa_ = std::frexp(mantissa_, &exponent);
        exponent_ += exponent;
      }
    }
  }
  double log() const { return std::log(mantissa_) + static_cast<double>(exponent_) * kLn2; }

 private:
  // Each factor's mantissa is at least 1/2, so the product falls by at most
  // a factor 2 per multiplication: renormalising below 2^-512 keeps it far
  // from underflow.
  static constexpr double kSmall = 0x1p-512;
  static constexpr double kLn2 = 0.69314718055994530942;
  double mantissa_ = 1.0;
  long long exponent_ = 0;
};

}  // namespace

void prepareEvaluation(const CoxRiskSets& sets,
                       CoxEvaluation& evaluation,
                       CoxLikelihoodWork& work) {
  const std::size_t P = sets.P;
  evaluation.score.assign(P, 0.0);
  evaluation.information.assign(std::max<std::size_t>(P * P, 1), 0.0);
  evaluation.secondMoment.assign(P, 0.0);
  work.weight.assign(sets.N, 0.0);
  work.increment.assign(sets.N, 0.0);
  work.squares.assign(std::max<std::size_t>(P * P, 1), 0.0);
  work.s1.assign(P, 0.0);
  work.groupWeight.assign(kGathered, 0.0);
  work.groupSums.assign(kGathered * std::max<std::size_t>(P, 1), 0.0);
}

void computeLinearPredictors(const CoxRiskSets& sets, const double* BETA, double* ETA) {
  const int P = sets.P;
  for (int p = 0; p < sets.N; ++p) {
    const double* z = sets.z(p);
    double eta = 0.0;
    for (int j = 0; j < P; ++j) eta += BETA[j] * z[j];
    ETA[p] = eta;
  }
}

namespace {

template <int kWidth>
void evaluateStrata(const CoxRiskSets& sets,
                    const double* ETA,
                    CoxEvaluation& evaluation,
                    CoxLikelihoodWork& work) {
  const int P = width<kWidth>(sets.P);
  double* score = evaluation.score.data();
  double* A = evaluation.information.data();
  double* B = work.squares.data();
  double* s1 = work.s1.data();
  double* weight = work.weight.data();
  double* increment = work.increment.data();
  double* groupWeight = work.groupWeight.data();
  double* groupSums = work.groupSums.data();
  std::copy(sets.eventSum.begin(), sets.eventSum.end(), evaluation.score.begin());
  std::fill(evaluation.information.begin(), evaluation.information.end(), 0.0);
  std::fill(work.squares.begin(), work.squares.end(), 0.0);
  // loglik = sum of eta over the events - sum_g d_g (log S0_g + top_s),
  // with S0_g the sum of the risk scores relative to the stratum's top.
  double eventEta = 0.0;
  double topTerms = 0.0;
  LogOfProduct riskSums;

  for (int s = 0; s < sets.strata(); ++s) {
    const int begin = sets.stratumStart[s];
    const int end = sets.stratumStart[s + 1];
    double top = -std::numeric_limits<double>::infinity();
    for (int p = begin; p < end; ++p) top = std::max(top, ETA[p]);
    if (begin == end) continue;

    // Forward, building the risk sets: the log-likelihood, the score, each
    // tie group's hazard increment d / S0, and B from the groups' S1,
    // gathered four at a time.
    double s0 = 0.0;
    std::fill(s1, s1 + P, 0.0);
    long long stratumEvents = 0;
    int gathered = 0;
    int lastEvent = begin - 1;
    for (int p = begin; p < end; ++p) {
      const double* z = sets.z(p);
      const double w = std::exp(ETA[p] - top);
      weight[p] = w;
      s0 += w;
      for (int j = 0; j < P; ++j) s1[j] += w * z[j];
      if (sets.event[p] != 0) eventEta += ETA[p];
      const int d = sets.tieSize[p];
      increment[p] = 0.0;
      if (d == 0) continue;
      if (!(s0 > 0.0)) {
        evaluation.loglik = -std::numeric_limits<double>::infinity();
        return;
      }
      lastEvent = p;
      riskSums.multiply(s0, d);
      stratumEvents += d;
      const double inverse = 1.0 / s0;
      increment[p] = d * inverse;
      for (int j = 0; j < P; ++j) score[j] -= d * inverse * s1[j];
      groupWeight[gathered] = d * inverse * inverse;
      std::copy(s1, s1 + P, groupSums + static_cast<std::ptrdiff_t>(gathered) * P);
      if (++gathered == kGathered) {
        addWeightedSquares<kWidth>(P, gathered, groupWeight, groupSums, B);
        gathered = 0;
      }
    }
    addWeightedSquares<kWidth>(P, gathered, groupWeight, groupSums, B);

    // One product, not a sum of equal terms, whose roundings would add up
    // with one sign.
    topTerms += static_cast<double>(stratumEvents) * top;

    // Backward: each row's weight becomes its weight times the cumulative
    // hazard of the groups whose risk set holds it; those of the rows up to
    // the last event give A.
    double hazard = 0.0;
    for (int p = lastEvent; p >= begin; --p) {
      hazard += increment[p];
      weight[p] *= hazard;
    }
    addWeightedSquares<kWidth>(P, lastEvent + 1 - begin, weight + begin, sets.z(begin), A);
  }

  for (int k = 0; k < P; ++k) {
    evaluation.secondMoment[k] = A[static_cast<std::size_t>(k) * P + k];
    for (int j = k; j < P; ++j) {
      const double value =
          A[static_cast<std::size_t>(k) * P + j] - B[static_cast<std::size_t>(k) * P + j];
      A[static_cast<std::size_t>(k) * P + j] = value;
      A[static_cast<std::size_t>(j) * P + k] = value;
    }
  }
  evaluation.loglik = eventEta - topTerms - riskSums.log();
}

// The general form, for case weights or Efron's ties (sets.general()):
// each stratum walked forward with the weighted risk sums S0, S1 and S2 of
// the rows at risk and T0, T1, T2 of the current tie group's events; at a
// group of d events of total weight dw, with a = dw / d and f = k / d,
//   loglik -= a sum_k log(S0 - f T0),
//   score  -= a sum_k (S1 - f T1) / (S0 - f T0),
//   information += a sum_k [(S2 - f T2) / (S0 - f T0) - M1 M1' / (S0 - f T0)^2],
// over k = 0..d-1 for Efron's and k = 0 with a = dw for Breslow's (one
// term). Of order N P^2 per evaluation: S2 is carried along the risk set.
void evaluateGeneral(const CoxRiskSets& sets, const double* ETA, CoxEvaluation& evaluation) {
  const int P = sets.P;
  const auto PP = static_cast<std::size_t>(P) * static_cast<std::size_t>(P);
  double* score = evaluation.score.data();
  double* info = evaluation.information.data();
  std::fill(evaluation.score.begin(), evaluation.score.end(), 0.0);
  std::fill(evaluation.information.begin(), evaluation.information.end(), 0.0);
  std::fill(evaluation.secondMoment.begin(), evaluation.secondMoment.end(), 0.0);
  const auto columns = static_cast<std::size_t>(P);
  SmallBuffer<double, kInlineCovariates> s1(columns);
  SmallBuffer<double, kInlineCovariateMatrix> s2(PP);
  SmallBuffer<double, kInlineCovariates> t1(columns);
  SmallBuffer<double, kInlineCovariateMatrix> t2(PP);
  SmallBuffer<double, kInlineCovariates> m1(columns);
  double loglik = 0.0;
  for (int s = 0; s < sets.strata(); ++s) {
    const int begin = sets.stratumStart[s];
    const int end = sets.stratumStart[s + 1];
    if (begin == end) continue;
    double top = -std::numeric_limits<double>::infinity();
    for (int p = begin; p < end; ++p) top = std::max(top, ETA[p]);
    double s0 = 0.0;
    double t0 = 0.0;
    double tiedWeight = 0.0;
    std::fill(s1.begin(), s1.end(), 0.0);
    std::fill(s2.begin(), s2.end(), 0.0);
    std::fill(t1.begin(), t1.end(), 0.0);
    std::fill(t2.begin(), t2.end(), 0.0);
    for (int p = begin; p < end; ++p) {
      const double* z = sets.z(p);
      const double w = sets.weightAt(p);
      const double wr = w * std::exp(ETA[p] - top);
      const bool event = sets.event[p] != 0;
      s0 += wr;
      if (event) {
        t0 += wr;
        tiedWeight += w;
        loglik += w * ETA[p];
      }
      for (int k = 0; k < P; ++k) {
        const double a = wr * z[k];
        s1[k] += a;
        if (event) {
          t1[k] += a;
          score[k] += w * z[k];
        }
        for (int j = k; j < P; ++j) {
          s2[static_cast<std::size_t>(k) * P + j] += a * z[j];
          if (event) t2[static_cast<std::size_t>(k) * P + j] += a * z[j];
        }
      }
      const int d = sets.tieSize[p];
      if (d == 0) continue;
      const int terms = sets.efron ? d : 1;
      const double share = tiedWeight / terms;
      for (int term = 0; term < terms; ++term) {
        const double f = static_cast<double>(term) / d;
        const double d0 = s0 - f * t0;
        if (!(d0 > 0.0)) {
          evaluation.loglik = -std::numeric_limits<double>::infinity();
          return;
        }
        loglik -= share * (std::log(d0) + top);
        for (int k = 0; k < P; ++k) {
          m1[k] = (s1[k] - f * t1[k]) / d0;
          score[k] -= share * m1[k];
        }
        for (int k = 0; k < P; ++k) {
          for (int j = k; j < P; ++j) {
            const std::size_t at = static_cast<std::size_t>(k) * P + j;
            const double second = share * (s2[at] - f * t2[at]) / d0;
            if (j == k) evaluation.secondMoment[k] += second;
            info[at] += second - share * m1[k] * m1[j];
          }
        }
      }
      t0 = 0.0;
      tiedWeight = 0.0;
      std::fill(t1.begin(), t1.end(), 0.0);
      std::fill(t2.begin(), t2.end(), 0.0);
    }
  }
  for (int k = 0; k < P; ++k) {
    for (int j = k + 1; j < P; ++j) {
      info[static_cast<std::size_t>(j) * P + k] = info[static_cast<std::size_t>(k) * P + j];
    }
  }
  evaluation.loglik = loglik;
}

}  // namespace

void evaluateCoxLikelihood(const CoxRiskSets& sets,
                           const double* ETA,
                           CoxEvaluation& evaluation,
                           CoxLikelihoodWork& work) {
  if (sets.general()) return evaluateGeneral(sets, ETA, evaluation);
  switch (sets.P) {
    case 1:
      return evaluateStrata<1>(sets, ETA, evaluation, work);
    case 2:
      return evaluateStrata<2>(sets, ETA, evaluation, work);
    case 3:
      return evaluateStrata<3>(sets, ETA, evaluation, work);
    case 4:
      return evaluateStrata<4>(sets, ETA, evaluation, work);
    case 5:
      return evaluateStrata<5>(sets, ETA, evaluation, work);
    case 6:
      return evaluateStrata<6>(sets, ETA, evaluation, work);
    case 7:
      return evaluateStrata<7>(sets, ETA, evaluation, work);
    case 8:
      return evaluateStrata<8>(sets, ETA, evaluation, work);
    case 9:
      return evaluateStrata<9>(sets, ETA, evaluation, work);
    case 10:
      return evaluateStrata<10>(sets, ETA, evaluation, work);
    case 11:
      return evaluateStrata<11>(sets, ETA, evaluation, work);
    case 12:
      return evaluateStrata<12>(sets, ETA, evaluation, work);
    case 13:
      return evaluateStrata<13>(sets, ETA, evaluation, work);
    case 14:
      return evaluateStrata<14>(sets, ETA, evaluation, work);
    case 15:
      return evaluateStrata<15>(sets, ETA, evaluation, work);
    case 16:
      return evaluateStrata<16>(sets, ETA, evaluation, work);
    default:
      return evaluateStrata<0>(sets, ETA, evaluation, work);
  }
}

}  // namespace pctdiff
