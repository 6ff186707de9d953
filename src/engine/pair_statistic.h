#pragma once

namespace pctdiff {

// The test statistic of one pair of steps, written once for both engines
// (Real is float in the dialogue's engine, double in the adjusted-curve
// engine; explicit instantiations in pair_statistic.cpp). S1, S2 are
// the two groups' survival estimates, VS1, VS2 their variances, QQ =
// G1(i, .) V G2(j, .) the cross-group quadratic form, `scale` exp(2 LPZ) and
// `level` 1 - p. With e1 = S1 - level, e2 = S2 - level,
// CV = scale S1 S2 QQ and DD = VS1 VS2 - CV^2, both stored as Real,
//   W = (e1^2 VS2 + e2^2 VS1 - 2 e1 e2 CV) / DD,
// formed in double precision and returned as Real: the quadratic form of
// (e1, e2) with the inverse of their covariance matrix. Every product is
// formed so that exchanging the two groups gives the same bits. W is not
// finite when DD is 0.
template <class Real>
Real pairStatistic(Real S1, Real S2, Real VS1, Real VS2, Real QQ, double scale, double level);

}  // namespace pctdiff
