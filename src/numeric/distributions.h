#pragma once

namespace pctdiff {

// Chi-squared quantile: x with F(x; DF) = P, for 0 < P < 1 and DF >= 0.5.
// Out-of-range arguments record a terminal error and return NaN.
float CHIIN(float P, float DF);
// Chi-squared distribution function; 0 for CHSQ < 0.
float CHIDF(float CHSQ, float DF);
// Standard normal distribution function and its inverse (0 < P < 1).
float ANORDF(float X);
float ANORIN(float P);
// Complementary error function and its inverse (0 < X < 2).
float ERFC(float X);
float ERFCI(float X);
// Gamma function; X is not 0 nor a negative integer.
float GAMMA(float X);

}  // namespace pctdiff
