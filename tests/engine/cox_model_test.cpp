#include "engine/cox_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/cox_study.h"
#include "support/reference_values.h"

namespace pctdiff {
namespace {

using testing::CoxStudy;
using testing::DoublesNear;

bool hasWarning(const CoxFit& fit, CoxWarningKind kind, int covariate = -1) {
  return std::any_of(fit.warnings.begin(), fit.warnings.end(), [&](const CoxWarning& w) {
    return w.kind == kind && (covariate < 0 || w.covariate == covariate);
  });
}

std::vector<double> scaled(const std::vector<double>& values, double factor) {
  std::vector<double> result(values);
  for (double& value : result) value = std::fabs(value) * factor;
  return result;
}

// ---------------------------------------------------------------------------
// Agreement with R's coxph (Breslow ties, strata(group)) on the reference
// studies, at the figures the README states: coefficients within 2e-12
// standard errors and the log-likelihood within 1e-15 relative; standard
// errors within 1e-12 relative and covariances within 2e-12 of the product
// of the standard errors. (Measured: 1.7e-12 standard errors for veteran
// and rats, at most 6e-16 relative for the log-likelihood, 5.6e-13 for the
// standard errors and 1.1e-12 for the covariances.)
constexpr double kCoefficientTolerance = 2.0e-12;  // in standard errors
constexpr double kLoglikTolerance = 1.0e-15;       // relative
constexpr double kSeTolerance = 1.0e-12;           // relative
constexpr double kCovarianceTolerance = 2.0e-12;   // of se_i se_j

class ReferenceStudy : public ::testing::TestWithParam<const char*> {};

TEST_P(ReferenceStudy, AgreesWithR) {
  const CoxStudy study = testing::loadReferenceStudy(GetParam());
  auto peer = testing::readPeerFit(GetParam());
  const CoxFit fit = fitCox(study.data(), CoxOptions{});
  ASSERT_FALSE(fit.stopped) << fit.stopReason;
  EXPECT_TRUE(fit.converged);
  EXPECT_TRUE(fit.warnings.empty());
  EXPECT_NEAR(fit.loglik, peer["loglik"][0], kLoglikTolerance * std::fabs(peer["loglik"][0]));
  EXPECT_TRUE(DoublesNear(peer["coef"], fit.beta, scaled(peer["se"], kCoefficientTolerance)));
  EXPECT_TRUE(DoublesNear(peer["se"], fit.se, scaled(peer["se"], kSeTolerance)));
  const int nef = study.NEF;
  std::vector<double> covTol(nef * nef);
  for (int j = 0; j < nef; ++j) {
    for (int i = 0; i < nef; ++i)
      covTol[j * nef + i] = kCovarianceTolerance * peer["se"][i] * peer["se"][j];
  }
  EXPECT_TRUE(DoublesNear(peer["cov"], fit.cov, covTol));
  // R leaves covariates that take only the values 0 and 1 uncentred (mean 0).
  for (int k = 0; k < nef; ++k) {
    if (peer["means"][k] == 0.0) continue;
    EXPECT_NEAR(fit.means[k], peer["means"][k], 1.0e-14 * (1.0 + std::fabs(peer["means"][k])));
  }
  // z and the two-sided p-value against the independent double-precision
  // values of tests/data/reference (ten significant digits).
  auto independent = testing::readReference(GetParam());
  for (int k = 0; k < nef; ++k) {
    EXPECT_NEAR(fit.z[k], independent["z"][k], 1.0e-8 * std::fabs(independent["z"][k])) << k;
    EXPECT_NEAR(fit.pValue[k], independent["p"][k], 1.0e-8 * independent["p"][k]) << k;
  }
}

// A coarse convergence tolerance stops the iterations early; the final
// Newton step still brings the estimates to the optimum, and the steps it
// leaves are not mistaken for a runaway.
TEST_P(ReferenceStudy, CoarseToleranceStillEndsAtTheOptimum) {
  const CoxStudy study = testing::loadReferenceStudy(GetParam());
  auto peer = testing::readPeerFit(GetParam());
  const CoxFit fine = fitCox(study.data(), CoxOptions{30, 1.0e-4, 10000.0});
  EXPECT_TRUE(fine.warnings.empty());
  // Stopped at a relative change of 1e-4, the estimates are not held to the
  // figures of the default convergence test.
  EXPECT_TRUE(DoublesNear(peer["coef"], fine.beta, scaled(peer["se"], 1.0e-4)));
  const CoxFit coarse = fitCox(study.data(), CoxOptions{30, 1.0e-2, 10000.0});
  EXPECT_TRUE(coarse.converged);
  EXPECT_TRUE(coarse.warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(CoxModel,
                         ReferenceStudy,
                         ::testing::Values("veteran", "ovarian", "kidney", "rats", "limit2000"));

// ---------------------------------------------------------------------------
// The hand-worked study (cox_study.h): estimate log(sqrt 2).

TEST(CoxModel, HandFixture) {
  const CoxFit fit = fitCox(testing::handStudy().data(), CoxOptions{});
  ASSERT_FALSE(fit.stopped);
  EXPECT_TRUE(fit.converged);
  EXPECT_TRUE(fit.warnings.empty());
  EXPECT_NEAR(fit.beta[0], 0.5 * std::log(2.0), 1e-14);
  EXPECT_NEAR(fit.loglik, -2.0 * std::log(4.0 + 3.0 * std::sqrt(2.0)), 1e-14);
  EXPECT_NEAR(fit.cov[0], 1.0 / (12.0 * std::sqrt(2.0) - 16.0), 1e-13);
  EXPECT_EQ(fit.means, (std::vector<double>{0.5}));
  EXPECT_EQ(fit.rowStratum, (std::vector<int>{1, 1, 1, 1, 2, 2}));
}

TEST(CoxModel, AStudyRepeatedAsFurtherStrataGivesTheSameEstimates) {
  CoxStudy once = testing::loadReferenceStudy("ovarian");
  CoxStudy twice = once;
  twice.N = 2 * once.N;
  twice.X.clear();
  for (int k = 0; k < once.NEF; ++k) {
    for (int copy = 0; copy < 2; ++copy) {
      for (int i = 0; i < once.N; ++i) twice.X.push_back(once.x(i, k));
    }
  }
  for (int i = 0; i < once.N; ++i) {
    twice.time.push_back(once.time[i]);
    twice.event.push_back(once.event[i]);
    twice.stratum.push_back(once.stratum[i] + 2);
  }
  const CoxFit a = fitCox(once.data(), CoxOptions{});
  const CoxFit b = fitCox(twice.data(), CoxOptions{});
  EXPECT_NEAR(b.loglik, 2.0 * a.loglik, 1e-12 * std::fabs(a.loglik));
  for (int k = 0; k < once.NEF; ++k) {
    EXPECT_NEAR(b.beta[k], a.beta[k], 1e-10 * a.se[k]);
    EXPECT_NEAR(b.se[k], a.se[k] / std::sqrt(2.0), 1e-10 * a.se[k]);
  }
}

// ---------------------------------------------------------------------------
// Invariances of the model.

// `study` with its rows in the order of `order`.
CoxStudy reordered(const CoxStudy& study, const std::vector<int>& order) {
  CoxStudy result = study;
  for (int i = 0; i < study.N; ++i) {
    const int from = order[i];
    result.time[i] = study.time[from];
    result.event[i] = study.event[from];
    result.stratum[i] = study.stratum[from];
    for (int k = 0; k < study.NEF; ++k) result.x(i, k) = study.x(from, k);
  }
  return result;
}

void expectSameFit(const CoxFit& expected, const CoxFit& actual, double tolerance) {
  ASSERT_FALSE(actual.stopped);
  EXPECT_NEAR(actual.loglik, expected.loglik, tolerance * std::fabs(expected.loglik));
  for (int k = 0; k < expected.NEF; ++k) {
    EXPECT_NEAR(actual.beta[k], expected.beta[k], tolerance * expected.se[k]) << k;
    EXPECT_NEAR(actual.se[k], expected.se[k], tolerance * expected.se[k]) << k;
  }
}

TEST(CoxModel, RowOrderAndStratumLabelsDoNotMatter) {
  // kidney, and a study of 434 rows with heavy ties (times rounded to
  // tenths of their scale), with the strata swapped and the rows shuffled.
  CoxStudy tied = testing::simulateStudy(434, 2, {0.07, -0.4}, 0.25, 3);
  for (double& t : tied.time) t = std::ceil(t * 10.0);
  for (const CoxStudy& study : {testing::loadReferenceStudy("kidney"), tied}) {
    const CoxFit reference = fitCox(study.data(), CoxOptions{});
    std::vector<int> order(study.N);
    for (int i = 0; i < study.N; ++i) order[i] = (5 * i + 3) % study.N;  // 5 is prime to N
    ASSERT_EQ(std::set<int>(order.begin(), order.end()).size(), order.size());
    CoxStudy shuffled = reordered(study, order);
    for (int& stratum : shuffled.stratum) stratum = stratum == 1 ? 40 : -6;
    const CoxFit fit = fitCox(shuffled.data(), CoxOptions{});
    expectSameFit(reference, fit, 1e-12);
    for (int i = 0; i < study.N; ++i) {
      EXPECT_EQ(fit.rowStratum[i], shuffled.stratum[i]);
    }
  }
}

TEST(CoxModel, ShiftingACovariateChangesOnlyItsMean) {
  const CoxStudy study = testing::loadReferenceStudy("veteran");
  const CoxFit reference = fitCox(study.data(), CoxOptions{});
  CoxStudy shifted = study;
  for (int i = 0; i < study.N; ++i) shifted.x(i, 2) += 1000.0;
  const CoxFit fit = fitCox(shifted.data(), CoxOptions{});
  expectSameFit(reference, fit, 1e-9);
  EXPECT_NEAR(fit.means[2], reference.means[2] + 1000.0, 1e-10);
}

TEST(CoxModel, ScalingACovariateDividesItsCoefficient) {
  const CoxStudy study = testing::loadReferenceStudy("veteran");
  const CoxFit reference = fitCox(study.data(), CoxOptions{});
  for (const double c : {1.0e-3, 250.0}) {
    CoxStudy scaledStudy = study;
    for (int i = 0; i < study.N; ++i) scaledStudy.x(i, 0) *= c;
    const CoxFit fit = fitCox(scaledStudy.data(), CoxOptions{});
    EXPECT_NEAR(fit.beta[0] * c, reference.beta[0], 1e-9 * reference.se[0]) << c;
    EXPECT_NEAR(fit.se[0] * c, reference.se[0], 1e-9 * reference.se[0]) << c;
    EXPECT_NEAR(fit.beta[1], reference.beta[1], 1e-9 * reference.se[1]) << c;
    EXPECT_NEAR(fit.loglik, reference.loglik, 1e-12 * std::fabs(reference.loglik)) << c;
  }
}

// The study of tests/data/peer/unit_study.txt with x in units from 1e-99
// to 1e99 (tests/data/peer/unit_scales.txt, R's fits, made by
// make_unit_reference.R): the estimates of R, and no warning, in every unit.
// An estimate of x far above log(DBL_MAX) = 709.8 in small units is not a
// runaway: what matters is the spread of its linear predictor.
TEST(CoxModel, TheCovariatesUnitDecidesNothing) {
  const CoxStudy study = testing::loadStudyFile(testing::peerPath("unit_study.txt"));
  std::istringstream lines(testing::readFile(testing::peerPath("unit_scales.txt")));
  int scales = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    double c = 0.0, coefX = 0.0, coefW = 0.0, seX = 0.0, seW = 0.0, loglik = 0.0;
    ASSERT_TRUE(fields >> c >> coefX >> coefW >> seX >> seW >> loglik) << line;
    ++scales;
    CoxStudy scaledStudy = study;
    for (int i = 0; i < study.N; ++i) scaledStudy.x(i, 0) *= c;
    const CoxFit fit = fitCox(scaledStudy.data(), CoxOptions{});
    ASSERT_FALSE(fit.stopped) << c << ": " << fit.stopReason;
    EXPECT_TRUE(fit.converged) << c;
    EXPECT_TRUE(fit.warnings.empty()) << c << ": " << fit.warnings.size() << " warnings";
    EXPECT_NEAR(fit.beta[0] * c, coefX, 1e-9 * seX) << c;
    EXPECT_NEAR(fit.beta[1], coefW, 1e-9 * seW) << c;
    EXPECT_NEAR(fit.se[0] * c, seX, 1e-9 * seX) << c;
    EXPECT_NEAR(fit.se[1], seW, 1e-9 * seW) << c;
    EXPECT_NEAR(fit.z[0], coefX / seX, 1e-8) << c;
    EXPECT_NEAR(fit.loglik, loglik, 1e-12 * std::fabs(loglik)) << c;
  }
  EXPECT_EQ(scales, 9);
}

TEST(CoxModel, TheTimeScaleDoesNotMatter) {
  const CoxStudy study = testing::loadReferenceStudy("limit2000");
  CoxStudy milli = study;
  for (double& t : milli.time) t *= 1000.0;
  const CoxFit reference = fitCox(study.data(), CoxOptions{});
  const CoxFit fit = fitCox(milli.data(), CoxOptions{});
  EXPECT_EQ(fit.loglik, reference.loglik);
  EXPECT_EQ(fit.beta, reference.beta);
  EXPECT_EQ(fit.cov, reference.cov);
  EXPECT_EQ(fit.iterations, reference.iterations);
}

// ---------------------------------------------------------------------------
// Covariates that are left out.

// `study` with a covariate column inserted before column `at` (0-based).
CoxStudy withColumn(const CoxStudy& study, int at, const std::vector<double>& column) {
  CoxStudy result = study;
  result.NEF = study.NEF + 1;
  result.X.clear();
  for (int k = 0; k <= study.NEF; ++k) {
    for (int i = 0; i < study.N; ++i) {
      if (k == at) {
        result.X.push_back(column[i]);
      } else {
        result.X.push_back(study.x(i, k < at ? k : k - 1));
      }
    }
  }
  return result;
}

// The fit with covariate `out` (0-based) left out agrees with the fit of
// the study without it, and the left-out covariate has the numbers the
// contract gives it.
void expectLeftOut(const CoxFit& fit, const CoxFit& without, int out) {
  ASSERT_FALSE(fit.stopped);
  EXPECT_NEAR(fit.loglik, without.loglik, 1e-12 * std::fabs(without.loglik));
  EXPECT_FALSE(fit.estimable[out]);
  EXPECT_EQ(fit.beta[out], 0.0);
  EXPECT_EQ(fit.se[out], 0.0);
  EXPECT_TRUE(std::isnan(fit.z[out]));
  EXPECT_TRUE(std::isnan(fit.pValue[out]));
  const int nef = fit.NEF;
  for (int k = 0, kept = 0; k < nef; ++k) {
    EXPECT_EQ(fit.cov[out * nef + k], 0.0);
    EXPECT_EQ(fit.cov[k * nef + out], 0.0);
    if (k == out) continue;
    EXPECT_TRUE(fit.estimable[k]);
    EXPECT_NEAR(fit.beta[k], without.beta[kept], 1e-9 * without.se[kept]) << k;
    EXPECT_NEAR(fit.se[k], without.se[kept], 1e-9 * without.se[kept]) << k;
    ++kept;
  }
}

TEST(CoxModel, ACovariateConstantWithinEachStratumIsLeftOut) {
  const CoxStudy study = testing::loadReferenceStudy("veteran");
  std::vector<double> group(study.N);
  for (int i = 0; i < study.N; ++i) group[i] = study.stratum[i] == 1 ? 3.5 : -1.0;
  const CoxFit fit = fitCox(withColumn(study, 1, group).data(), CoxOptions{});
  EXPECT_EQ(fit.warnings.size(), 1u);
  EXPECT_TRUE(hasWarning(fit, CoxWarningKind::kConstantCovariate, 2));
  expectLeftOut(fit, fitCox(study.data(), CoxOptions{}), 1);
}

TEST(CoxModel, TheLaterOfACollinearSetIsLeftOut) {
  const CoxStudy study = testing::loadReferenceStudy("veteran");
  std::vector<double> combination(study.N);
  for (int i = 0; i < study.N; ++i) {
    combination[i] = 2.0 * study.x(i, 0) - study.x(i, 2) + 7.0 * study.stratum[i];
  }
  const CoxFit fit = fitCox(withColumn(study, 4, combination).data(), CoxOptions{});
  EXPECT_EQ(fit.warnings.size(), 1u);
  EXPECT_TRUE(hasWarning(fit, CoxWarningKind::kCollinearCovariate, 5));
  expectLeftOut(fit, fitCox(study.data(), CoxOptions{}), 4);
}

// ---------------------------------------------------------------------------
// Coefficients that run away.

TEST(CoxModel, SeparationIsReportedNotFinite) {
  // The events (times 1 and 2) have the largest x of their risk sets.
  const CoxStudy study = testing::studyFromRows(1,
                                                {
                                                    {1.0, 1, 1, 4.0},
                                                    {2.0, 1, 1, 3.0},
                                                    {3.0, 0, 1, 2.0},
                                                    {4.0, 0, 1, 1.0},
                                                });
  // In every unit of x, with and without the detection of dominating
  // tie groups.
  for (const double c : {1e-8, 1e-3, 1.0, 1e3, 1e8}) {
    CoxStudy scaledStudy = study;
    for (int i = 0; i < study.N; ++i) scaledStudy.x(i, 0) *= c;
    for (const double ratio : {10000.0, -1.0}) {
      const CoxFit fit = fitCox(scaledStudy.data(), CoxOptions{30, 1e-12, ratio});
      ASSERT_FALSE(fit.stopped);
      EXPECT_TRUE(hasWarning(fit, CoxWarningKind::kNotFinite, 1)) << c << " " << ratio;
      EXPECT_GT(fit.beta[0] * c, 10.0) << c << " " << ratio;
    }
  }
}

// A likelihood that rises without bound along a combination of x1 and x2:
// in stratum 1 the event has the smallest x1 of its risk set, in stratum 2
// the largest. After 30 iterations beta1 is about -3000, and the steps no
// longer look like a runaway's; but within stratum 1's risk set the risk
// scores then differ by a factor exp(|beta1| times 0.67), far beyond the
// largest double, which the fit reports as a coefficient gone to infinity,
// in every unit of x1.
TEST(CoxModel, RiskScoresBeyondTheLargestDoubleWithinARiskSetAreReportedNotFinite) {
  const CoxStudy study =
      testing::studyFromRows(2,
                             {
                                 {1, 0, 1, 2.0082752490479359, 1.1789749549865673},
                                 {26, 1, 2, 0.0719286498401607, -1.1193295918637292},
                                 {1, 0, 1, 1.9502999985323375, -0.6179590568212173},
                                 {28, 0, 2, -0.797561463196924, 1.2705704271659375},
                                 {1, 1, 1, 1.3419512776261677, 1.0315726864468171},
                                 {25, 0, 2, -0.182498237359298, -0.3624740895563546},
                             });
  for (const double c : {1e-8, 1.0, 1e8}) {
    CoxStudy scaledStudy = study;
    for (int i = 0; i < study.N; ++i) scaledStudy.x(i, 0) *= c;
    for (const double ratio : {10000.0, -1.0}) {
      const CoxFit fit = fitCox(scaledStudy.data(), CoxOptions{30, 1e-12, ratio});
      ASSERT_FALSE(fit.stopped);
      EXPECT_LT(fit.beta[0] * c, -1000.0) << c << " " << ratio;
      EXPECT_TRUE(hasWarning(fit, CoxWarningKind::kNotFinite, 1)) << c << " " << ratio;
    }
  }
}

TEST(CoxModel, AMonotoneLikelihoodStratumIsReportedNotFinite) {
  // Stratum 1: 2000 simulated rows, x1 = 0 throughout; stratum 2: six rows
  // in which every event has the largest x1 of its risk set.
  CoxStudy study = testing::simulateStudy(2000, 2, {0.0, 0.5}, 0.3, 7);
  for (int i = 0; i < study.N; ++i) {
    study.stratum[i] = 1;
    study.x(i, 0) = 0.0;
  }
  const std::vector<std::vector<double>> separated = {
      {0.5, 1, 2, 3.0, 0.1},
      {0.9, 1, 2, 2.0, -0.4},
      {1.2, 0, 2, 0.5, 0.8},
      {1.5, 1, 2, 1.0, 0.3},
      {2.0, 0, 2, 0.0, -1.1},
      {2.5, 0, 2, -0.5, 0.6},
  };
  CoxStudy all = study;
  all.N = study.N + 6;
  all.X.clear();
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < study.N; ++i) all.X.push_back(study.x(i, k));
    for (const auto& row : separated) all.X.push_back(row[3 + k]);
  }
  for (const auto& row : separated) {
    all.time.push_back(row[0]);
    all.event.push_back(static_cast<int>(row[1]));
    all.stratum.push_back(2);
  }
  const CoxFit fit = fitCox(all.data(), CoxOptions{30, 1e-12, -1.0});
  ASSERT_FALSE(fit.stopped);
  EXPECT_TRUE(fit.converged);
  EXPECT_TRUE(hasWarning(fit, CoxWarningKind::kNotFinite, 1));
  EXPECT_FALSE(hasWarning(fit, CoxWarningKind::kNotFinite, 2));
  EXPECT_TRUE(std::isfinite(fit.se[1]));
}

// ---------------------------------------------------------------------------
// Tie groups that dominate their stratum: in group 1 of the study the three
// earliest events (x1 = 1) run away from the rest. Once they form a stratum
// of their own x1 is constant within every stratum and is left out; x2 is
// then R's estimate with those rows as a third stratum.

TEST(CoxModel, DominatingTieGroupsFormAStratumOfTheirOwn) {
  const CoxStudy study = testing::loadStudyFile(testing::peerPath("dominant_groups.txt"));
  auto peer = testing::readPeerFit("dominant_groups");
  const CoxFit fit = fitCox(study.data(), CoxOptions{});
  ASSERT_FALSE(fit.stopped);
  ASSERT_EQ(fit.warnings.size(), 2u);
  EXPECT_EQ(fit.warnings[0].kind, CoxWarningKind::kAdditionalStrata);
  EXPECT_EQ(fit.warnings[1].kind, CoxWarningKind::kConstantCovariate);
  EXPECT_EQ(fit.warnings[1].covariate, 1);
  EXPECT_FALSE(fit.estimable[0]);
  EXPECT_NEAR(fit.beta[1], peer["coef"][0], kCoefficientTolerance * peer["se"][0]);
  EXPECT_NEAR(fit.se[1], peer["se"][0], kSeTolerance * peer["se"][0]);
  EXPECT_NEAR(fit.loglik, peer["loglik"][0], kLoglikTolerance * std::fabs(peer["loglik"][0]));
  for (int i = 0; i < study.N; ++i) {
    const int expected = study.stratum[i] == 1 && study.x(i, 0) == 1.0 ? 3 : study.stratum[i];
    EXPECT_EQ(fit.rowStratum[i], expected) << "row " << i;
  }
  // Without the detection x1 runs away.
  const CoxFit off = fitCox(study.data(), CoxOptions{30, 1e-12, -1.0});
  EXPECT_FALSE(hasWarning(off, CoxWarningKind::kAdditionalStrata));
  EXPECT_TRUE(hasWarning(off, CoxWarningKind::kNotFinite, 1));
}

// ---------------------------------------------------------------------------
// The iteration limit, and studies with nothing to fit.

TEST(CoxModel, OneIterationIsReportedNotConverged) {
  const CoxStudy study = testing::loadReferenceStudy("veteran");
  const CoxFit fit = fitCox(study.data(), CoxOptions{1, 1e-12, 10000.0});
  ASSERT_FALSE(fit.stopped);
  EXPECT_FALSE(fit.converged);
  EXPECT_EQ(fit.iterations, 1);
  ASSERT_EQ(fit.warnings.size(), 1u);
  EXPECT_EQ(fit.warnings[0].kind, CoxWarningKind::kNotConverged);
  const CoxFit none = fitCox(study.data(), CoxOptions{0, 1e-12, 10000.0});
  EXPECT_EQ(none.iterations, 0);
  EXPECT_EQ(none.beta, std::vector<double>(4, 0.0));
  EXPECT_NEAR(none.loglik, testing::readPeerFit("veteran")["loglik0"][0], 1e-9);
  EXPECT_TRUE(hasWarning(none, CoxWarningKind::kNotConverged));
}

TEST(CoxModel, WithoutCovariatesOnlyTheLogLikelihood) {
  CoxStudy study = testing::loadReferenceStudy("veteran");
  study.NEF = 0;
  const CoxFit fit = fitCox(study.data(), CoxOptions{});
  ASSERT_FALSE(fit.stopped);
  EXPECT_TRUE(fit.converged);
  EXPECT_TRUE(fit.beta.empty());
  EXPECT_TRUE(fit.warnings.empty());
  const double expected = testing::readPeerFit("veteran")["loglik0"][0];
  EXPECT_NEAR(fit.loglik, expected, 1e-13 * std::fabs(expected));
}

TEST(CoxModel, StopsWhenThereIsNothingToFit) {
  struct Case {
    const char* what;
    std::vector<std::vector<double>> rows;
    std::string reason;
  };
  const Case cases[] = {
      {"no rows", {}, "no rows"},
      {"one row", {{1.0, 1, 1, 0.5}}, "only one row"},
      {"no events", {{1.0, 0, 1, 0.5}, {2.0, 0, 2, 0.7}}, "no events"},
      {"bad event", {{1.0, 1, 1, 0.5}, {2.0, 2, 1, 0.7}}, "row 2: event 2 is neither 0 nor 1"},
  };
  for (const Case& c : cases) {
    const CoxStudy study = testing::studyFromRows(1, c.rows);
    const CoxFit fit = fitCox(study.data(), CoxOptions{});
    EXPECT_TRUE(fit.stopped) << c.what;
    EXPECT_EQ(fit.stopReason, c.reason) << c.what;
  }
}

TEST(CoxModel, StopsOnInvalidArguments) {
  const CoxStudy study = testing::handStudy();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    CoxData data;
    CoxOptions options;
    std::string reason;
  };
  CoxData negative = study.data();
  negative.N = -1;
  CoxData smallLd = study.data();
  smallLd.LDX = 5;
  CoxData noTimes = study.data();
  noTimes.time = nullptr;
  std::vector<double> badTime = study.time;
  badTime[3] = inf;
  CoxData infiniteTime = study.data();
  infiniteTime.time = badTime.data();
  std::vector<double> badX = study.X;
  badX[4] = std::nan("");
  CoxData nanX = study.data();
  nanX.X = badX.data();
  const Case cases[] = {
      {"N", negative, CoxOptions{}, "N = -1 is negative"},
      {"LDX", smallLd, CoxOptions{}, "LDX = 5 is less than max(N, 1) = 6"},
      {"time", noTimes, CoxOptions{}, "the time array is missing"},
      {"maxIterations", study.data(), CoxOptions{-2, 1e-12, 1.0}, "maxIterations = -2 is negative"},
      {"eps", study.data(), CoxOptions{30, -1.0, 1.0}, "eps = -1 is not a number >= 0"},
      // Numbers in reasons read back as the same double: 17 digits.
      {"eps of many digits",
       study.data(),
       CoxOptions{30, -0.1, 1.0},
       "eps = -0.10000000000000001 is not a number >= 0"},
      {"infinite time", infiniteTime, CoxOptions{}, "row 4: time inf is not a finite number"},
      {"NaN covariate", nanX, CoxOptions{}, "row 5: covariate 1 = nan is not a finite number"},
  };
  for (const Case& c : cases) {
    const CoxFit fit = fitCox(c.data, c.options);
    EXPECT_TRUE(fit.stopped) << c.what;
    EXPECT_EQ(fit.stopReason, c.reason) << c.what;
  }
}

