#include "batch/json_writer.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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
JsonOf<Real> number(bool defined, double value) {
  return defined ? JsonOf<Real>(static_cast<Real>(value)) : JsonOf<Real>(nullptr);
}

template <class Real>
JsonOf<Real> interval(const Limits& limits) {
  return limits.found ? JsonOf<Real>::array(
                            {static_cast<Real>(limits.lower), static_cast<Real>(limits.upper)})
                      : JsonOf<Real>(nullptr);
}

template <class Real>
JsonOf<Real> flag(bool defined, bool value) {
  return defined ? JsonOf<Real>(value) : JsonOf<Real>(nullptr);
}

// The critical values a query's intervals were found with, or null where
// a calibration made none.
template <class Real>
JsonOf<Real> criticalValues(const AnalysisResult& result, const QueryResult& query) {
  if (result.interval == IntervalMethod::kTest) {
    return JsonOf<Real>::array(
        {static_cast<Real>(result.crit95), static_cast<Real>(result.crit90)});
  }
  const Calibration& calibration = query.calibration;
  if (!calibration.made || calibration.failed) return JsonOf<Real>(nullptr);
  return JsonOf<Real>::array(
      {static_cast<Real>(calibration.crit95), static_cast<Real>(calibration.crit90)});
}

template <class Real>
JsonOf<Real> bootstrapCounts(const Calibration& calibration) {
  if (!calibration.made) return JsonOf<Real>(nullptr);
  return {{"kept", calibration.kept},
          {"left_out_fit", calibration.leftOutFit},
          {"left_out_level", calibration.leftOutLevel}};
}

template <class Real>
void writeJsonOf(const AnalysisResult& result, std::ostream& out) {
  using Json = JsonOf<Real>;
  const StudyTable& table = result.table;
  Json groups = Json::array();
  for (const GroupCount& group : table.groups) {
    groups.push_back({{"label", group.label}, {"rows", group.rows}, {"events", group.events}});
  }
  Json factors = Json::array();
  for (const StudyCovariate& covariate : table.covariates) {
    if (covariate.isFactor()) {
      factors.push_back({{"name", covariate.name}, {"levels", covariate.levels}});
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
    Json covariates = Json::object();
    for (std::size_t k = 0; k < query.covariates.size(); ++k) {
      covariates[table.covariateNames[k]] = static_cast<Real>(query.covariates[k]);
    }
    const bool times = query.differenceDefined();
    queries.push_back(
        {{"profile", query.profile},
         {"covariates", covariates},
         {"p", static_cast<Real>(query.p)},
         {"survival_level", static_cast<Real>(query.survivalLevel)},
         {"status", statusWord(query)},
         {"time_group1", number<Real>(query.timeDefined1, query.Q1)},
         {"time_group2", number<Real>(query.timeDefined2, query.Q2)},
         {"difference", number<Real>(times, query.difference)},
         {"ci95", interval<Real>(query.ci95)},
         {"ci90", interval<Real>(query.ci90)},
         {"difference_in_ci95", flag<Real>(times && query.ci95.found, query.inside95)},
         {"difference_in_ci90", flag<Real>(times && query.ci90.found, query.inside90)},
         {"critical_values", criticalValues<Real>(result, query)},
         {"bootstrap", bootstrapCounts<Real>(query.calibration)}});
  }
  const bool calibrated = result.interval == IntervalMethod::kCalibrated;
  const char* curve = result.singlePrecision()             ? "product, uncentred"
                      : result.form == CurveForm::kProduct ? "product"
                                                           : "exp";
  const Json method = {{"engine", result.singlePrecision() ? "dialogue" : "adjusted"},
                       {"curve", curve},
                       {"interval", calibrated ? "calibrated" : "test"},
                       {"bootstrap", calibrated ? Json(result.bootstrap) : Json(nullptr)},
                       {"seed", calibrated ? Json(result.seed) : Json(nullptr)}};
  const Json document = {{"data", data},
                         {"method", method},
                         {"fit",
                          {{"loglik", static_cast<Real>(result.loglik)},
                           {"warnings", result.warnings},
                           {"coefficients", coefficients}}},
                         {"queries", queries},
                         {"plots", result.plots}};
  // Labels and names come from the file and may not be UTF-8: bytes that
  // are not are replaced rather than ending the run.
  out << document.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

}  // namespace

void writeJson(const AnalysisResult& result, std::ostream& out) {
  if (result.singlePrecision()) {
    writeJsonOf<float>(result, out);
  } else {
    writeJsonOf<double>(result, out);
  }
}

}  // namespace pctdiff::batch
