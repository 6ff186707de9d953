#pragma once

#include <vector>

namespace pctdiff {

// RANK(n, m, k, A, B, nb): the values of column k of the n by m matrix A
// (leading dimension n) at every change along the column. B(1) = A(1, k) and
// B(nb) gains a new entry whenever A(j, k) differs exactly from the last one,
// so a matrix sorted by column k yields its distinct values in ascending
// order. B has room for n values; n must be at least 1.
void RANK(int n, int m, int k, const float* A, float* B, int& nb);

// YDCOM(n, m, K, u, A, d, s0, eta): risk-set summaries at the K distinct
// times u(1..K) of the n by m group matrix A (time in column 1, converted
// status in column 2), whose rows are sorted by time; u ascends strictly.
// d(i) counts the rows with time exactly u(i) and status exactly 0; s0(i)
// sums exp(eta(j)) over the rows with time at least u(i), accumulated in
// double precision and rounded once when stored (riskSetSums). d and s0 have
// room for n values; all n are cleared first.
void YDCOM(
    int n, int m, int K, const float* u, const float* A, float* d, float* s0, const float* eta);

// COMB(n, K, u, v, KE, s0, d, dPrime, s0Prime): keeps the times with at least
// one event. v(1..KE), dPrime and s0Prime receive u, d and s0 at the entries
// where d is not 0, in their order; the arrays have room for n values.
void COMB(int n,
          int K,
          const float* u,
          float* v,
          int& KE,
          const float* s0,
          const float* d,
          float* dPrime,
          float* s0Prime);

// The linear predictors of the rows of A (n by nef + 3, leading dimension
// LDA, covariate k in column k + 3): eta(j) = sum over k of beta(k) *
// A(j, k + 3), each product formed in double precision and the sum kept in
// single precision, in the order k = 1, 2, ....
void rowPredictors(int n, int nef, const float* A, int LDA, const float* beta, float* eta);

// The risk weights exp(eta(j)), j = 1..n, in double precision.
std::vector<double> riskWeights(int n, const float* eta);

// One group's event-time summaries for the current query.
struct GroupSummary {
  int n = 0;                   // observations of the group
  int KE = 0;                  // number of event times
  std::vector<float> eta;      // linear predictors, n values
  std::vector<float> v;        // event times v(1..KE), ascending
  std::vector<float> dPrime;   // events at v(i)
  std::vector<float> s0Prime;  // risk-weight sums at v(i)
};

// Sorts the n by ncol group matrix A by time with SORT (A stays sorted),
// forms eta(j) = sum over k of beta(k) * A(j, k + 3), accumulated in the
// order k = 1, 2, ..., and runs RANK, YDCOM and COMB. A group with n = 0 gives
// KE = 0.
void summarizeGroup(int n, int ncol, int nef, float* A, const float* beta, GroupSummary& summary);

}  // namespace pctdiff