// A covariate whose values exceed 1e100 in magnitude, or whose range (the
// largest minus the smallest value) is below 1e-100, would take the fit's
// sums of squares, or the variances of its estimate, out of the range of a
// double: the fit stops, naming it and its scale, instead of leaving it out
// as dependent.
TEST(CoxModel, StopsOnACovariateBeyondTheRangeOfItsSums) {
  const CoxStudy study = testing::loadStudyFile(testing::peerPath("unit_study.txt"));
  struct Case {
    double scale;
    std::string reason;
  };
  const std::string limits =
      "; the fit takes covariates whose values are at most 1e+100 in magnitude and whose range "
      "is at least 1e-100";
  const Case cases[] = {
      {1e160, "covariate 1: its values reach 3.034e+160 in magnitude" + limits},
      {1e101, "covariate 1: its values reach 3.034e+101 in magnitude" + limits},
      {1e-160, "covariate 1: its range (largest minus smallest value) is 5.611e-160" + limits},
  };
  for (const Case& c : cases) {
    CoxStudy scaledStudy = study;
    for (int i = 0; i < study.N; ++i) scaledStudy.x(i, 0) *= c.scale;
    const CoxFit fit = fitCox(scaledStudy.data(), CoxOptions{});
    EXPECT_TRUE(fit.stopped) << c.scale;
    EXPECT_EQ(fit.stopReason, c.reason) << c.scale;
  }
  // Covariates that do not vary have no spread to judge.
  CoxStudy constant = study;
  for (int i = 0; i < study.N; ++i) constant.x(i, 0) = 1e-300;
  const CoxFit fit = fitCox(constant.data(), CoxOptions{});
  ASSERT_FALSE(fit.stopped) << fit.stopReason;
  EXPECT_TRUE(hasWarning(fit, CoxWarningKind::kConstantCovariate, 1));
}

