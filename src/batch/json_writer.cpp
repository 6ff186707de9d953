#include "batch/json_writer.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pctdiff::batch {

namespace {

// JSON whose numbers are single-precision, so that each is written as the
// shortest text that reads back as the same float, and whose objects keep
// their keys in the order written (covariates in their order, not sorted).
using Json = nlohmann::basic_json<nlohmann::ordered_map,
                                  std::vector,
                                  std::string,
                                  bool,
                                  std::int64_t,
                                  std::uint64_t,
                                  float>;

Json number(bool defined, float value) {
  return defined ? Json(value) : Json(nullptr);
}

Json interval(bool defined, float lower, float upper) {
  return defined ? Json::array({lower, upper}) : Json(nullptr);
}

}  // namespace

void writeJson(const AnalysisResult& result, std::ostream& out) {
  const StudyTable& table = result.table;
  Json groups = Json::array();
  for (const GroupSummary& group : table.groups) {
    groups.push_back({{"label", group.label}, {"rows", group.rows}, {"events", group.events}});
  }
  Json coefficients = Json::array();
  for (const Coefficient& c : result.coefficients) {
    coefficients.push_back({{"name", c.name},
                            {"estimate", c.estimate},
                            {"se", c.se},
                            {"z", c.z},
                            {"p_value", c.pValue},
                            {"hazard_ratio", c.hazardRatio}});
  }
  Json queries = Json::array();
  for (const QueryResult& query : result.queries) {
    const QueryAnswer& answer = query.answer;
    Json covariates = Json::object();
    for (std::size_t k = 0; k < query.covariates.size(); ++k) {
      covariates[table.covariateNames[k]] = query.covariates[k];
    }
    const bool times = timesDefined(answer);
    const DifferenceIntervals& limits = answer.intervals;
    queries.push_back(
        {{"profile", query.profile},
         {"covariates", covariates},
         {"p", query.p},
         {"survival_level", query.survivalLevel},
         {"status", statusWord(answer.outcome)},
         {"time_group1", number(times, answer.Q1)},
         {"time_group2", number(times, answer.Q2)},
         {"difference", number(times, answer.Q1 - answer.Q2)},
         {"ci95", interval(limitsDefined(answer, true), limits.lower95, limits.upper95)},
         {"ci90", interval(limitsDefined(answer, false), limits.lower90, limits.upper90)}});
  }
  const Json document = {
      {"data",
       {{"file", table.file},
        {"rows_read", table.rowsRead},
        {"rows_used", table.rowsUsed},
        {"rows_left_out", table.rowsLeftOut},
        {"groups", groups}}},
      {"fit",
       {{"loglik", result.loglik}, {"warnings", result.warnings}, {"coefficients", coefficients}}},
      {"queries", queries},
      {"plots", result.plots}};
  // Labels and names come from the file and may not be UTF-8: bytes that
  // are not are replaced rather than ending the run.
  out << document.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

}  // namespace pctdiff::batch
