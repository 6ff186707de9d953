/*
 * Turns a fitted study and covariates z into each group's survival curve and its variance. The
 * data runs one way: z is centred into zc and LPZ, LPZ shapes S, and the variance step then reads
 * zc, LPZ and S together. Hence groupSurvival must fill a GroupCurve before groupVariance sees it.
 * The value-returning forms wrap the in-place ones, so both give the same numbers.
 */
#include "engine/adjusted_curve.h"

#include <algorithm>
#include <cmath>

#include "engine/survival_curve.h"
#include "engine/survival_variance.h"

namespace pctdiff {

CentredQuery centredQuery(const AdjustedStudy& study, const double* z) {
  CentredQuery query;
  centreQuery(study, z, query);
  return query;
}

void centreQuery(const AdjustedStudy& study, const double* z, CentredQuery& query) {
  const int nef = study.nef();
  // LPZ is summed in place, so a reused query must start again from zero. With beta (0.5, -1), z
  // (3, 1) and means (1, 2), zc is (2, -1) and LPZ is 1 + 1 = 2.
  query.LPZ = 0.0;
  query.zc.assign(static_cast<std::size_t>(std::max(nef, 1)), 0.0);
  for (int k = 0; k < nef; ++k) {
    const auto at = static_cast<std::size_t>(k);
    query.zc[at] = z[k] - study.means()[at];
    query.LPZ += study.beta()[at] * query.zc[at];
  }
}

GroupCurve groupSurvival(const AdjustedGroup& group, double LPZ, CurveForm form) {
  GroupCurve curve;
  groupSurvival(group, LPZ, form, curve);
  return curve;
}

void groupSurvival(const AdjustedGroup& group, double LPZ, CurveForm form, GroupCurve& curve) {
  // Only a pointer is kept, so the study must outlive the curve and stay unmoved.
  curve.group = &group;
  // Both forms write every entry, S[0] = 1 included.
  curve.S.resize(static_cast<std::size_t>(group.KE) + 1);
  // The product form works from the separate increments h, the exponential one from their running
  // sum H.
  if (form == CurveForm::kProduct) {
    survivalCurve(group.KE, group.h.data(), LPZ, curve.S.data());
  } else {
    exponentialCurve(group.KE, group.H.data(), LPZ, curve.S.data());
  }
}

void groupVariance(const AdjustedStudy& study, const CentredQuery& query, GroupCurve& curve) {
  // Passing S from its second entry skips S[0] = 1, so index 0 of VS belongs to the first event
  // time.
  curveVariance<double, UninitializedVector<double>>(*curve.group,
                                                     study.nef(),
                                                     query.zc.data(),
                                                     query.LPZ,
                                                     study.cov().data(),
                                                     std::max(study.nef(), 1),
                                                     curve.S.data() + 1,
                                                     curve.G,
                                                     curve.QF,
                                                     curve.VS);
}

QueryCurves queryCurves(const AdjustedStudy& study, const double* z, CurveForm form) {
  QueryCurves curves;
  queryCurves(study, z, form, curves);
  return curves;
}

void queryCurves(const AdjustedStudy& study, const double* z, CurveForm form, QueryCurves& curves) {
  centreQuery(study, z, curves.query);
  groupSurvival(study.group(1), curves.query.LPZ, form, curves.one);
  groupSurvival(study.group(2), curves.query.LPZ, form, curves.two);
  groupVariance(study, curves.query, curves.one);
  groupVariance(study, curves.query, curves.two);
}

AdjustedCurve adjustedCurve(const AdjustedStudy& study,
                            int group,
                            const double* z,
                            CurveForm form) {
  const CentredQuery query = centredQuery(study, z);
  GroupCurve curve = groupSurvival(study.group(group), query.LPZ, form);
  groupVariance(study, query, curve);
  AdjustedCurve result;
  result.time = study.group(group).tau;
  // Dropping S[0] lines survival up with time and se; a group with KE = 0 gives empty vectors.
  result.survival.assign(curve.S.begin() + 1, curve.S.end());
  result.se.resize(curve.VS.size());
  std::transform(
      curve.VS.begin(), curve.VS.end(), result.se.begin(), [](double v) { return std::sqrt(v); });
  return result;
}

}  // namespace pctdiff