// ---------------------------------------------------------------------------
// Size, output and threads.

TEST(CoxModel, AHundredCovariates) {
  std::vector<double> beta(100);
  for (int k = 0; k < 100; ++k) beta[k] = 0.3 * std::sin(k);
  const CoxStudy study = testing::simulateStudy(2000, 100, beta, 0.2, 11);
  const CoxFit fit = fitCox(study.data(), CoxOptions{});
  ASSERT_FALSE(fit.stopped);
  EXPECT_TRUE(fit.converged);
  EXPECT_TRUE(fit.warnings.empty());
  for (int k = 0; k < 100; ++k) {
    EXPECT_TRUE(fit.estimable[k]);
    EXPECT_NEAR(fit.beta[k], beta[k], 5.0 * fit.se[k]) << k;
  }
}

TEST(CoxModel, PrintsNothing) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  fitCox(testing::loadReferenceStudy("veteran").data(), CoxOptions{});
  fitCox(testing::studyFromRows(1, {}).data(), CoxOptions{});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(CoxModel, TwoThreadsGiveTheSequentialResults) {
  const CoxStudy first = testing::loadReferenceStudy("limit2000");
  const CoxStudy second = testing::loadStudyFile(testing::peerPath("dominant_groups.txt"));
  const CoxFit firstAlone = fitCox(first.data(), CoxOptions{});
  const CoxFit secondAlone = fitCox(second.data(), CoxOptions{});
  constexpr int kRounds = 4;
  std::vector<CoxFit> firstFits(kRounds);
  std::vector<CoxFit> secondFits(kRounds * 20);
  std::thread a([&] {
    for (CoxFit& fit : firstFits) fit = fitCox(first.data(), CoxOptions{});
  });
  std::thread b([&] {
    for (CoxFit& fit : secondFits) fit = fitCox(second.data(), CoxOptions{});
  });
  a.join();
  b.join();
  const auto same = [](const CoxFit& x, const CoxFit& y) {
    return x.loglik == y.loglik && x.beta == y.beta && x.cov == y.cov && x.se == y.se &&
           x.iterations == y.iterations && x.warnings.size() == y.warnings.size() &&
           x.rowStratum == y.rowStratum;
  };
  for (const CoxFit& fit : firstFits) EXPECT_TRUE(same(fit, firstAlone));
  for (const CoxFit& fit : secondFits) EXPECT_TRUE(same(fit, secondAlone));
}

}  // namespace
}  // namespace pctdiff
