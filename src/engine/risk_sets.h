#pragma once

namespace pctdiff {

// riskSetSums(n, nef, A, LDA, w, K, u, d, s0, s1, LDS1): the sums over the
// risk sets of one group at K times, the one routine behind the event-time
// summaries of both engines. Real is float in the dialogue's engine and
// double in the adjusted-curve engine (explicit instantiations in
// risk_sets.cpp).
//
// A(LDA, nef + 3)  in   the group's rows sorted by time (column 1, never
//                       decreasing, no NaN), converted status in column 2
//                       (0 = event), covariate k in column k + 3.
// w(n)             in   the risk weight exp(eta) of each row.
// u(K)             in   strictly ascending times.
// d(K)             out  the rows with time exactly u(i) and status exactly
//                       0; not written when d is null.
// s0(K)            out  the sum of w over the rows with time at least u(i).
// s1(LDS1, nef)    out  the sum of w * A(., k + 3) over the same rows; not
//                       written when s1 is null or nef is 0.
//
// The risk sets are nested suffixes of the sorted rows, so one walk from the
// last row up adds each row once; the sums are accumulated in double
// precision in that order and rounded once to Real when stored.
template <class Real>
void riskSetSums(int n,
                 int nef,
                 const Real* A,
                 int LDA,
                 const double* w,
                 int K,
                 const Real* u,
                 Real* d,
                 Real* s0,
                 Real* s1,
                 int LDS1);

}  // namespace pctdiff
