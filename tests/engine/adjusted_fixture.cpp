/*
 * Builds the inputs of the engine tests: small studies drawn from a random generator, matching
 * queries, and studies and curves read from reference files. A generated study is filled in steps
 * that depend on one another: N and NEF first, since the layout of X follows from them, then the
 * rows, the forced events, the optional mixing of rows, and last the fit, whose centre comes from
 * the finished rows. The draws share the caller's generator, so one more or one fewer draw
 * anywhere changes the studies and queries that follow. Readers of reference files throw when a
 * key is absent.
 */
#include "adjusted_fixture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "support/test_support.h"

namespace pctdiff::testing {

// The view borrows the vectors' storage and copies no rows. It holds while this OwnedData lives
// and its vectors are not resized, so a caller keeps the data in a named variable for as long as
// the view is read.
CoxData OwnedData::view() const {
  CoxData data;
  data.N = N;
  data.NEF = NEF;
  data.time = time.data();
  data.event = event.data();
  data.stratum = stratum.data();
  data.X = X.data();
  data.LDX = static_cast<int>(ldx());
  return data;
}

std::vector<double> columnMeans(const OwnedData& data) {
  std::vector<double> means(static_cast<std::size_t>(data.NEF), 0.0);
  for (int k = 0; k < data.NEF; ++k) {
    double sum = 0.0;
    for (int r = 0; r < data.N; ++r) sum += data.x(r, k);
    // Without rows the mean is 0 rather than 0/0, which would put NaN into the centre of a fit.
    means[static_cast<std::size_t>(k)] = data.N > 0 ? sum / data.N : 0.0;
  }
  return means;
}

// NEF is taken from the length of beta, so beta must have one entry per covariate; cov and means
// are not checked against it.
CoxFit handFit(std::vector<double> beta, std::vector<double> cov, std::vector<double> means) {
  CoxFit fit;
  fit.NEF = static_cast<int>(beta.size());
  fit.converged = true;
  fit.beta = std::move(beta);
  fit.cov = std::move(cov);
  // A fit without covariates still gets one zero here, so that cov.data() points at an element.
  if (fit.cov.empty()) fit.cov.assign(1, 0.0);
  fit.means = std::move(means);
  fit.estimable.assign(fit.beta.size(), true);
  return fit;
}

// The index picks the special features by its remainders, the generator fills in the numbers.
// Index 13, for example, gives time scale 0.05 (13 % 7 = 6 would give 1e5 instead, so read the
// table from 0), group 2 near 2^53 and mixed rows (13 % 4 = 1).
GeneratedStudy generateStudy(std::mt19937& random, int index) {
  std::uniform_int_distribution<int> size(2, 14);
  std::uniform_int_distribution<int> covariates(0, 3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int nobs1 = size(random);
  const int nobs2 = size(random);
  const int nef = covariates(random);
  GeneratedStudy generated;
  OwnedData& data = generated.data;
  data.N = nobs1 + nobs2;
  data.NEF = nef;
  data.X.assign(data.ldx() * static_cast<std::size_t>(std::max(nef, 1)), 0.0);
  const double scales[] = {0.1, 0.25, 1.0, 0.3, 2.5, 0.05, 1.0e5};
  const double scale = scales[index % 7];
  std::uniform_int_distribution<int> lattice(1, 12);
  const double censoring = unit(random) * 0.6;
  // Now and then one group's times lie near 2^53, where the differences
  // from the other group's small times round to the far group's own even
  // numbers, so that many differences of one event time are equal.
  const int farGroup = index % 29 == 13 ? 2 : index % 29 == 27 ? 1 : 0;
  for (int r = 0; r < data.N; ++r) {
    const int tick = lattice(random);
    const bool far = farGroup == (r < nobs1 ? 1 : 2);
    // From 2^53 on doubles are 2 apart, so the step 2.0 * tick keeps the far times exact and
    // distinct for distinct ticks. The far group ignores the scale.
    data.time.push_back(far ? 9007199254740992.0 + 2.0 * tick : tick * scale);
    data.event.push_back(unit(random) < censoring ? 0 : 1);
    data.stratum.push_back(r < nobs1 ? 1 : 2);
    // Covariates are quarters between -1 and 1: a draw of 0.9 gives 3.2, rounded to 3, hence 0.75.
    // Such values are exact in binary and often repeat.
    for (int k = 0; k < nef; ++k) data.x(r, k) = std::round(unit(random) * 8.0 - 4.0) / 4.0;
  }
  // Each group keeps an event, except now and then one group.
  const bool groupWithoutEvents = index % 23 == 11;
  // Rows 0 and nobs1 are the first rows of the two groups just as long as the rows are unmixed, so
  // this has to come before the shuffle below.
  data.event[0] = 1;
  data.event[static_cast<std::size_t>(nobs1)] = 1;
  if (groupWithoutEvents) {
    for (int r = nobs1; r < data.N; ++r) data.event[static_cast<std::size_t>(r)] = 0;
  }
  // Now and then the rows of the groups come mixed.
  if (index % 4 == 1) {
    std::vector<int> order(static_cast<std::size_t>(data.N));
    for (int r = 0; r < data.N; ++r) order[static_cast<std::size_t>(r)] = r;
    std::shuffle(order.begin(), order.end(), random);
    // The rows are gathered into a copy, because writing into data itself would overwrite rows
    // that are still to be read. Time, event, stratum and covariates move together.
    OwnedData mixed = data;
    for (int r = 0; r < data.N; ++r) {
      const auto from = static_cast<std::size_t>(order[static_cast<std::size_t>(r)]);
      mixed.time[static_cast<std::size_t>(r)] = data.time[from];
      mixed.event[static_cast<std::size_t>(r)] = data.event[from];
      mixed.stratum[static_cast<std::size_t>(r)] = data.stratum[from];
      for (int k = 0; k < nef; ++k) mixed.x(r, k) = data.x(static_cast<int>(from), k);
    }
    data = mixed;
  }

  std::vector<double> beta(static_cast<std::size_t>(nef));
  for (double& b : beta) b = (unit(random) - 0.5) * 1.6;
  // V = A A' + a ridge; now and then large against the baseline variance,
  // which makes the two groups' estimates strongly correlated, and now and
  // then with a negative ridge, so that V need not be positive definite
  // (the statistic's bound by the steps' own statistics then matters).
  const auto ld = static_cast<std::size_t>(std::max(nef, 1));
  // Without covariates ld is 1 and A and cov hold one number; the loops over nef then leave cov at
  // zero.
  std::vector<double> A(ld * ld);
  const double spread = index % 3 == 1 ? 4.0 : 0.6;
  const bool indefinite = index % 11 == 3;
  for (double& a : A) a = (unit(random) - 0.5) * spread;
  std::vector<double> cov(ld * ld, 0.0);
  for (std::size_t k = 0; k < static_cast<std::size_t>(nef); ++k) {
    for (std::size_t l = 0; l < static_cast<std::size_t>(nef); ++l) {
      // The ridge goes on the diagonal alone. With one covariate and A = 0.1 the covariance is
      // 0.01 + 0.01 = 0.02, or 0.01 - 0.2 = -0.19 with the negative ridge.
      double sum = k == l ? (indefinite ? -0.2 : 0.01) : 0.0;
      for (std::size_t m = 0; m < static_cast<std::size_t>(nef); ++m)
        sum += A[k * ld + m] * A[l * ld + m];
      cov[l * ld + k] = sum;
    }
  }
  std::vector<double> means = columnMeans(data);
  const bool elsewhere = index % 5 == 2;
  if (elsewhere) {
    for (double& m : means) m += (unit(random) - 0.5) * 3.0;
  }
  generated.fit = handFit(beta, cov, means);
  generated.description =
      "study " + std::to_string(index) + ": " + std::to_string(nobs1) + " + " +
      std::to_string(nobs2) + " rows, " + std::to_string(nef) + " covariates, time scale " +
      std::to_string(scale) + (groupWithoutEvents ? ", group 2 without events" : "") +
      (indefinite ? ", covariance not positive definite" : "") +
      (farGroup > 0 ? ", group " + std::to_string(farGroup) + " near 2^53" : "") +
      (elsewhere ? ", centre off the means" : "");
  return generated;
}

GeneratedQuery generateQuery(std::mt19937& random, const GeneratedStudy& study, int index) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  GeneratedQuery query;
  const double reach = index % 2 == 1 ? 4.0 : 1.5;
  // z has at least one element, so its data() can be passed on for a study without covariates too.
  query.z.assign(static_cast<std::size_t>(std::max(study.data.NEF, 1)), 0.0);
  // Values are sixteenths, within 0.75 of zero for an even index and within 2 for an odd one,
  // which goes beyond the covariates' own range of -1 to 1.
  for (double& value : query.z) value = std::round((unit(random) - 0.5) * reach * 16.0) / 16.0;
  query.p = index == 0 ? 0.5 : 0.02 + 0.96 * unit(random);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double criticals[][2] = {{kCrit95, kCrit90},
                                 {kCrit95, kCrit90},
                                 {kCrit95, kCrit90},
                                 {40.0, 9.0},
                                 {0.5, 2.0},
                                 {std::numeric_limits<double>::infinity(), kCrit90},
                                 {nan, 1.0e-3}};
  // Indexes 0 to 2 keep the chi-squared pair; 3 to 6 bring large values, a 95% value below the 90%
  // one, infinity and NaN.
  const auto& crit = criticals[index % 7];
  query.crit95 = crit[0];
  query.crit90 = crit[1];
  std::ostringstream text;
  text << "query " << index << ": p " << query.p << ", crit " << query.crit95 << " " << query.crit90
       << ", z";
  for (const double value : query.z) text << " " << value;
  query.description = text.str();
  return query;
}

OwnedData exchangeGroups(const OwnedData& data) {
  OwnedData exchanged = data;
  // 3 - s turns 1 into 2 and 2 into 1; it relies on strata being coded 1 and 2.
  for (int& s : exchanged.stratum) s = 3 - s;
  return exchanged;
}

namespace {

// Returns the numbers after the first line whose whole first word is the key, up to the first
// field that is not a number. A key without numbers gives an empty vector, on which the callers'
// at(0) throws.
std::vector<double> keyValues(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    if (first != key) continue;
    std::vector<double> values;
    double value = 0.0;
    while (fields >> value) values.push_back(value);
    return values;
  }
  throw std::runtime_error("no key " + key);
}

}  // namespace

