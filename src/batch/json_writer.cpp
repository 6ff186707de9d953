#include "batch/json_writer.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "batch/option_values.h"

namespace pctdiff::batch {

namespace {

// JSON whose numbers are of type Real, so that each is written as the
// shortest text that reads back as the same value of that type, and whose
// objects keep their keys in the order written (covariates in their order,
// not sorted).
template <class Real>
using JsonOf = nlohmann::basic_json<nlohmann::ordered_map,
                                    std::vector,
                                    std::string,
                                    bool,
                                    std::int64_t,
                                    std::uint64_t,
                                    Real>;

template <class Real>
JsonOf<Real> number(const std::optional<double>& value) {
  return value ? JsonOf<Real>(static_cast<Real>(*value)) : JsonOf<Real>(nullptr);
}

template <class Real>
JsonOf<Real> interval(const std::optional<Limits>& limits) {
  return limits ? JsonOf<Real>::array(
                      {static_cast<Real>(limits->lower), static_cast<Real>(limits->upper)})
                : JsonOf<Real>(nullptr);
}

// An interval whose open limits are null.
template <class Real>
JsonOf<Real> interval(const std::optional<Limits>& limits, const OpenSides& open) {
  if (!limits) return JsonOf<Real>(nullptr);
  const auto limit = [](double value, bool isOpen) {
    return isOpen ? JsonOf<Real>(nullptr) : JsonOf<Real>(static_cast<Real>(value));
  };
  return JsonOf<Real>::array({limit(limits->lower, open.lower), limit(limits->upper, open.upper)});
}

// Which limits of an interval are open, null where it is none.
template <class Real>
JsonOf<Real> openFlags(const std::optional<Limits>& limits, const OpenSides& open) {
  return limits ? JsonOf<Real>::array({open.lower, open.upper}) : JsonOf<Real>(nullptr);
}

template <class Real>
JsonOf<Real> flag(const std::optional<bool>& value) {
  return value ? JsonOf<Real>(*value) : JsonOf<Real>(nullptr);
}

template <class Real>
JsonOf<Real> criticalValues(const std::optional<CriticalValues>& critical) {
  if (!critical) return JsonOf<Real>(nullptr);
  return JsonOf<Real>::array(
      {static_cast<Real>(critical->crit95), static_cast<Real>(critical->crit90)});
}

// A critical value of a limit: a number, or the text "inf" for an
// infinite one (which has withheld its level's interval; null is for what
// is not defined).
template <class Real>
JsonOf<Real> criticalValue(double value) {
  if (std::isinf(value)) return JsonOf<Real>("inf");
  return JsonOf<Real>(static_cast<Real>(value));
}

// A calibrated query's critical values of each limit, {"ci95": [lower,
// upper], "ci90": [lower, upper]}; null for other queries.
template <class Real>
JsonOf<Real> limitCriticalValues(const std::optional<LimitCriticalValues>& limits) {
  if (!limits) return JsonOf<Real>(nullptr);
  return {{"ci95",
           JsonOf<Real>::array(
               {criticalValue<Real>(limits->lower95), criticalValue<Real>(limits->upper95)})},
          {"ci90",
           JsonOf<Real>::array(
               {criticalValue<Real>(limits->lower90), criticalValue<Real>(limits->upper90)})}};
}

template <class Real>
JsonOf<Real> bootstrapCounts(const std::optional<BootstrapCounts>& counts) {
  if (!counts) return JsonOf<Real>(nullptr);
  return {{"kept", counts->kept},
          {"left_out_fit", counts->leftOutFit},
          {"left_out_level", counts->leftOutLevel}};
}

// The answers at fixed times (`survival`) or horizons: objects with
// profile, estimand, time (tau), group1 and group2 (survival or rmst, se,
// and for survival ci95), and the difference (estimate, se, ci95, for the
// restricted mean ci90, p_value).
template <class Real>
JsonOf<Real> fixedTimeAnswers(const std::vector<FixedTimeResult>& answers, bool survival) {
  using Json = JsonOf<Real>;
  Json list = Json::array();
  for (const FixedTimeResult& answer : answers) {
    const auto group = [survival](const GroupEstimate& estimate) {
      Json made = {{survival ? "survival" : "rmst", static_cast<Real>(estimate.estimate)},
                   {"se", static_cast<Real>(estimate.se)}};
      if (survival) made["ci95"] = interval<Real>(estimate.ci95);
      return made;
    };
    const DifferenceEstimate& d = answer.difference;
    Json difference = {{"estimate", static_cast<Real>(d.estimate)},
                       {"se", static_cast<Real>(d.se)},
                       {"ci95", interval<Real>(d.ci95)}};
    if (!survival) difference["ci90"] = interval<Real>(d.ci90);
    difference["p_value"] = number<Real>(d.pValue);
    list.push_back({{"profile", answer.profile},
                    {"estimand", std::string(estimandWord(answer.estimand))},
                    {survival ? "time" : "tau", static_cast<Real>(answer.time)},
                    {"group1", group(answer.group1)},
                    {"group2", group(answer.group2)},
                    {"difference", difference}});
  }
  return list;
}

template <class Real>
void writeJsonOf(const AnalysisReport& result, std::ostream& out) {
  using Json = JsonOf<Real>;
  const StudyTable& table = result.table;
  Json groups = Json::array();
  for (const GroupCount& group : table.groups) {
    groups.push_back({{"label", group.label}, {"rows", group.rows}, {"events", group.events}});
  }
  Json factors = Json::array();
  for (const StudyCovariate& covariate : table.covariates) {
    if (covariate.isFactor()) {
      factors.push_back({{"name", covariate.name},
                         {"levels", covariate.levels},
                         {"reference", covariate.levels.front()}});
    }
  }
  Json data = {{"file", table.file},
               {"rows_read", table.rowsRead},
               {"rows_used", table.rowsUsed},
               {"rows_left_out", table.rowsLeftOut},
               {"rows_other_groups", table.rowsOtherGroups},
               {"groups", groups},
               {"factors", factors}};
  // How the status was read, when no option said it.
  const StatusCodes& codes = table.statusCodes;
  if (codes.reading != StatusReading::kGiven) {
    const char* reading = codes.reading == StatusReading::kZeroOne  ? "0/1"
                          : codes.reading == StatusReading::kOneTwo ? "1/2"
                                                                    : "logical";
    data["status_codes"] = {
        {"reading", reading}, {"event", codes.event}, {"censored", codes.censored}};
  }
  Json coefficients = Json::array();
  for (const Coefficient& c : result.coefficients) {
    coefficients.push_back({{"name", c.name},
                            {"estimate", static_cast<Real>(c.estimate)},
                            {"se", static_cast<Real>(c.se)},
                            {"z", static_cast<Real>(c.z)},
                            {"p_value", static_cast<Real>(c.pValue)},
                            {"hazard_ratio", static_cast<Real>(c.hazardRatio)}});
  }
  Json queries = Json::array();
  for (const QueryResult& query : result.queries) {
    // A marginal query has no covariate values: its covariates are null.
    Json covariates = Json::object();
    if (query.estimand == Estimand::kMarginal) covariates = nullptr;
    for (std::size_t k = 0; k < query.covariates.size(); ++k) {
      covariates[table.covariateNames[k]] = static_cast<Real>(query.covariates[k]);
    }
    Json made = {{"profile", query.profile},
                 {"estimand", std::string(estimandWord(query.estimand))},
                 {"covariates", covariates},
                 {"p", static_cast<Real>(query.p)},
                 {"survival_level", static_cast<Real>(query.survivalLevel)},
                 {"status", statusWord(query)},
                 {"time_group1", number<Real>(query.time1)},
                 {"time_group2", number<Real>(query.time2)},
                 {"difference", number<Real>(query.difference)},
                 {"ci95", interval<Real>(query.ci95)},
                 {"ci90", interval<Real>(query.ci90)},
                 {"difference_in_ci95", flag<Real>(query.inside95)},
                 {"difference_in_ci90", flag<Real>(query.inside90)},
                 {"critical_values", criticalValues<Real>(query.critical)},
                 {"bootstrap", bootstrapCounts<Real>(query.bootstrap)}};
    // The dialogue's engine has neither open limits nor p-values.
    if (!result.singlePrecision()) {
      made["ci95"] = interval<Real>(query.ci95, query.open95);
      made["ci90"] = interval<Real>(query.ci90, query.open90);
      made["ci95_open"] = openFlags<Real>(query.ci95, query.open95);
      made["ci90_open"] = openFlags<Real>(query.ci90, query.open90);
      made["p_value"] = number<Real>(query.pValue);
      made["p_value_bound"] =
          flag<Real>(query.pValue ? std::optional<bool>(query.pValueBound) : std::nullopt);
      made["null_in_gap95"] = flag<Real>(query.nullInGap95);
      made["null_in_gap90"] = flag<Real>(query.nullInGap90);
    }
    made["critical_values_by_limit"] = limitCriticalValues<Real>(query.limitCritical);
    made["wider_than_test"] =
        query.limitCritical ? JsonOf<Real>::array({query.widerThanTest95, query.widerThanTest90})
                            : JsonOf<Real>(nullptr);
    queries.push_back(std::move(made));
    if (!result.bands.empty()) {
      queries.back()["simultaneous95"] =
          interval<Real>(query.simultaneous95, query.simultaneousOpen95);
      queries.back()["simultaneous90"] =
          interval<Real>(query.simultaneous90, query.simultaneousOpen90);
      queries.back()["simultaneous95_open"] =
          openFlags<Real>(query.simultaneous95, query.simultaneousOpen95);
      queries.back()["simultaneous90_open"] =
          openFlags<Real>(query.simultaneous90, query.simultaneousOpen90);
    }
  }
  const std::string curve =
      result.singlePrecision() ? "product, uncentred" : std::string(curveFormWord(result.form));
  const std::optional<BootstrapSettings>& settings = result.bootstrap;
  Json method = {{"engine", result.singlePrecision() ? "dialogue" : "adjusted"},
                 {"curve", curve},
                 {"interval", std::string(intervalMethodWord(result.interval))},
                 {"bootstrap", settings ? Json(settings->replicates) : Json(nullptr)},
                 {"seed", settings ? Json(settings->seed) : Json(nullptr)}};
  if (!result.singlePrecision())
    method["null_difference"] = static_cast<Real>(result.nullDifference);
  Json document = {{"data", data},
                   {"method", method},
                   {"fit",
                    {{"loglik", static_cast<Real>(result.loglik)},
                     {"warnings", result.warningTexts},
                     {"coefficients", coefficients}}},
                   {"queries", queries},
                   {"survival_at", fixedTimeAnswers<Real>(result.survivalAt, true)},
                   {"rmst", fixedTimeAnswers<Real>(result.rmst, false)},
                   {"plots", result.plots}};
  // The program's version, from the project's one version number, first,
  // whichever engine answered.
  Json versioned = {{"version", PCTDIFF_VERSION}};
  for (auto& [key, value] : document.items()) versioned[key] = std::move(value);
  document = std::move(versioned);
  // The simultaneous bands, one per profile, in a run that has them.
  if (!result.bands.empty()) {
    Json bands = Json::array();
    for (const SimultaneousBand& band : result.bands) {
      bands.push_back({{"profile", band.profile},
                       {"levels", band.members},
                       {"replicates_kept", band.kept},
                       {"critical_values", criticalValues<Real>(band.critical)}});
    }
    document["simultaneous"] = bands;
  }
  // Labels and names come from the file and may not be UTF-8: bytes that
  // are not are replaced rather than ending the run.
  out << document.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

}  // namespace

void writeJson(const AnalysisReport& result, std::ostream& out) {
  if (result.singlePrecision()) {
    writeJsonOf<float>(result, out);
  } else {
    writeJsonOf<double>(result, out);
  }
}

}  // namespace pctdiff::batch
