/*
 * Writes an analysis report, or the rows of curves, to a stream as CSV tables. Each public
 * function writes its header and then one line per result, and keeps no state between calls.
 * Values pass through small helpers that write the comma before their field and then the value or
 * nothing, so a missing value leaves an empty field and later columns stay in place. The headers
 * are plain texts apart from the code that fills the rows, so a column added, moved or made
 * conditional in one must be changed at the same position in the other.
 */
#include "batch/csv_writer.h"

#include <csv.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/curve_table.h"
#include "batch/option_values.h"
#include "text/shortest_text.h"

namespace pctdiff::batch {

namespace {

using text::shortestText;

// Returns the field ready to write, without a comma, so that it can also begin a line. An empty
// text counts as plain and stays empty, without quotes.
std::string csvText(const std::string& text) {
  const bool plain = text.find_first_of(",\"\r\n") == std::string::npos &&
                     (text.empty() || (text.front() != ' ' && text.back() != ' '));
  // The size covers the worst case, a text made of quotes alone: one quote character becomes four
  // characters, 2 * 1 + 2.
  if (plain) return text;
  // Quotes around the field, each quote inside doubled.
  std::string field(2 * text.size() + 2, '\0');
  // csv_write returns the length it needs, and the field is cut to it: the three characters a,b
  // get a buffer of 8 and come out as 5 with their quotes.
  field.resize(csv_write(field.data(), field.size(), text.data(), text.size()));
  return field;
}

// A number that is not finite (an infinite calibrated critical value) is
// left empty, as the JSON has null.
void writeNumber(std::ostream& out, const std::optional<double>& value, bool singlePrecision) {
  // The comma is written even when the value is missing; without it, the rest of the row would
  // shift one column to the left.
  out << ',';
  if (value && std::isfinite(*value)) out << shortestText(*value, singlePrecision);
}

// A critical value of a limit: an infinite one is written "inf" (it has
// withheld its level's interval), which R's read.csv and Python's float()
// read as infinity.
void writeCriticalValue(std::ostream& out,
                        const std::optional<double>& value,
                        bool singlePrecision) {
  // Has to be tested before writeNumber, which would turn an infinite value into an empty field,
  // the same as no value.
  if (value && std::isinf(*value)) {
    out << ",inf";
    return;
  }
  writeNumber(out, value, singlePrecision);
}

// A template so that the 64-bit seed and the int counts are written in their own types, without
// narrowing the seed.
template <class Count>
void writeCount(std::ostream& out, const std::optional<Count>& count) {
  out << ',';
  if (count) out << *count;
}

std::optional<double> lowerOf(const std::optional<Limits>& limits, bool open = false) {
  return limits && !open ? std::optional<double>(limits->lower) : std::nullopt;
}

std::optional<double> upperOf(const std::optional<Limits>& limits, bool open = false) {
  return limits && !open ? std::optional<double>(limits->upper) : std::nullopt;
}

// Whether a limit is open, where the interval exists.
std::optional<bool> openFlag(const std::optional<Limits>& limits, bool open) {
  return limits ? std::optional<bool>(open) : std::nullopt;
}

// Has three outcomes: "true", "false", or an empty field where the question does not arise.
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
         "replicates_left_out,crit95,crit90,estimand";
  // The dialogue's engine has neither open limits nor p-values.
  const bool tests = !single;
  // The optional groups of columns hang on tests and bands, which are fixed once for the whole
  // table. The rows test the same two values, so every line has as many fields as the header.
  if (tests) {
    out << ",lower95_open,upper95_open,lower90_open,upper90_open,null_difference,p_value,"
           "p_value_bound,null_in_gap95,null_in_gap90";
  }
  out << ",crit95_lower,crit95_upper,crit90_lower,crit90_upper,wider_than_test95,"
         "wider_than_test90";
  // The simultaneous bands' columns, in a run that has them.
  const bool bands = !result.bands.empty();
  if (bands) {
    out << ",lower_simultaneous95,upper_simultaneous95,lower_simultaneous90,"
           "upper_simultaneous90,simultaneous_crit95,simultaneous_crit90,"
           "lower_simultaneous95_open,upper_simultaneous95_open,lower_simultaneous90_open,"
           "upper_simultaneous90_open";
  }
  out << '\n';
  const std::optional<BootstrapSettings>& settings = result.bootstrap;
  for (const QueryResult& query : result.queries) {
    // The profile starts the line and is therefore written without the leading comma that the
    // helpers add.
    out << csvText(query.profile) << ',' << shortestText(query.p, single) << ','
        << shortestText(query.survivalLevel, single);
    // A marginal query has no covariate values: its fields are empty.
    for (std::size_t k = 0; k < result.table.covariateNames.size(); ++k) {
      // The loop runs over the table's covariate names, not the query's values, to fill as many
      // fields as the header names. With two names and no values it writes two empty fields.
      writeNumber(
          out,
          k < query.covariates.size() ? std::optional<double>(query.covariates[k]) : std::nullopt,
          single);
    }
    writeNumber(out, query.time1, single);
    writeNumber(out, query.time2, single);
    writeNumber(out, query.difference, single);
    writeNumber(out, lowerOf(query.ci95, query.open95.lower), single);
    writeNumber(out, upperOf(query.ci95, query.open95.upper), single);
    writeNumber(out, lowerOf(query.ci90, query.open90.lower), single);
    writeNumber(out, upperOf(query.ci90, query.open90.upper), single);
    out << ',' << statusWord(query);
    writeFlag(out, query.inside95);
    writeFlag(out, query.inside90);
    out << ',' << intervalMethodWord(result.interval);
    // The replicates and the seed belong to the run and repeat on each line, while the kept and
    // left-out counts further on belong to the single query and may be missing on their own.
    writeCount(out, settings ? std::optional<int>(settings->replicates) : std::nullopt);
    writeCount(out, settings ? std::optional<std::uint64_t>(settings->seed) : std::nullopt);
    const std::optional<BootstrapCounts>& counts = query.bootstrap;
    writeCount(out, counts ? std::optional<int>(counts->kept) : std::nullopt);
    writeCount(out, counts ? std::optional<int>(counts->leftOut()) : std::nullopt);
    const std::optional<CriticalValues>& critical = query.critical;
    writeNumber(out, critical ? std::optional<double>(critical->crit95) : std::nullopt, single);
    writeNumber(out, critical ? std::optional<double>(critical->crit90) : std::nullopt, single);
    out << ',' << estimandWord(query.estimand);
    if (tests) {
      writeFlag(out, openFlag(query.ci95, query.open95.lower));
      writeFlag(out, openFlag(query.ci95, query.open95.upper));
      writeFlag(out, openFlag(query.ci90, query.open90.lower));
      writeFlag(out, openFlag(query.ci90, query.open90.upper));
      // The null difference is the run's and repeats on each line. Passing false here agrees with
      // single, because this block is entered only when single is false.
      writeNumber(out, result.nullDifference, false);
      writeNumber(out, query.pValue, false);
      // Without a p-value the flag stays empty, because "false" would say that an exact p-value
      // exists.
      writeFlag(out, query.pValue ? std::optional<bool>(query.pValueBound) : std::nullopt);
      writeFlag(out, query.nullInGap95);
      writeFlag(out, query.nullInGap90);
    }
    const std::optional<LimitCriticalValues>& limits = query.limitCritical;
    // The member pointers are listed in the header's order: lower before upper, 95 before 90.
    for (const auto field : {&LimitCriticalValues::lower95,
                             &LimitCriticalValues::upper95,
                             &LimitCriticalValues::lower90,
                             &LimitCriticalValues::upper90}) {
      writeCriticalValue(
          out, limits ? std::optional<double>((*limits).*field) : std::nullopt, single);
    }
    // Whether these flags mean anything depends on the limits' critical values being present;
    // without them the fields are empty rather than "false".
    writeFlag(out, limits ? std::optional<bool>(query.widerThanTest95) : std::nullopt);
    writeFlag(out, limits ? std::optional<bool>(query.widerThanTest90) : std::nullopt);
    if (bands) {
      writeNumber(out, lowerOf(query.simultaneous95, query.simultaneousOpen95.lower), single);
      writeNumber(out, upperOf(query.simultaneous95, query.simultaneousOpen95.upper), single);
      writeNumber(out, lowerOf(query.simultaneous90, query.simultaneousOpen90.lower), single);
      writeNumber(out, upperOf(query.simultaneous90, query.simultaneousOpen90.upper), single);
      // Bands are held per profile, so queries of one profile share the same common critical
      // values. An index outside the list, a negative one included since it becomes a huge
      // unsigned number, gives empty fields.
      const auto position = static_cast<std::size_t>(query.profileIndex);
      const std::optional<CriticalValues> common =
          position < result.bands.size() ? result.bands[position].critical : std::nullopt;
      writeNumber(out, common ? std::optional<double>(common->crit95) : std::nullopt, single);
      writeNumber(out, common ? std::optional<double>(common->crit90) : std::nullopt, single);
      writeFlag(out, openFlag(query.simultaneous95, query.simultaneousOpen95.lower));
      writeFlag(out, openFlag(query.simultaneous95, query.simultaneousOpen95.upper));
      writeFlag(out, openFlag(query.simultaneous90, query.simultaneousOpen90.lower));
      writeFlag(out, openFlag(query.simultaneous90, query.simultaneousOpen90.upper));
    }
    out << '\n';
  }
}

namespace {

// The columns every answer at a fixed time has first: its profile, its
// estimand and the time (or horizon).
void writeAnswerStart(const FixedTimeResult& answer, std::ostream& out) {
  // Begins the line, so the first field has no comma before it.
  out << csvText(answer.profile) << ',' << estimandWord(answer.estimand) << ','
      << shortestText(answer.time);
}

// The difference's estimate, standard error and 95% limits.
void writeDifference(const DifferenceEstimate& difference, std::ostream& out) {
  // Stops before the p-value, because the table of restricted means puts the 90% limits between
  // the two; each caller writes the p-value itself. The limits are passed without an open flag, so
  // they are left empty only when missing or not finite.
  writeNumber(out, difference.estimate, false);
  writeNumber(out, difference.se, false);
  writeNumber(out, lowerOf(difference.ci95), false);
  writeNumber(out, upperOf(difference.ci95), false);
}

}  // namespace

void writeSurvivalCsv(const AnalysisReport& result, std::ostream& out) {
  out << "profile,estimand,time,survival_group1,se_group1,lower95_group1,upper95_group1,"
         "survival_group2,se_group2,lower95_group2,upper95_group2,difference,se_difference,"
         "lower95,upper95,p_value\n";
  for (const FixedTimeResult& answer : result.survivalAt) {
    writeAnswerStart(answer, out);
    // Pointers let one loop write both groups without copying them, group 1 first as in the
    // header.
    for (const GroupEstimate* group : {&answer.group1, &answer.group2}) {
      writeNumber(out, group->estimate, false);
      writeNumber(out, group->se, false);
      writeNumber(out, lowerOf(group->ci95), false);
      writeNumber(out, upperOf(group->ci95), false);
    }
    writeDifference(answer.difference, out);
    writeNumber(out, answer.difference.pValue, false);
    out << '\n';
  }
}

void writeRmstCsv(const AnalysisReport& result, std::ostream& out) {
  out << "profile,estimand,tau,rmst_group1,se_group1,rmst_group2,se_group2,difference,"
         "se_difference,lower95,upper95,lower90,upper90,p_value\n";
  for (const FixedTimeResult& answer : result.rmst) {
    writeAnswerStart(answer, out);
    for (const GroupEstimate* group : {&answer.group1, &answer.group2}) {
      writeNumber(out, group->estimate, false);
      writeNumber(out, group->se, false);
    }
    writeDifference(answer.difference, out);
    // These two fields separate this table's ending from that of writeSurvivalCsv, which goes
    // straight from the 95% limits to the p-value.
    writeNumber(out, lowerOf(answer.difference.ci90), false);
    writeNumber(out, upperOf(answer.difference.ci90), false);
    writeNumber(out, answer.difference.pValue, false);
    out << '\n';
  }
}

void writeCurvesCsv(const std::vector<CurveRow>& rows, std::ostream& out) {
  out << "profile,estimand,group,time,survival,lower95,upper95,n_risk,n_event,n_censor\n";
  for (const CurveRow& row : rows) {
    out << csvText(row.profile) << ',' << estimandWord(row.estimand) << ',' << csvText(row.group);
    // The values are plain doubles, not optionals; a NaN limit, as logBand gives where there is no
    // band, becomes an empty field in writeNumber.
    for (const double value : {row.time, row.survival, row.lower95, row.upper95}) {
      writeNumber(out, value, false);
    }
    out << ',' << row.nRisk << ',' << row.nEvent << ',' << row.nCensor << '\n';
  }
}

}  // namespace pctdiff::batch
