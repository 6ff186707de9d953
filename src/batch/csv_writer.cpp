#include "batch/csv_writer.h"

#include <csv.h>

#include <string>
#include <vector>

#include "batch/number_text.h"

namespace pctdiff::batch {

namespace {

std::string csvText(const std::string& text) {
  const bool plain = text.find_first_of(",\"\r\n") == std::string::npos &&
                     (text.empty() || (text.front() != ' ' && text.back() != ' '));
  if (plain) return text;
  // Quotes around the field, each quote inside doubled.
  std::string field(2 * text.size() + 2, '\0');
  field.resize(csv_write(field.data(), field.size(), text.data(), text.size()));
  return field;
}

void writeNumber(std::ostream& out, bool defined, float value) {
  out << ',';
  if (defined) out << shortestText(value);
}

}  // namespace

void writeCsv(const AnalysisResult& result, std::ostream& out) {
  out << "profile,p,survival_level";
  for (const std::string& name : result.table.covariateNames) out << ',' << csvText(name);
  out << ",time_group1,time_group2,difference,lower95,upper95,lower90,upper90,status\n";
  for (const QueryResult& query : result.queries) {
    const QueryAnswer& answer = query.answer;
    out << csvText(query.profile) << ',' << shortestText(query.p) << ','
        << shortestText(query.survivalLevel);
    for (const float value : query.covariates) out << ',' << shortestText(value);
    const bool times = timesDefined(answer);
    const bool limits95 = limitsDefined(answer, true);
    const bool limits90 = limitsDefined(answer, false);
    writeNumber(out, times, answer.Q1);
    writeNumber(out, times, answer.Q2);
    writeNumber(out, times, answer.Q1 - answer.Q2);
    writeNumber(out, limits95, answer.intervals.lower95);
    writeNumber(out, limits95, answer.intervals.upper95);
    writeNumber(out, limits90, answer.intervals.lower90);
    writeNumber(out, limits90, answer.intervals.upper90);
    out << ',' << statusWord(answer.outcome) << '\n';
  }
}

}  // namespace pctdiff::batch
