#pragma once

// Studies for the tests of the adjusted-curve engine: data owned by the test
// with their CoxData view, fits given by hand (no fit is run: coefficients,
// covariance and centre of the test's choosing), small generated studies,
// and the reference data sets with R's fits.

#include <random>
#include <string>
#include <vector>

#include "engine/adjusted_study.h"
#include "engine/cox_model.h"

namespace pctdiff::testing {

struct OwnedData {
  int N = 0;
  int NEF = 0;
  std::vector<double> time;
  std::vector<int> event;
  std::vector<int> stratum;
  std::vector<double> X;  // N by NEF, leading dimension max(N, 1)

  CoxData view() const;
  double& x(int row, int k) { return X[static_cast<std::size_t>(k) * ldx() + row]; }
  double x(int row, int k) const { return X[static_cast<std::size_t>(k) * ldx() + row]; }
  std::size_t ldx() const { return static_cast<std::size_t>(N > 1 ? N : 1); }
};

// The covariates' plain means over all rows.
std::vector<double> columnMeans(const OwnedData& data);

// A fit with the given numbers (cov NEF by NEF, column by column).
CoxFit handFit(std::vector<double> beta, std::vector<double> cov, std::vector<double> means);

struct GeneratedStudy {
  OwnedData data;
  CoxFit fit;
  std::string description;
};

// A study of 2 to 14 rows per group and 0 to 3 covariates, times on a
// coarse lattice of a scale chosen by `index` (ties within and across the
// groups; now and then one group's near 2^53, so that differences round
// together), now and then a group without events, rows of the two groups
// mixed in the data; beta arbitrary, the covariance A A' plus a ridge
// (positive definite, sometimes large against the baseline variance, now
// and then with a negative ridge), the centre the plain means or now and
// then elsewhere.
GeneratedStudy generateStudy(std::mt19937& random, int index);

// A query of a generated study: z near the covariates' range, p in (0, 1)
// and the critical values (mostly chi-squared(1) at 0.95 and 0.90).
struct GeneratedQuery {
  std::vector<double> z;
  double p = 0.5;
  double crit95 = 0.0;
  double crit90 = 0.0;
  std::string description;
};
GeneratedQuery generateQuery(std::mt19937& random, const GeneratedStudy& study, int index);

// The study with its groups exchanged (stratum 1 <-> 2, rows in place).
OwnedData exchangeGroups(const OwnedData& data);

// Reads tests/data/reference/NAME.txt (time, status, group, covariates; the
// first nobs1 rows group 1) with the sizes of NAME.ref.
OwnedData loadReferenceData(const std::string& name);

// R's fit and curves of one reference study (tests/data/peer).
struct PeerCurves {
  std::vector<double> coef;
  std::vector<double> var;
  std::vector<std::vector<double>> z;
  struct Point {
    int vector;
    int group;
    double time;
    double surv;
    double stdErr;
  };
  std::vector<Point> curve;
};
PeerCurves loadPeerCurves(const std::string& name);

// The chi-squared(1) quantiles at 0.95 and 0.90.
inline constexpr double kCrit95 = 3.841458820694124;
inline constexpr double kCrit90 = 2.705543454095404;

}  // namespace pctdiff::testing
