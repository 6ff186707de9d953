#include "batch/csv_writer.h"

#include <csv.h>

#include <string>
#include <vector>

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

void writeNumber(std::ostream& out, bool defined, double value, bool singlePrecision) {
  out << ',';
  if (defined) out << shortestText(value, singlePrecision);
}

}  // namespace

void writeCsv(const AnalysisResult& result, std::ostream& out) {
  const bool single = result.singlePrecision();
  out << "profile,p,survival_level";
  for (const std::string& name : result.table.covariateNames) out << ',' << csvText(name);
  out << ",time_group1,time_group2,difference,lower95,upper95,lower90,upper90,status\n";
  for (const QueryResult& query : result.queries) {
    out << csvText(query.profile) << ',' << shortestText(query.p, single) << ','
        << shortestText(query.survivalLevel, single);
    for (const double value : query.covariates) out << ',' << shortestText(value, single);
    writeNumber(out, query.timeDefined1, query.Q1, single);
    writeNumber(out, query.timeDefined2, query.Q2, single);
    writeNumber(out, query.differenceDefined(), query.difference, single);
    writeNumber(out, query.ci95.found, query.ci95.lower, single);
    writeNumber(out, query.ci95.found, query.ci95.upper, single);
    writeNumber(out, query.ci90.found, query.ci90.lower, single);
    writeNumber(out, query.ci90.found, query.ci90.upper, single);
    out << ',' << statusWord(query) << '\n';
  }
}

}  // namespace pctdiff::batch
