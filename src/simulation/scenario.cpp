#include "simulation/scenario.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "numeric/column_major.h"
#include "numeric/uniform_stream.h"
#include "simulation/inverse_cdf.h"
#include "simulation/marginal_truth.h"
#include "simulation/propensity_weights.h"

namespace pctdiff {

namespace {

// The model shared by the scenarios. Group 1 lives longer than group 2
// and the two baselines differ in shape as well as in scale, so that the
// hazards are not proportional between the groups (which the stratified
// model allows). The time unit is chosen so that the percentiles are some
// tens of units: the intervals' widths are then many grid steps of 0.1
// even at 400 per group (see the README's coverage section for the
// figures), while the range of differences the grid spans stays a few
// hundred units, which keeps a query cheap.
constexpr GroupBaseline kLongerLived{40.0, 1.5};
constexpr GroupBaseline kShorterLived{28.0, 1.2};

// Censoring limits giving about 25 % and about 50 % censored observations
// of the two different baselines together (the full coverage run measures
// 25.1 % to 25.3 % and 50.7 %). The limit is also the longest follow-up,
// which bounds the grid of differences.
constexpr double kModerateCensoring = 170.0;
constexpr double kHeavyCensoring = 70.0;

using Kind = SimulatedCovariate::Kind;

// Two standard normal covariates and a binary one.
std::vector<SimulatedCovariate> modelCovariates() {
  return {{Kind::kNormal, 1.0, 0.5}, {Kind::kBernoulli, 0.5, -0.6}, {Kind::kNormal, 1.0, 0.3}};
}

// The same model with the normal covariates far from 0: an age (mean 60,
// SD 10) and, when WITHYEAR, a calendar year (mean 2005, SD 5; otherwise
// the third covariate stays standard normal), with the coefficients per
// unit that give the effects per SD of modelCovariates. Drawn from the
// same uniforms, x1 = 60 + 10 u and x3 = 2005 + 5 v where modelCovariates
// gives u and v.
constexpr double kAgeMean = 60.0;
constexpr double kAgeSd = 10.0;
constexpr double kYearMean = 2005.0;
constexpr double kYearSd = 5.0;
std::vector<SimulatedCovariate> farCovariates(bool withYear) {
  std::vector<SimulatedCovariate> made = modelCovariates();
  made[0] = {Kind::kNormal, kAgeSd, made[0].coefficient / kAgeSd, kAgeMean};
  if (withYear) made[2] = {Kind::kNormal, kYearSd, made[2].coefficient / kYearSd, kYearMean};
  return made;
}

// Queries at two levels, at the covariates' centre (zero) and at a point
// away from it (AWAY: 1.5 and -1 SD on the continuous covariates, the
// other value of the binary one).
std::vector<SimulatedQuery> modelQueries(const std::vector<float>& zero,
                                         const std::vector<float>& away,
                                         const char* zeroName,
                                         float firstLevel,
                                         float secondLevel) {
  auto label = [](float p, const std::string& where) {
    char level[16];
    std::snprintf(level, sizeof level, "p=%.2f", static_cast<double>(p));
    return std::string(level) + " z=" + where;
  };
  return {{label(firstLevel, zeroName), zero, firstLevel},
          {label(secondLevel, zeroName), zero, secondLevel},
          {label(firstLevel, "away"), away, firstLevel},
          {label(secondLevel, "away"), away, secondLevel}};
}

std::vector<SimulatedQuery> modelQueries(float firstLevel, float secondLevel) {
  return modelQueries({0.0f, 0.0f, 0.0f}, {1.5f, 1.0f, -1.0f}, "0", firstLevel, secondLevel);
}

Scenario scenario(const char* name,
                  const char* description,
                  int nobs,
                  const GroupBaseline& group2,
                  double censoringLimit,
                  std::uint64_t seed) {
  Scenario made;
  made.name = name;
  made.description = description;
  made.nobs1 = nobs;
  made.nobs2 = nobs;
  made.group1 = kLongerLived;
  made.group2 = group2;
  made.covariates = modelCovariates();
  made.censoringLimit = censoringLimit;
  made.seed = seed;
  made.queries = modelQueries(0.25f, 0.5f);
  return made;
}

// 25 per group, asked for the median and the 75th percentile.
Scenario smallScenario() {
  Scenario made = scenario(
      "n25", "25 per group, about 25 % censored", 25, kShorterLived, kModerateCensoring, 251);
  made.queries = modelQueries(0.5f, 0.75f);
  return made;
}

// The study of SAME with the normal covariates far from 0: the same seed,
// so the same uniforms, and the same model in the units of farCovariates.
// An answer that depends neither on the covariates' origin nor on their
// scale is the same as SAME's up to rounding.
Scenario farScenario(const char* name,
                     const char* description,
                     const Scenario& same,
                     bool withYear) {
  Scenario made = same;
  made.name = name;
  made.description = description;
  made.covariates = farCovariates(withYear);
  std::vector<float> centre;
  std::vector<float> away;
  // The centre and the point 1.5 SD up, the other binary value, 1 SD down.
  const float distances[] = {1.5f, 0.0f, -1.0f};
  for (std::size_t k = 0; k < made.covariates.size(); ++k) {
    const SimulatedCovariate& covariate = made.covariates[k];
    centre.push_back(static_cast<float>(covariate.mean));
    away.push_back(covariate.kind == Kind::kBernoulli
                       ? 1.0f
                       : static_cast<float>(covariate.mean + distances[k] * covariate.parameter));
  }
  made.queries = modelQueries(centre, away, "centre", 0.25f, 0.5f);
  return made;
}

// The queries of a marginal scenario: the percentiles at 0.25 and 0.5, the
// survival at two times and the restricted means to two horizons, all
// within the follow-up of either group in nearly every study (in the full
// run the longest follow-up of a group fell below the larger horizon in 3
// of the 2000 studies of marginal-heavy-censoring and in none of the
// others; the query is then refused).
constexpr double kSurvivalTimes[] = {20.0, 40.0};
constexpr double kRestrictedMeanHorizons[] = {30.0, 50.0};

std::vector<SimulatedQuery> marginalQueries() {
  std::vector<SimulatedQuery> made;
  for (const float p : {0.25f, 0.5f}) {
    char label[32];
    std::snprintf(label, sizeof label, "p=%.2f", static_cast<double>(p));
    made.push_back({label, {}, p, QueryQuantity::kPercentile, 0.0});
  }
  auto add = [&made](QueryQuantity quantity, const char* name, double time) {
    char label[32];
    std::snprintf(label, sizeof label, "%s=%g", name, time);
    made.push_back({label, {}, 0.0f, quantity, time});
  };
  for (const double t : kSurvivalTimes) add(QueryQuantity::kSurvival, "survival t", t);
  for (const double tau : kRestrictedMeanHorizons)
    add(QueryQuantity::kRestrictedMean, "rmst tau", tau);
  return made;
}

// A marginal scenario of the model: NOBS per group, the censoring limit,
// the seed.
Scenario marginalScenario(const char* name,
                          const char* description,
                          int nobs,
                          double censoringLimit,
                          std::uint64_t seed) {
  Scenario made = scenario(name, description, nobs, kShorterLived, censoringLimit, seed);
  made.estimand = Estimand::kMarginal;
  made.queries = marginalQueries();
  return made;
}

// The seven families of the second table: models the first table's
// scenarios do not use. Each asks at the covariates' centre and away from
// it, at a low level (where the small group's curve has few events above
// it) and at the median, unless said otherwise.

// Log-normal and log-logistic baselines with about the medians of the
// Weibull ones (31.4 and 20.9 at the centre).
constexpr GroupBaseline kLogNormalLonger{31.0, 1.25, GroupBaseline::Family::kLogNormal};
constexpr GroupBaseline kLogNormalShorter{21.0, 1.0, GroupBaseline::Family::kLogNormal};
constexpr GroupBaseline kLogLogisticLonger{31.0, 2.0, GroupBaseline::Family::kLogLogistic};
constexpr GroupBaseline kLogLogisticShorter{21.0, 1.6, GroupBaseline::Family::kLogLogistic};
// Times recorded on a grid of 5 units: four to six grid times below the
// medians.
constexpr double kTieUnit = 5.0;
// Censoring uniform on (0, 30): about 70 % censored; on (0, 70) for the
// small group of `ties-small-censored`, which then loses more than the
// other (0, 170) group.
constexpr double kVeryHeavyCensoring = 30.0;
constexpr double kSmallGroupCensoring = 70.0;
constexpr int kSmallGroup = 30;
constexpr int kLargeGroup = 120;

Scenario familyScenario(const char* name,
                        const char* description,
                        int nobs1,
                        int nobs2,
                        std::uint64_t seed,
                        float firstLevel,
                        float secondLevel) {
  Scenario made = scenario(name, description, nobs1, kShorterLived, kModerateCensoring, seed);
  made.nobs2 = nobs2;
  made.queries = modelQueries(firstLevel, secondLevel);
  made.modelFamily = true;
  return made;
}

// Five covariates far from 0: an age (mean 60, SD 10), a calendar year
// (2005, SD 5), a body mass index (27, SD 4), a binary one (P = 0.4) and a
// cholesterol (200, SD 40), asked at their centre and at a profile 1 to 1.5
// SD away on each.
Scenario fiveFarScenario() {
  Scenario made = familyScenario(
      "five-far", "100 per group, five covariates far from 0", 100, 100, 26001, 0.1f, 0.5f);
  made.covariates = {{Kind::kNormal, kAgeSd, 0.04, kAgeMean},
                     {Kind::kNormal, kYearSd, -0.05, kYearMean},
                     {Kind::kNormal, 4.0, 0.06, 27.0},
                     {Kind::kBernoulli, 0.4, -0.5},
                     {Kind::kNormal, 40.0, 0.005, 200.0}};
  made.queries = modelQueries({60.0f, 2005.0f, 27.0f, 0.0f, 200.0f},
                              {75.0f, 2000.0f, 31.0f, 1.0f, 250.0f},
                              "centre",
                              0.1f,
                              0.5f);
  return made;
}

std::vector<Scenario> familyScenarios() {
  std::vector<Scenario> made;
  Scenario logNormal = familyScenario(
      "log-normal", "100 per group, log-normal baselines", 100, 100, 20001, 0.1f, 0.5f);
  logNormal.group1 = kLogNormalLonger;
  logNormal.group2 = kLogNormalShorter;
  made.push_back(logNormal);
  Scenario logLogistic = familyScenario(
      "log-logistic", "100 per group, log-logistic baselines", 100, 100, 21001, 0.1f, 0.5f);
  logLogistic.group1 = kLogLogisticLonger;
  logLogistic.group2 = kLogLogisticShorter;
  made.push_back(logLogistic);
  Scenario ties = familyScenario(
      "ties", "100 per group, times on a grid of 5 (heavy ties)", 100, 100, 22001, 0.25f, 0.5f);
  ties.tieUnit = kTieUnit;
  made.push_back(ties);
  Scenario smallTies =
      familyScenario("ties-small-censored",
                     "30 against 120, times on a grid of 5, the small group heavily censored",
                     kSmallGroup,
                     kLargeGroup,
                     23001,
                     0.25f,
                     0.5f);
  smallTies.tieUnit = kTieUnit;
  smallTies.censoringLimit1 = kSmallGroupCensoring;
  made.push_back(smallTies);
  made.push_back(familyScenario(
      "unequal", "30 against 120 per group", kSmallGroup, kLargeGroup, 24001, 0.1f, 0.5f));
  Scenario censored = familyScenario(
      "very-heavy-censoring", "100 per group, about 70 % censored", 100, 100, 25001, 0.1f, 0.25f);
  censored.censoringLimit = kVeryHeavyCensoring;
  made.push_back(censored);
  made.push_back(fiveFarScenario());
  return made;
}

// A confounded comparison fitted with inverse probability weights: the
// first covariate drawn 0.8 SD higher in group 1 (so that its logistic
// model for the group holds, with slope 0.8), the model's other parts as
// n200's, the weights fitted to each study.
Scenario weightedScenario() {
  Scenario made = scenario("weighted-ipw",
                           "200 per group, x1 0.8 SD higher in group 1, inverse probability "
                           "weights from a logistic model for the group",
                           200,
                           kShorterLived,
                           kModerateCensoring,
                           32001);
  made.covariates[0].shift1 = 0.8;
  made.weighted = true;
  return made;
}

std::vector<Scenario> buildScenarios() {
  std::vector<Scenario> made = {
      smallScenario(),
      scenario(
          "n50", "50 per group, about 25 % censored", 50, kShorterLived, kModerateCensoring, 501),
      scenario("n100",
               "100 per group, about 25 % censored",
               100,
               kShorterLived,
               kModerateCensoring,
               1001),
      scenario("n200",
               "200 per group, about 25 % censored",
               200,
               kShorterLived,
               kModerateCensoring,
               2001),
      scenario("n400",
               "400 per group, about 25 % censored",
               400,
               kShorterLived,
               kModerateCensoring,
               4001),
      scenario("same-baseline",
               "100 per group, one baseline for both groups (true difference 0)",
               100,
               kLongerLived,
               kModerateCensoring,
               7001),
      scenario("heavy-censoring",
               "100 per group, about 50 % censored",
               100,
               kShorterLived,
               kHeavyCensoring,
               9001),
      scenario("n50-heavy-censoring",
               "50 per group, about 50 % censored",
               50,
               kShorterLived,
               kHeavyCensoring,
               9501),
  };
  auto named = [&made](const std::string& name) -> const Scenario& {
    return *std::find_if(
        made.begin(), made.end(), [&](const Scenario& s) { return s.name == name; });
  };
  const Scenario age =
      farScenario("far-age", "n100 with an age (mean 60, SD 10) for x1", named("n100"), false);
  const Scenario ageYear =
      farScenario("far-age-year",
                  "n100 with an age (mean 60, SD 10) and a year (mean 2005, SD 5)",
                  named("n100"),
                  true);
  const Scenario age50 =
      farScenario("far-age-n50", "n50 with an age (mean 60, SD 10) for x1", named("n50"), false);
  made.push_back(age);
  made.push_back(ageYear);
  made.push_back(age50);

  const Scenario marginal100 = marginalScenario("marginal-n100",
                                                "100 per group, about 25 % censored, marginal",
                                                100,
                                                kModerateCensoring,
                                                11001);
  made.push_back(marginalScenario("marginal-n50",
                                  "50 per group, about 25 % censored, marginal",
                                  50,
                                  kModerateCensoring,
                                  10501));
  made.push_back(marginal100);
  made.push_back(marginalScenario("marginal-n200",
                                  "200 per group, about 25 % censored, marginal",
                                  200,
                                  kModerateCensoring,
                                  12001));
  made.push_back(marginalScenario("marginal-heavy-censoring",
                                  "100 per group, about 50 % censored, marginal",
                                  100,
                                  kHeavyCensoring,
                                  19001));
  // marginal-n100 with an age and a calendar year: the same studies in
  // other units, and the same marginal model.
  Scenario farMarginal = marginal100;
  farMarginal.name = "marginal-far-age-year";
  farMarginal.description =
      "marginal-n100 with an age (mean 60, SD 10) and a year (mean 2005, SD 5)";
  farMarginal.covariates = farCovariates(true);
  made.push_back(farMarginal);
  const std::vector<Scenario> families = familyScenarios();
  made.insert(made.end(), families.begin(), families.end());
  made.push_back(weightedScenario());
  return made;
}

double linearPredictor(const std::vector<SimulatedCovariate>& covariates, const float* z) {
  double sum = 0.0;
  for (std::size_t k = 0; k < covariates.size(); ++k) {
    sum += covariates[k].coefficient * (z[k] - covariates[k].mean);
  }
  return sum;
}

double covariateDraw(const SimulatedCovariate& covariate, double U) {
  if (covariate.kind == SimulatedCovariate::Kind::kBernoulli) {
    return bernoulliQuantile(U, covariate.parameter);
  }
  return covariate.mean + covariate.parameter * normalQuantile(U);
}

// Recorded times on the grid of UNIT (0: as drawn): events up, censoring
// down.
double gridEventTime(double t, double unit) {
  return unit > 0.0 ? unit * std::ceil(t / unit) : t;
}
double gridCensoringTime(double t, double unit) {
  return unit > 0.0 ? unit * std::floor(t / unit) : t;
}

double conditionalSurvival(const GroupBaseline& baseline, double risk, double t) {
  return std::exp(-baselineCumulativeHazard(baseline, t) * risk);
}

}  // namespace

double baselineCumulativeHazard(const GroupBaseline& baseline, double t) {
  if (!(t > 0.0)) return 0.0;
  switch (baseline.family) {
    case GroupBaseline::Family::kWeibull:
      break;
    case GroupBaseline::Family::kLogNormal:
      return -std::log(normalUpperTail(baseline.shape * std::log(t / baseline.scale)));
    case GroupBaseline::Family::kLogLogistic:
      return std::log1p(std::pow(t / baseline.scale, baseline.shape));
  }
  return std::pow(t / baseline.scale, baseline.shape);
}

double baselineTimeAt(const GroupBaseline& baseline, double hazard) {
  switch (baseline.family) {
    case GroupBaseline::Family::kWeibull:
      break;
    case GroupBaseline::Family::kLogNormal:
      // S0 = exp(-hazard) is the upper tail of shape log(t / scale).
      return baseline.scale * std::exp(-normalQuantile(std::exp(-hazard)) / baseline.shape);
    case GroupBaseline::Family::kLogLogistic:
      return baseline.scale * std::pow(std::expm1(hazard), 1.0 / baseline.shape);
  }
  return baseline.scale * std::pow(hazard, 1.0 / baseline.shape);
}

const std::vector<Scenario>& coverageScenarios() {
  static const std::vector<Scenario> scenarios = buildScenarios();
  return scenarios;
}

const Scenario* findScenario(const std::string& name) {
  for (const Scenario& candidate : coverageScenarios()) {
    if (candidate.name == name) return &candidate;
  }
  return nullptr;
}

double truePercentile(const GroupBaseline& baseline,
                      const std::vector<SimulatedCovariate>& covariates,
                      const std::vector<float>& z,
                      float p) {
  const double cumulativeHazard =
      -std::log1p(-static_cast<double>(p)) / std::exp(linearPredictor(covariates, z.data()));
  return baselineTimeAt(baseline, cumulativeHazard);
}

double tiedPercentile(const GroupBaseline& baseline,
                      const std::vector<SimulatedCovariate>& covariates,
                      const std::vector<float>& z,
                      float p,
                      double unit) {
  const double level = 1.0 - static_cast<double>(p);
  const double risk = std::exp(linearPredictor(covariates, z.data()));
  // The last grid time at or above the level lies at or below the
  // continuous percentile; the grid times are exact multiples.
  double k = std::floor(truePercentile(baseline, covariates, z, p) / unit);
  while (k > 0.0 && conditionalSurvival(baseline, risk, k * unit) < level) k -= 1.0;
  while (conditionalSurvival(baseline, risk, (k + 1.0) * unit) >= level) k += 1.0;
  // The curve crosses the level before the first grid time: the first
  // event time is the percentile.
  if (k == 0.0) return unit;
  const double above = conditionalSurvival(baseline, risk, k * unit);
  const double below = conditionalSurvival(baseline, risk, (k + 1.0) * unit);
  return k * unit + unit * (above - level) / (above - below);
}

const char* quantityName(QueryQuantity quantity) {
  switch (quantity) {
    case QueryQuantity::kPercentile:
      return "percentile";
    case QueryQuantity::kSurvival:
      return "survival";
    case QueryQuantity::kRestrictedMean:
      return "rmst";
  }
  return "percentile";
}

double trueDifference(const Scenario& scenario, const SimulatedQuery& query) {
  const bool marginal = scenario.estimand == Estimand::kMarginal;
  if (!marginal && query.quantity == QueryQuantity::kPercentile && scenario.tieUnit > 0.0) {
    return tiedPercentile(
               scenario.group1, scenario.covariates, query.z, query.p, scenario.tieUnit) -
           tiedPercentile(scenario.group2, scenario.covariates, query.z, query.p, scenario.tieUnit);
  }
  if (!marginal && query.quantity == QueryQuantity::kPercentile) {
    return truePercentile(scenario.group1, scenario.covariates, query.z, query.p) -
           truePercentile(scenario.group2, scenario.covariates, query.z, query.p);
  }
  const LinearPredictorLaw law =
      marginal ? populationLaw(scenario.covariates) : pointLaw(scenario.covariates, query.z);
  auto value = [&](const GroupBaseline& baseline) {
    switch (query.quantity) {
      case QueryQuantity::kPercentile:
        return lawPercentile(baseline, law, static_cast<double>(query.p));
      case QueryQuantity::kSurvival:
        return lawSurvival(baseline, law, query.time);
      case QueryQuantity::kRestrictedMean:
        return lawRestrictedMean(baseline, law, query.time);
    }
    return 0.0;
  };
  return value(scenario.group1) - value(scenario.group2);
}

int simulateStudyData(const Scenario& scenario, std::int64_t replicate, std::vector<float>& data) {
  const int nrow = scenario.nobs1 + scenario.nobs2;
  const int nef = static_cast<int>(scenario.covariates.size());
  data.assign(static_cast<std::size_t>(nrow) * static_cast<std::size_t>(nef + 3), 0.0f);
  ColMajor<float> matrix(data.data(), nrow);
  UniformStream uniforms(replicateSeed(scenario.seed, replicate));
  std::vector<float> x(static_cast<std::size_t>(nef));
  int censored = 0;
  for (int i = 1; i <= nrow; ++i) {
    const bool firstGroup = i <= scenario.nobs1;
    const GroupBaseline& baseline = firstGroup ? scenario.group1 : scenario.group2;
    for (int k = 0; k < nef; ++k) {
      const SimulatedCovariate& covariate = scenario.covariates[static_cast<std::size_t>(k)];
      double drawn = covariateDraw(covariate, uniforms.next());
      if (firstGroup && covariate.shift1 != 0.0) drawn += covariate.shift1;
      x[static_cast<std::size_t>(k)] = static_cast<float>(drawn);
    }
    // The event time has the cumulative hazard exp(beta' x) (t / scale)^shape:
    // a Weibull of the baseline's shape and the scale scale * exp(-beta' x / shape).
    // The covariates enter as stored, so that the model holds for the data
    // as the fit sees them.
    // Another family: H0(T) = E / exp(beta' x) with E exponential.
    const double rate = std::exp(linearPredictor(scenario.covariates, x.data()));
    const double eventUniform = uniforms.next();
    const double drawnEvent =
        baseline.family == GroupBaseline::Family::kWeibull
            ? weibullQuantile(eventUniform,
                              baseline.scale * std::pow(rate, -1.0 / baseline.shape),
                              baseline.shape)
            : baselineTimeAt(baseline, exponentialQuantile(eventUniform) / rate);
    const double limit = firstGroup && scenario.censoringLimit1 > 0.0 ? scenario.censoringLimit1
                                                                      : scenario.censoringLimit;
    const double drawnCensoring = uniformQuantile(uniforms.next(), 0.0, limit);
    const double eventTime = gridEventTime(drawnEvent, scenario.tieUnit);
    const double censoringTime = gridCensoringTime(drawnCensoring, scenario.tieUnit);
    const bool event = eventTime <= censoringTime;
    if (!event) ++censored;
    matrix(i, 1) = static_cast<float>(event ? eventTime : censoringTime);
    matrix(i, 2) = event ? 1.0f : 0.0f;
    matrix(i, 3) = firstGroup ? 1.0f : 2.0f;
    for (int k = 1; k <= nef; ++k) matrix(i, k + 3) = x[static_cast<std::size_t>(k - 1)];
  }
  return censored;
}

CoxData SimulatedStudy::data() const {
  CoxData made{N, NEF, time.data(), event.data(), stratum.data(), X.data(), N > 0 ? N : 1};
  if (!weight.empty()) made.weight = weight.data();
  return made;
}

SimulatedStudy simulatedStudy(const Scenario& scenario, const std::vector<float>& data) {
  SimulatedStudy study;
  study.N = scenario.nobs1 + scenario.nobs2;
  study.NEF = static_cast<int>(scenario.covariates.size());
  const int N = study.N;
  ColMajor<const float> rows(data.data(), N);
  study.X.resize(static_cast<std::size_t>(N) * static_cast<std::size_t>(study.NEF));
  ColMajor<double> covariates(study.X.data(), N);
  for (int i = 1; i <= N; ++i) {
    study.time.push_back(rows(i, 1));
    study.event.push_back(rows(i, 2) == 1.0f ? 1 : 0);
    study.stratum.push_back(rows(i, 3) == 1.0f ? 1 : 2);
    for (int k = 1; k <= study.NEF; ++k) covariates(i, k) = rows(i, k + 3);
  }
  if (scenario.weighted) {
    study.weight = inversePropensityWeights(N, study.NEF, study.X.data(), N, study.stratum.data());
  }
  return study;
}

}  // namespace pctdiff
