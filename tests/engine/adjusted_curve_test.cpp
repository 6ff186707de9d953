#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "adjusted_fixture.h"
#include "engine/adjusted_study.h"

namespace pctdiff {
namespace {

using testing::handFit;
using testing::OwnedData;

double relative(double actual, double expected) {
  return std::abs(actual - expected) / std::max(std::abs(expected), 1e-300);
}

// R's adjusted curve (survfit of a coxph fit with Breslow ties, exp(-H))
// and its standard error, from R's coefficients and covariance with the
// plain means as the centre: the curve does not depend on the centre.
TEST(AdjustedCurve, AgreesWithRsSurvfitOnTheReferenceStudies) {
  for (const char* name : {"veteran", "ovarian", "kidney", "rats", "limit2000"}) {
    SCOPED_TRACE(name);
    const OwnedData data = testing::loadReferenceData(name);
    const testing::PeerCurves peer = testing::loadPeerCurves(name);
    const AdjustedStudy study =
        makeAdjustedStudy(data.view(), handFit(peer.coef, peer.var, testing::columnMeans(data)));
    ASSERT_EQ(peer.z.size(), 2u);
    double largestSurvival = 0.0;
    double largestSe = 0.0;
    std::size_t compared = 0;
    for (int vector = 1; vector <= 2; ++vector) {
      for (int group = 1; group <= 2; ++group) {
        const AdjustedCurve curve =
            adjustedCurve(study,
                          group,
                          peer.z[static_cast<std::size_t>(vector - 1)].data(),
                          CurveForm::kExponential);
        std::vector<testing::PeerCurves::Point> points;
        for (const auto& point : peer.curve) {
          if (point.vector == vector && point.group == group) points.push_back(point);
        }
        ASSERT_EQ(curve.time.size(), points.size()) << "vector " << vector << ", group " << group;
        for (std::size_t i = 0; i < points.size(); ++i) {
          ASSERT_EQ(curve.time[i], points[i].time);
          largestSurvival = std::max(largestSurvival, relative(curve.survival[i], points[i].surv));
          largestSe = std::max(largestSe, relative(curve.se[i], points[i].surv * points[i].stdErr));
          ++compared;
        }
      }
    }
    EXPECT_GT(compared, 20u);
    // The README's figure: 5e-15 relative (measured: at most 4.6e-15, kidney).
    EXPECT_LE(largestSurvival, 5e-15);
    EXPECT_LE(largestSe, 5e-15);
    std::ostringstream figures;
    figures << "compared " << compared << ", survival " << largestSurvival << ", se " << largestSe;
    RecordProperty(std::string(name) + "_largest_relative_differences", figures.str());
  }
}

// Five rows, one covariate x, beta = ln 2, centre 1 (the mean), V = 1/4:
//   group 1: t = 1, 2, 3 with x = 0, 1, 2, all events: weights 2^(x - 1) =
//   1/2, 1, 2, so s0 = 7/2, 3, 2 and h0 = 2/7, 1/3, 1/2;
//   group 2: t = 1, 2 with x = 2, 0: s0 = 5/2, 1/2, h0 = 2/5 and 2 (above 1).
// At z = 2 (exp(LPZc) = 2) the product form gives group 1 (5/7)^2 = 25/49,
// then times (2/3)^2 and (1/2)^2; group 2 (3/5)^2 and then the factor 0.
// At step 1 of group 1: VA = (2/7) / (7/2) = 4/49, the mean of x - 1 is
// (-1/2 + 0 + 2) / (7/2) = 3/7, G = (1 - 3/7) 2/7 = 8/49, QF = G^2 / 4, and
// se^2 = S^2 4 (VA + QF).
struct HandExample : ::testing::Test {
  OwnedData data;
  AdjustedStudy study;
  const double z[1] = {2.0};

  HandExample() {
    data.N = 5;
    data.NEF = 1;
    data.time = {1, 2, 3, 1, 2};
    data.event = {1, 1, 1, 1, 1};
    data.stratum = {1, 1, 1, 2, 2};
    data.X = {0, 1, 2, 2, 0};
    study = makeAdjustedStudy(data.view(), handFit({std::log(2.0)}, {0.25}, {1.0}));
  }
};

TEST_F(HandExample, ProductFormIsTheHandComputedProductWithAFactorZeroAboveOne) {
  const AdjustedCurve one = adjustedCurve(study, 1, z, CurveForm::kProduct);
  const AdjustedCurve two = adjustedCurve(study, 2, z, CurveForm::kProduct);
  const double S1[] = {25.0 / 49, 25.0 / 49 * 4 / 9, 25.0 / 49 * 4 / 9 / 4};
  ASSERT_EQ(one.survival.size(), 3u);
  ASSERT_EQ(two.survival.size(), 2u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(one.survival[static_cast<std::size_t>(i)], S1[i], 1e-15);
  EXPECT_NEAR(two.survival[0], 9.0 / 25, 1e-15);
  EXPECT_EQ(two.survival[1], 0.0);
  const double VA = 4.0 / 49, G = 8.0 / 49;
  EXPECT_NEAR(one.se[0], std::sqrt(S1[0] * S1[0] * 4 * (VA + G * G / 4)), 1e-15);
  EXPECT_EQ(two.se[1], 0.0);
}

TEST_F(HandExample, ExponentialFormIsExpOfMinusTheScaledCumulativeHazard) {
  const AdjustedCurve one = adjustedCurve(study, 1, z, CurveForm::kExponential);
  const AdjustedCurve two = adjustedCurve(study, 2, z, CurveForm::kExponential);
  const double H1[] = {2.0 / 7, 2.0 / 7 + 1.0 / 3, 2.0 / 7 + 1.0 / 3 + 0.5};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(one.survival[static_cast<std::size_t>(i)], std::exp(-2 * H1[i]), 1e-15);
  }
  EXPECT_NEAR(two.survival[1], std::exp(-2 * 2.4), 1e-15);
  EXPECT_GT(two.survival[1], 0.0);
  EXPECT_NEAR(one.se[0], one.survival[0] * 2 * std::sqrt(4.0 / 49 + 16.0 / 2401), 1e-15);
}

TEST_F(HandExample, StudyHoldsTheGroupsSummariesAndNumbersAtRisk) {
  const AdjustedGroup& one = study.group(1);
  ASSERT_EQ(one.KE, 3);
  EXPECT_NEAR(one.s0[0], 3.5, 1e-15);
  EXPECT_NEAR(one.e[0], 3.0 / 7, 1e-15);
  EXPECT_NEAR(one.VA[0], 4.0 / 49, 1e-15);
  EXPECT_EQ(study.atRisk(1, 2.0), 2);
  EXPECT_EQ(study.atRisk(1, 2.5), 1);
  EXPECT_EQ(study.atRisk(2, 0.0), 2);
  EXPECT_EQ(study.atRisk(2, 9.0), 0);
  EXPECT_TRUE(one.censorTimes.empty());
}

}  // namespace
}  // namespace pctdiff
