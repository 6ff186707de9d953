#pragma once

// Studies for the tests of the double-precision fit: the reference data
// sets, R's fits of them (tests/data/peer), small studies written out in
// the tests, and simulated ones.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cox_model.h"
#include "support/test_support.h"

namespace pctdiff::testing {

// A study that owns its arrays; data() views them.
struct CoxStudy {
  int N = 0;
  int NEF = 0;
  std::vector<double> time;
  std::vector<int> event;
  std::vector<int> stratum;
  std::vector<double> X;  // N by NEF, column-major

  double& x(int i, int k) { return X[static_cast<std::size_t>(k) * N + i]; }
  double x(int i, int k) const { return X[static_cast<std::size_t>(k) * N + i]; }
  CoxData data() const {
    return CoxData{N, NEF, time.data(), event.data(), stratum.data(), X.data(), N > 0 ? N : 1};
  }
};

// Rows written out as {time, event, stratum, x1, ..., xNEF}.
inline CoxStudy studyFromRows(int NEF, const std::vector<std::vector<double>>& rows) {
  CoxStudy study;
  study.N = static_cast<int>(rows.size());
  study.NEF = NEF;
  study.X.resize(static_cast<std::size_t>(study.N) * NEF);
  for (int i = 0; i < study.N; ++i) {
    study.time.push_back(rows[i][0]);
    study.event.push_back(static_cast<int>(rows[i][1]));
    study.stratum.push_back(static_cast<int>(rows[i][2]));
    for (int k = 0; k < NEF; ++k) study.x(i, k) = rows[i][3 + k];
  }
  return study;
}

// Six rows {time, event, stratum, x}, worked by hand (r = exp(beta)):
// stratum 1 has two events tied at time 2 with a censored row of that time
// in their risk set {0, 1, 0}, then an event at time 1 with risk set
// {0, 1, 0, 1}; in stratum 2 the event at time 3 is alone in its risk set
// (it adds nothing) and the event at time 1 has risk set {1, 0}.
//   loglik = 2 beta - 2 log(r + 2) - log(2r + 2) - log(r + 1)
//   score  = 2 (2 - r^2) / ((r + 2)(r + 1))
//   information = 4r / (r + 2)^2 + 2r / (r + 1)^2
// so that at beta = 0 loglik = -log 72, score = 1/3, information = 17/18;
// the estimate is log(sqrt 2), where loglik = -2 log(4 + 3 sqrt 2) and the
// information is 12 sqrt 2 - 16.
inline CoxStudy handStudy() {
  return studyFromRows(1,
                       {
                           {2.0, 0, 1, 0.0},
                           {2.0, 1, 1, 1.0},
                           {2.0, 1, 1, 0.0},
                           {1.0, 1, 1, 1.0},
                           {3.0, 1, 2, 1.0},
                           {1.0, 1, 2, 0.0},
                       });
}

// A text file of rows "time status group x1 ... xNEF".
inline CoxStudy loadStudyFile(const std::string& path) {
  std::istringstream in(readFile(path));
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<double> row;
    double value = 0.0;
    while (fields >> value) row.push_back(value);
    if (!row.empty()) rows.push_back(row);
  }
  return studyFromRows(static_cast<int>(rows.front().size()) - 3, rows);
}

inline std::string peerPath(const std::string& file) {
  return referencePath("../peer/" + file);
}

// tests/data/reference/NAME.txt.
inline CoxStudy loadReferenceStudy(const std::string& name) {
  return loadStudyFile(referencePath(name + ".txt"));
}

// The numeric keys of tests/data/peer/NAME.fit.
inline std::map<std::string, std::vector<double>> readPeerFit(const std::string& name) {
  std::istringstream in(readFile(peerPath(name + ".fit")));
  std::map<std::string, std::vector<double>> values;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "name" || key == "r") continue;
    double value = 0.0;
    while (fields >> value) values[key].push_back(value);
  }
  return values;
}

// A reproducible stream of uniform and normal numbers (the generator's
// output is fixed by the standard; the transformations are written here so
// that they do not depend on the library).
class Simulator {
 public:
  explicit Simulator(std::uint32_t seed) : engine_(seed) {}
  double uniform() { return (static_cast<double>(engine_()) + 0.5) / 4294967296.0; }
  double normal() {
    const double radius = std::sqrt(-2.0 * std::log(uniform()));
    return radius * std::cos(6.283185307179586 * uniform());
  }

 private:
  std::mt19937 engine_;
};

// N rows in two strata (the first half stratum 1), NEF standard normal
// covariates, exponential event times with log hazard ratio BETA(k) per
// covariate, and independent exponential censoring at about the given
// fraction.
inline CoxStudy simulateStudy(
    int N, int NEF, const std::vector<double>& beta, double censored, std::uint32_t seed) {
  Simulator random(seed);
  CoxStudy study;
  study.N = N;
  study.NEF = NEF;
  study.X.resize(static_cast<std::size_t>(N) * NEF);
  for (int i = 0; i < N; ++i) {
    double eta = 0.0;
    for (int k = 0; k < NEF; ++k) {
      study.x(i, k) = random.normal();
      eta += beta[k] * study.x(i, k);
    }
    const int stratum = i < N / 2 ? 1 : 2;
    const double eventTime = -std::log(random.uniform()) / (stratum * std::exp(eta));
    const double censorTime = -std::log(random.uniform()) / (stratum * censored / (1.0 - censored));
    study.time.push_back(std::fmin(eventTime, censorTime));
    study.event.push_back(eventTime <= censorTime ? 1 : 0);
    study.stratum.push_back(stratum);
  }
  return study;
}

// |actual - expected| <= tol for every element, naming the first that is
// not, with both values.
inline ::testing::AssertionResult DoublesNear(const std::vector<double>& expected,
                                              const std::vector<double>& actual,
                                              const std::vector<double>& tol) {
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure()
           << "sizes differ: " << expected.size() << " and " << actual.size();
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (!(std::fabs(expected[i] - actual[i]) <= tol[i])) {
      return ::testing::AssertionFailure() << "index " << i << ": expected " << expected[i]
                                           << ", actual " << actual[i] << ", tolerance " << tol[i];
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace pctdiff::testing
