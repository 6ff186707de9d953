#include "batch/csv_writer.h"

#include <csv.h>

#include <cmath>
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

// A number that is not finite (an infinite calibrated critical value) is
// left empty, as the JSON has null.
void writeNumber(std::ostream& out, bool defined, double value, bool singlePrecision) {
  out << ',';
  if (defined && std::isfinite(value)) out << shortestText(value, singlePrecision);
}

void writeFlag(std::ostream& out, bool defined, bool value) {
  out << ',';
  if (defined) out << (value ? "true" : "false");
}

}  // namespace

void writeCsv(const AnalysisResult& result, std::ostream& out) {
  const bool single = result.singlePrecision();
  out << "profile,p,survival_level";
  for (const std::string& name : result.table.covariateNames) out << ',' << csvText(name);
  out << ",time_group1,time_group2,difference,lower95,upper95,lower90,upper90,status"
         ",difference_in95,difference_in90,interval,bootstrap,seed,replicates_kept,"
         "replicates_left_out,crit95,crit90\n";
  for (const QueryResult& query : result.queries) {
    out << csvText(query.profile) << ',' << shortestText(query.p, single) << ','
        << shortestText(query.survivalLevel, single);
    for (const double value : query.covariates) writeNumber(out, true, value, single);
    writeNumber(out, query.timeDefined1, query.Q1, single);
    writeNumber(out, query.timeDefined2, query.Q2, single);
    writeNumber(out, query.differenceDefined(), query.difference, single);
    writeNumber(out, query.ci95.found, query.ci95.lower, single);
    writeNumber(out, query.ci95.found, query.ci95.upper, single);
    writeNumber(out, query.ci90.found, query.ci90.lower, single);
    writeNumber(out, query.ci90.found, query.ci90.upper, single);
    out << ',' << statusWord(query);
    const bool times = query.differenceDefined();
    writeFlag(out, times && query.ci95.found, query.inside95);
    writeFlag(out, times && query.ci90.found, query.inside90);
    const Calibration& calibration = query.calibration;
    const bool calibrated = result.interval == IntervalMethod::kCalibrated;
    out << ',' << (calibrated ? "calibrated" : "test") << ',';
    if (calibrated)
      out << result.bootstrap << ',' << result.seed;
    else
      out << ',';
    out << ',';
    if (calibration.made) {
      out << calibration.kept << ',' << calibration.leftOutFit + calibration.leftOutLevel;
    } else {
      out << ',';
    }
    const bool critical = !calibrated || (calibration.made && !calibration.failed);
    writeNumber(out, critical, calibrated ? calibration.crit95 : result.crit95, single);
    writeNumber(out, critical, calibrated ? calibration.crit90 : result.crit90, single);
    out << '\n';
  }
}

}  // namespace pctdiff::batch
