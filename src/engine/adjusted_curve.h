#pragma once

#include <vector>

#include "engine/adjusted_study.h"
#include "numeric/uninitialized_vector.h"

namespace pctdiff {

// The curves of one query as the adjusted-curve engine forms them, shared by
// adjustedCurve, the interval search and the answer.

// The query's covariates centred at the study's means, zc(k) = z(k) -
// xbar(k), and LPZ = beta' zc, summed in double precision in the order
// k = 1, 2, ....
struct CentredQuery {
  std::vector<double> zc;
  double LPZ = 0.0;
};
CentredQuery centredQuery(const AdjustedStudy& study, const double* z);
// The same into QUERY, whose array keeps its storage (no allocation once it
// has held as many covariates).
void centreQuery(const AdjustedStudy& study, const double* z, CentredQuery& query);

// One group's curve under a centred query: S[0..KE] with S[0] = 1
// (survivalCurve or exponentialCurve), and after groupVariance G (KE by NEF,
// leading dimension max(KE, 1)), QF and VS (KE values each) of
// varianceUnderCovariates. `group` is the study's group it belongs to.
struct GroupCurve {
  const AdjustedGroup* group = nullptr;
  UninitializedVector<double> S;
  UninitializedVector<double> G;
  UninitializedVector<double> QF;
  UninitializedVector<double> VS;
};
GroupCurve groupSurvival(const AdjustedGroup& group, double LPZ, CurveForm form);
// The same into CURVE, reusing its arrays' storage (the bootstrap's work
// space); G, QF and VS are left as they were until groupVariance.
void groupSurvival(const AdjustedGroup& group, double LPZ, CurveForm form, GroupCurve& curve);
void groupVariance(const AdjustedStudy& study, const CentredQuery& query, GroupCurve& curve);

// Both groups' curves and variances under z.
struct QueryCurves {
  CentredQuery query;
  GroupCurve one;
  GroupCurve two;
};
QueryCurves queryCurves(const AdjustedStudy& study, const double* z, CurveForm form);
// The same into CURVES, reusing their storage.
void queryCurves(const AdjustedStudy& study, const double* z, CurveForm form, QueryCurves& curves);

}  // namespace pctdiff
