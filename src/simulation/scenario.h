#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/analysis.h"
#include "engine/cox_model.h"

namespace pctdiff {

// The baseline of one group, of one of three families:
//   kWeibull:     H0(t) = (t / scale)^shape;
//   kLogNormal:   S0(t) = 1 - Phi(shape log(t / scale)), log T normal with
//                 median scale and standard deviation 1 / shape;
//   kLogLogistic: S0(t) = 1 / (1 + (t / scale)^shape), median scale.
// The cumulative hazard is H0 = -log S0; under covariates the survival is
// S0(t)^exp(eta) (proportional hazards within the group, whatever the
// family).
struct GroupBaseline {
  enum class Family { kWeibull, kLogNormal, kLogLogistic };
  double scale = 1.0;
  double shape = 1.0;
  Family family = Family::kWeibull;
};

// H0(T) of BASELINE at T >= 0 (0 at 0), in double precision.
double baselineCumulativeHazard(const GroupBaseline& baseline, double t);

// The time at which H0 reaches HAZARD > 0: the inverse of
// baselineCumulativeHazard.
double baselineTimeAt(const GroupBaseline& baseline, double hazard);

// One covariate of the simulated model: its distribution and its
// coefficient, common to both groups. The model's hazard is the group's
// baseline times exp(sum of coefficient * (x - mean)): a covariate far
// from 0 (an age, a calendar year) moves the data, not the model.
struct SimulatedCovariate {
  enum class Kind { kNormal, kBernoulli };
  Kind kind = Kind::kNormal;
  double parameter = 1.0;  // kNormal: the standard deviation; kBernoulli: P(1)
  double coefficient = 0.0;
  double mean = 0.0;  // kNormal: the mean; kBernoulli: 0
  // Added to group 1's draws of a kNormal covariate: a covariate whose
  // distribution differs between the groups, so that the group depends on
  // it (a confounded comparison). 0 for the same distribution.
  double shift1 = 0.0;
};

// What a query asks for: the difference of the groups' percentile times
// at level p, of their survival at a time, or of their restricted mean
// survival times to a horizon (`time` holds the time or the horizon).
enum class QueryQuantity { kPercentile, kSurvival, kRestrictedMean };

// "percentile", "survival" or "rmst": the quantity's name in tables.
const char* quantityName(QueryQuantity quantity);

// One query asked of every replicate: for a conditional scenario the
// covariates z, for a marginal one none (z is empty); the quantity, and
// its level p or its time.
struct SimulatedQuery {
  std::string label;  // e.g. "p=0.50 z=0"
  std::vector<float> z;
  float p = 0.5f;
  QueryQuantity quantity = QueryQuantity::kPercentile;
  double time = 0.0;
};

// A simulation scenario: a stratified proportional hazards model with the
// group baselines and the common covariate effects, independent censoring
// times uniform on (0, censoringLimit) (group 1's on (0, censoringLimit1)
// when that is positive), the group sizes, the queries asked of every
// simulated study and the seed of the scenario's replicates.
//
// With a positive `tieUnit` d the recorded times are coarsened to the
// grid of multiples of d, as times recorded in whole weeks or months are:
// an event time t becomes d ceil(t / d), a censoring time c becomes
// d floor(c / d) (the last grid time at which the row was known to be
// alive), so that the grid's survival P(T > kd) is what the data estimate
// and the censoring stays independent. The truth of a percentile is then
// that of the curve the engine estimates: the model's survival at the grid
// times, joined linearly between them (tiedPercentile).
//
// The queries of a conditional scenario are percentiles at covariate
// profiles. Those of a marginal scenario are asked of the standardized
// curves over the study's own rows (the profile `marginal` of `pctdiff
// analyse`): percentiles, survival at times and restricted means; their
// truth is the model's marginal curve, the mean of the conditional curves
// over the covariates' population, of which each study's rows are a sample.
struct Scenario {
  std::string name;
  std::string description;
  Estimand estimand = Estimand::kConditional;
  int nobs1 = 0;
  int nobs2 = 0;
  GroupBaseline group1;
  GroupBaseline group2;
  std::vector<SimulatedCovariate> covariates;
  double censoringLimit = 0.0;
  double censoringLimit1 = 0.0;  // group 1's own limit when positive
  double tieUnit = 0.0;          // the grid of the recorded times, 0: none
  bool modelFamily = false;      // one of the seven families of the third table
  // The fit weighs each row by the inverse of its fitted probability of
  // being in its group given the covariates (inversePropensityWeights):
  // the weighted scenarios, answered by the double engine only.
  bool weighted = false;
  std::uint64_t seed = 0;
  std::vector<SimulatedQuery> queries;
};

// The scenarios of the coverage study, in the order of its tables: the
// conditional ones, then the marginal ones, then the conditional ones of
// other model families (modelFamily), then the weighted ones (weighted). Their names are plain
// identifiers (letters, digits and '-'), and so are the query labels apart
// from '=', '.' and blanks.
const std::vector<Scenario>& coverageScenarios();

// The scenario called NAME, or nullptr.
const Scenario* findScenario(const std::string& name);

// The true p-th percentile of a group with baseline B at covariates z
// under the coefficients of COVARIATES (NEF = covariates.size() values of
// z): the time at which H0 reaches -log(1 - p) / exp(beta' (z - mean)),
// for a Weibull B.scale * (-log(1 - p) / exp(beta' (z - mean)))^(1 / B.shape), in
// double precision from the single-precision z and p.
double truePercentile(const GroupBaseline& baseline,
                      const std::vector<SimulatedCovariate>& covariates,
                      const std::vector<float>& z,
                      float p);

// The p-th percentile of the same curve seen on the grid of multiples of
// UNIT > 0: the model's survival S at the grid times kd, joined linearly,
// falls to 1 - p between the last grid time with S >= 1 - p and the next.
double tiedPercentile(const GroupBaseline& baseline,
                      const std::vector<SimulatedCovariate>& covariates,
                      const std::vector<float>& z,
                      float p,
                      double unit);

// The true difference of the query's quantity, group 1 minus group 2. A
// conditional percentile is truePercentile's (tiedPercentile's in a
// scenario with a tieUnit); the other quantities are
// those of the curves of marginal_truth.h: at the query's z for a
// conditional scenario, over the covariates' population for a marginal
// one (a numerical integral: some milliseconds for a restricted mean).
double trueDifference(const Scenario& scenario, const SimulatedQuery& query);

// Simulates replicate REPLICATE (0-based) of SCENARIO into DATA, which is
// resized to the N by NEF + 3 data matrix of the data file's layout
// (leading dimension N = nobs1 + nobs2, column-major): time, status
// (1 = event, 0 = censored), group value (1 or 2), covariates; group 1's
// rows first. Each observation draws, from the replicate's own uniform
// stream, its covariates in order, then its event time, then its
// censoring time; the recorded time is the smaller of the two. The result
// depends only on the scenario and the replicate number. Returns the
// number of censored observations.
int simulateStudyData(const Scenario& scenario, std::int64_t replicate, std::vector<float>& data);

// A simulated study in double precision, as fitCox reads it: the rows of
// the data matrix of simulateStudyData in their order, status 1 an event,
// the group value the stratum.
struct SimulatedStudy {
  int N = 0;
  int NEF = 0;
  std::vector<double> time;
  std::vector<int> event;
  std::vector<int> stratum;
  std::vector<double> X;  // N by NEF, leading dimension N
  // The rows' case weights of a weighted scenario; empty otherwise.
  std::vector<double> weight;

  // The study's arrays, valid while it lives unchanged.
  CoxData data() const;
};

// The study of the data matrix DATA (simulateStudyData's layout) of
// SCENARIO, with the inverse probability weights of a weighted scenario.
SimulatedStudy simulatedStudy(const Scenario& scenario, const std::vector<float>& data);

}  // namespace pctdiff