OwnedData loadReferenceData(const std::string& name) {
  const std::string ref = readFile(referencePath(name + ".ref"));
  const int nobs1 = static_cast<int>(keyValues(ref, "nobs1").at(0));
  const int nobs2 = static_cast<int>(keyValues(ref, "nobs2").at(0));
  const int nef = static_cast<int>(keyValues(ref, "nef").at(0));
  OwnedData data;
  data.N = nobs1 + nobs2;
  data.NEF = nef;
  // N and NEF must be set by now, as ldx() reads N.
  data.X.assign(data.ldx() * static_cast<std::size_t>(std::max(nef, 1)), 0.0);
  std::istringstream values(readFile(referencePath(name + ".txt")));
  for (int r = 0; r < data.N; ++r) {
    double time = 0.0, status = 0.0, group = 0.0;
    if (!(values >> time >> status >> group)) throw std::runtime_error(name + ".txt is short");
    data.time.push_back(time);
    data.event.push_back(status == 1.0 ? 1 : 0);
    // The group comes from the row's position, not from the file's group column, which is read
    // just to step over it.
    data.stratum.push_back(r < nobs1 ? 1 : 2);
    for (int k = 0; k < nef; ++k) values >> data.x(r, k);
  }
  return data;
}

PeerCurves loadPeerCurves(const std::string& name) {
  const std::string text = readFile(std::string(PCTDIFF_PEER_DIR) + "/" + name + "_curves.txt");
  PeerCurves peer;
  peer.coef = keyValues(text, "coef");
  peer.var = keyValues(text, "var");
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "z") {
      // The vector's number is read so that it does not end up as the first element of z; the
      // vectors are kept in file order.
      int vector = 0;
      fields >> vector;
      std::vector<double> z;
      double value = 0.0;
      while (fields >> value) z.push_back(value);
      peer.z.push_back(z);
    } else if (key == "curve") {
      PeerCurves::Point point{};
      fields >> point.vector >> point.group >> point.time >> point.surv >> point.stdErr;
      peer.curve.push_back(point);
    }
  }
  return peer;
}

}  // namespace pctdiff::testing
