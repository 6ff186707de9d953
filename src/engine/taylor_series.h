#pragma once

namespace pctdiff {

// The Taylor series of exp(-(Kc + delta) r) = exp(-Kc r) sum over m of
// (-delta r)^m / m!, by which the marginal answers read sums over the rows
// of a target at many values of K from their moments at a few: every row's
// remainder after M terms is at most (|delta| r)^(M+1) / (M+1)! exp(|delta|
// r) of exp(-Kc r), so the terms that bound it below kSeriesError for
// |delta| R <= reach (R the largest r) hold for every row. Beyond
// kSeriesReach the terms would be many and their sum lose digits to
// cancellation (of the order exp(2 reach) roundings): the sums are then
// formed row by row.
inline constexpr double kSeriesError = 1e-17;
inline constexpr int kSeriesTerms = 60;
inline constexpr double kSeriesReach = 8.0;

// The number M of terms beyond the first that bound every row's remainder
// below kSeriesError for |delta| R <= reach, or -1 when none up to
// kSeriesTerms does (or reach is beyond kSeriesReach or not a number).
int seriesTerms(double reach);

}  // namespace pctdiff
