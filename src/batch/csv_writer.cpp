#include "batch/csv_writer.h"

#include <csv.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/option_values.h"
#include "text/shortest_text.h"

namespace pctdiff::batch {

namespace {

using text::shortestText;

std::string csvText(const std::string& text) {
  const bool plain = text.find_first_of(",\"\r\n") == std::string::npos &&
                     (text.empty() || (text.front() != ' ' && text.back() != ' '));
  if (plain) return text;
  // Quotes around the field, each quote inside doubled.
  std::string field(2 * text.size() + 2, '\0');
  field.resize(csv_write(field.data(), field.size(), text.data(), text.size()));
  return field;
}

// A number that is not finite (an infinite calibrated critical value) is
// left empty, as the JSON has null.
void writeNumber(std::ostream& out, const std::optional<double>& value, bool singlePrecision) {
  out << ',';
  if (value && std::isfinite(*value)) out << shortestText(*value, singlePrecision);
}

template <class Count>
void writeCount(std::ostream& out, const std::optional<Count>& count) {
  out << ',';
  if (count) out << *count;
}

void writeFlag(std::ostream& out, const std::optional<bool>& value) {
  out << ',';
  if (value) out << (*value ? "true" : "false");
}

}  // namespace

void writeCsv(const AnalysisReport& result, std::ostream& out) {
  const bool single = result.singlePrecision();
  out << "profile,p,survival_level";
  for (const std::string& name : result.table.covariateNames) out << ',' << csvText(name);
  out << ",time_group1,time_group2,difference,lower95,upper95,lower90,upper90,status"
         ",difference_in95,difference_in90,interval,bootstrap,seed,replicates_kept,"
         "replicates_left_out,crit95,crit90\n";
  const auto lower = [](const std::optional<Limits>& limits) {
    return limits ? std::optional<double>(limits->lower) : std::nullopt;
  };
  const auto upper = [](const std::optional<Limits>& limits) {
    return limits ? std::optional<double>(limits->upper) : std::nullopt;
  };
  const std::optional<BootstrapSettings>& settings = result.bootstrap;
  for (const QueryResult& query : result.queries) {
    out << csvText(query.profile) << ',' << shortestText(query.p, single) << ','
        << shortestText(query.survivalLevel, single);
    for (const double value : query.covariates) writeNumber(out, value, single);
    writeNumber(out, query.time1, single);
    writeNumber(out, query.time2, single);
    writeNumber(out, query.difference, single);
    writeNumber(out, lower(query.ci95), single);
    writeNumber(out, upper(query.ci95), single);
    writeNumber(out, lower(query.ci90), single);
    writeNumber(out, upper(query.ci90), single);
    out << ',' << statusWord(query);
    writeFlag(out, query.inside95);
    writeFlag(out, query.inside90);
    out << ',' << intervalMethodWord(result.interval);
    writeCount(out, settings ? std::optional<int>(settings->replicates) : std::nullopt);
    writeCount(out, settings ? std::optional<std::uint64_t>(settings->seed) : std::nullopt);
    const std::optional<BootstrapCounts>& counts = query.bootstrap;
    writeCount(out, counts ? std::optional<int>(counts->kept) : std::nullopt);
    writeCount(out, counts ? std::optional<int>(counts->leftOut()) : std::nullopt);
    const std::optional<CriticalValues>& critical = query.critical;
    writeNumber(out, critical ? std::optional<double>(critical->crit95) : std::nullopt, single);
    writeNumber(out, critical ? std::optional<double>(critical->crit90) : std::nullopt, single);
    out << '\n';
  }
}

}  // namespace pctdiff::batch
