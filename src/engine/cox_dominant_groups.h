#pragma once

#include <vector>

#include "engine/cox_risk_sets.h"

namespace pctdiff {

// Tie groups that dominate their stratum, the double-precision fit's form of
// the dialogue's detection of groups in the failure times. A tie group is
// the one or more events of a stratum at one time: the detection needs no
// tied times, and in most studies it moves single events. When the
// coefficients run away (a monotone likelihood), the events from some time
// back may all have risk scores far above those of the rows with later
// times, which are in their risk sets too. Their partial likelihood terms
// then hardly depend on those rows, and they are fitted as a stratum of
// their own: the part of the study that drives the coefficients to
// infinity is set apart, the coefficients that no longer vary within any
// stratum are left out afterwards (correctForAdditionalStrata), and the
// others are estimated from what remains.

// Within each stratum, walking the positions in processing order (times
// descending): at the last event of a tie group, with a later event in the
// stratum, let M be the largest linear predictor of the positions so far
// and m the smallest of the events from the next one on. When
// m > log(RATIO) + M (the smallest risk score of those events exceeds RATIO
// times every risk score before them), the stratum is split after this tie
// group: the events after it, and the censored rows after it whose risk
// score reaches RATIO times the largest so far, form a new stratum, labelled
// one above the largest label; the other censored rows after it (never at
// risk at the stratum's remaining events) stay in the stratum. Both parts
// keep their processing order, the stratum's rows come first, and the walk
// goes on in the new stratum. A tie group is never divided.
//
// | argument | shape      | meaning                                                  |
// |----------|------------|----------------------------------------------------------|
// | sets     |            | in/out: the risk sets; strata are added and rows move    |
// | ETA      | ETA(N)     | in/out: linear predictor per position, moved with the    |
// |          |            | rows                                                     |
// | RATIO    |            | in: the factor, RATIO >= 0 (0 splits at every tie group  |
// |          |            | that has a later event)                                  |
// | WORK     |            | work space, resized as needed                            |
//
// Returns the number of strata formed. The strata persist: every later
// evaluation of the fit uses them. A stratum whose linear predictors span
// at most log(RATIO) is passed over after one look at each of them.
int splitDominantGroups(CoxRiskSets& sets,
                        std::vector<double>& ETA,
                        double RATIO,
                        std::vector<double>& WORK);

// A covariate is left out after strata were formed when its variation
// within the strata is negligible: the square root of what remains of its
// within-stratum sum of squares, after the covariates before it have been
// projected out, is below this fraction of its standard deviation over all
// rows.
inline constexpr double kNegligibleWithinStrata = 1.0e-4;

// The coefficients after strata were formed: the regression, without an
// intercept, of the within-stratum deviations of the linear predictor
// beta' z on the within-stratum deviations of the stored columns (rows
// unweighted). Columns with negligible variation within the strata (see
// kNegligibleWithinStrata, in column order) are marked in DROPPED and get 0;
// the others get their regression coefficient, which is their own beta
// when the dropped columns are exactly constant within every stratum.
//
// | argument  | shape      | meaning                                         |
// |-----------|------------|-------------------------------------------------|
// | sets      |            | in: the risk sets with the strata formed, N > 1 |
// | BETA      | BETA(P)    | in: the coefficients of the stored columns      |
// | CORRECTED | CORRECTED(P) | out: the corrected coefficients               |
// | DROPPED   | DROPPED(P) | out: true for each column left out              |
void correctForAdditionalStrata(const CoxRiskSets& sets,
                                const double* BETA,
                                double* CORRECTED,
                                bool* DROPPED);

}  // namespace pctdiff
