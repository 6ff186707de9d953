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

// The same W with the covariance CV of the two estimates given (stored as
// Real) in place of the one formed from QQ; instantiated for double, for
// the marginal curves, whose covariance is a sum over the study's rows.
template <class Real>
Real pairStatisticOfCovariance(Real S1, Real S2, Real VS1, Real VS2, Real CV, double level);

}  // namespace pctdiff
