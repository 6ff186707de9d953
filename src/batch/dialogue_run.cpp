#include "batch/dialogue_run.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>

#include "batch/batch_error.h"
#include "dialogue/console.h"
#include "dialogue/covariate_fit.h"
#include "dialogue/data_file.h"
#include "dialogue/error_stack.h"
#include "dialogue/query.h"
#include "engine/parallel_tasks.h"
#include "numeric/column_major.h"
#include "text/shortest_text.h"

namespace pctdiff::batch {

namespace {

std::string afterBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

// A message of the error stack as one line: its heading and its lines
// without their leading blanks, joined by one blank.
std::string messageLine(const PrintedError& message) {
  std::string line = afterBlanks(message.heading + message.lines.front());
  for (std::size_t i = 1; i < message.lines.size(); ++i)
    line += " " + afterBlanks(message.lines[i]);
  return line;
}

}  // namespace

namespace {

// The magnitudes single precision takes as they are: below half a unit
// beyond the largest float (from there on a value rounds to infinity), and
// from the smallest normal float on (below it a value keeps fewer digits,
// as a subnormal float, or becomes 0). 0 itself is taken.
constexpr double kSingleRoundsToInfinity = 0x1.ffffffp+127;

// What is wrong with `value` for the dialogue's engine ("is beyond ...",
// "is below ..."), or nothing, with `single` its single-precision value.
std::optional<std::string> singlePrecisionProblem(double value, float& single) {
  if (!(std::fabs(value) < kSingleRoundsToInfinity)) {
    return "is beyond the single-precision range of the dialogue's engine (--as-dialogue): its "
           "largest magnitude is " +
           text::shortestText(std::numeric_limits<float>::max(), true);
  }
  single = static_cast<float>(value);
  if (value != 0.0 && !(std::fabs(single) >= std::numeric_limits<float>::min())) {
    return "is below the single-precision range of the dialogue's engine (--as-dialogue), where "
           "it would lose its digits or become 0: its smallest magnitude other than 0 is " +
           text::shortestText(std::numeric_limits<float>::min(), true);
  }
  return std::nullopt;
}

// The data in single precision, as the dialogue's engine takes them; a
// time or covariate value outside that range is refused with its line and
// column.
std::vector<float> singlePrecisionData(const StudyTable& table) {
  std::vector<float> data(table.data.size());
  const auto nrow = static_cast<std::size_t>(std::max(table.rowsUsed, 1));
  for (std::size_t cell = 0; cell < data.size(); ++cell) {
    const std::optional<std::string> problem = singlePrecisionProblem(table.data[cell], data[cell]);
    if (!problem) continue;
    const std::size_t column = cell / nrow;
    const std::size_t row = cell % nrow;
    std::string where = table.file;
    if (row < table.lines.size()) where += ":" + std::to_string(table.lines[row]);
    std::string shown;
    if (column == 0) {
      shown = table.header ? "column " + quoted(table.timeName) : table.timeName;
    } else {
      const std::string& name = table.covariateNames[column - 3];
      shown = table.header ? "column " + quoted(name) : "column " + name;
    }
    throw InputProblem(where + ": " + shown + ": the value " +
                       text::shortestText(table.data[cell]) + " " + *problem);
  }
  return data;
}

// One of the dialogue engine's answers in the default engine's terms,
// which setAnswer turns into the result's fields: both times or neither,
// the difference rounded to single precision, the limits where the grid
// was searched and a level accepted a difference (never a single point),
// each inside flag from the limits.
AdjustedAnswer adjustedTerms(const QueryAnswer& answer) {
  AdjustedAnswer terms;
  terms.outcome = answer.outcome;
  terms.timeDefined1 = timesDefined(answer.outcome);
  terms.timeDefined2 = terms.timeDefined1;
  terms.Q1 = answer.Q1;
  terms.Q2 = answer.Q2;
  terms.difference = static_cast<float>(answer.Q1 - answer.Q2);
  const DifferenceIntervals& limits = answer.intervals;
  const bool searched = intervalsSearched(answer.outcome);
  terms.ci95 = {searched && limits.found95, limits.lower95, limits.upper95};
  terms.ci90 = {searched && limits.found90, limits.lower90, limits.upper90};
  const auto inside = [&terms](const AdjustedInterval& interval) {
    return interval.found && interval.lower <= terms.difference &&
           terms.difference <= interval.upper;
  };
  terms.inside95 = inside(terms.ci95);
  terms.inside90 = inside(terms.ci90);
  return terms;
}

}  // namespace

AnalysisReport runDialogueEngine(StudyTable table,
                                 const std::vector<Profile>& profiles,
                                 const std::vector<double>& levels,
                                 std::string& messages) {
  AnalysisReport result;
  result.engine = Engine::kDialogue;
  const int nef = table.nef();
  if (table.rowsUsed > kMaxObservations) {
    throw InputProblem(table.file + ": " + std::to_string(table.rowsUsed) +
                       " usable rows; the dialogue's engine (--as-dialogue) takes at most " +
                       std::to_string(kMaxObservations));
  }
  if (nef + 3 > kMaxColumns) {
    throw UsageProblem("--covariates: " + std::to_string(nef) +
                       " covariates; the dialogue's engine (--as-dialogue) takes at most " +
                       std::to_string(kMaxColumns - 3));
  }
  // Everything the engine takes in single precision is checked before it
  // runs.
  const std::vector<float> data = singlePrecisionData(table);
  std::vector<float> singleLevels;
  for (const double p : levels) {
    const auto level = static_cast<float>(p);
    if (!(level > 0.0f && level < 1.0f)) {
      throw UsageProblem("--p: " + text::shortestText(p) +
                         " is not between 0 and 1 in single precision, as --as-dialogue needs");
    }
    singleLevels.push_back(level);
  }
  std::vector<std::vector<float>> profileValues;
  for (const Profile& profile : profiles) {
    std::vector<float>& z = profileValues.emplace_back(profile.values.size());
    for (std::size_t k = 0; k < z.size(); ++k) {
      if (const std::optional<std::string> problem =
              singlePrecisionProblem(profile.values[k], z[k])) {
        throw UsageProblem("--at " + quoted(profile.name) + ": the value " +
                           text::shortestText(profile.values[k]) + " of " +
                           quoted(table.covariateNames[k]) + " " + *problem);
      }
    }
  }
  Study study;
  buildStudy(table.groups[0].rows, table.groups[1].rows, nef, data.data(), study);
  FitOptions options;
  options.printLevel = 0;
  std::ostringstream printed;
  DialogueCriticalValues critical;
  std::vector<std::string> warnings;
  try {
    const ConsoleRedirect redirect(printed);
    const PrintedErrorWatch watch(
        [&warnings](const PrintedError& message) { warnings.push_back(messageLine(message)); });
    fitStudy(study, options);
    critical = dialogueCriticalValues();
  } catch (const RunStopped&) {
    throw FitStopped{printed.str()};
  }
  messages = printed.str();
  result.warningTexts = std::move(warnings);

  result.loglik = study.loglik;
  ColMajor<const float> coef(study.coef.data(), nef);
  for (int k = 1; k <= nef; ++k) {
    Coefficient row;
    row.name = table.covariateNames[static_cast<std::size_t>(k - 1)];
    row.estimate = coef(k, 1);
    row.se = coef(k, 2);
    row.z = coef(k, 3);
    row.pValue = coef(k, 4);
    row.hazardRatio = static_cast<float>(std::exp(row.estimate));
    result.coefficients.push_back(row);
  }

  const FittedStudy fitted = makeFittedStudy(study);
  const float* covariance = fitted.cov();
  const auto cells =
      static_cast<std::size_t>(fitted.ldcov()) * static_cast<std::size_t>(fitted.ldcov());
  result.covariance.assign(covariance, covariance + cells);
  std::vector<std::vector<float>> covariates;
  std::vector<float> queryLevels;
  for (std::size_t position = 0; position < profiles.size(); ++position) {
    const Profile& profile = profiles[position];
    const std::vector<float>& z = profileValues[position];
    for (const float p : singleLevels) {
      QueryResult query;
      query.profile = profile.name;
      query.profileIndex = static_cast<int>(position);
      query.covariates.assign(z.begin(), z.end());
      query.p = p;
      query.survivalLevel = static_cast<float>(1.0 - static_cast<double>(p));
      result.queries.push_back(std::move(query));
      covariates.push_back(z);
      queryLevels.push_back(p);
    }
  }
  std::vector<QueryAnswer> answers(result.queries.size());
  runParallelTasks(static_cast<std::int64_t>(answers.size()), 0, [&](std::int64_t task, int) {
    const auto q = static_cast<std::size_t>(task);
    answers[q] =
        answerQuery(fitted, covariates[q].data(), queryLevels[q], critical.crit95, critical.crit90);
  });
  for (std::size_t q = 0; q < answers.size(); ++q) {
    QueryResult& query = result.queries[q];
    setAnswer(adjustedTerms(answers[q]), query);
    query.critical = CriticalValues{critical.crit95, critical.crit90};
    if (answers[q].outcome == QueryOutcome::kGridTooLarge) {
      const DifferenceGrid& grid = answers[q].intervals.grid;
      query.gridRange = Limits{grid.DLO, grid.DHI};
    }
  }
  result.table = std::move(table);
  return result;
}

}  // namespace pctdiff::batch
