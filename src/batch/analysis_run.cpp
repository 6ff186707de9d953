#include "batch/analysis_run.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "analysis/data_file.h"
#include "batch/batch_error.h"
#include "batch/number_text.h"
#include "diagnostics/console.h"
#include "diagnostics/error_stack.h"
#include "numeric/column_major.h"
#include "numeric/distributions.h"
#include "phfit/covariate_fit.h"

namespace pctdiff::batch {

namespace {

constexpr std::string_view kMessageStart = " *** ";
constexpr std::string_view kMessageContinued = " ***   ";

// Sends the console to `stream` while it lives, then back where it went.
class ConsoleRedirect {
 public:
  explicit ConsoleRedirect(std::ostream& stream) : previous_(&consoleOut()) {
    setConsoleOut(&stream);
  }
  ~ConsoleRedirect() { setConsoleOut(previous_); }
  ConsoleRedirect(const ConsoleRedirect&) = delete;
  ConsoleRedirect& operator=(const ConsoleRedirect&) = delete;

 private:
  std::ostream* previous_;
};

std::string afterBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

// Answers every query with the const query of the fitted study, which reads
// the study only: the queries are shared out among up to one thread per
// processor, each answer stored in its own query. The first exception of
// any thread (storage for a grid, say) is passed on after all have ended.
void answerAll(const FittedStudy& study,
               float crit95,
               float crit90,
               const std::vector<std::vector<float>>& covariates,
               const std::vector<float>& levels,
               std::vector<QueryAnswer>& answers) {
  std::atomic<std::size_t> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;
  const auto work = [&]() {
    try {
      for (std::size_t q = next++; q < answers.size(); q = next++) {
        answers[q] = answerQuery(study, covariates[q].data(), levels[q], crit95, crit90);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
      next = answers.size();
    }
  };
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = std::min(processors, answers.size()) - (answers.empty() ? 0 : 1);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < helpers; ++t) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

std::vector<std::string> printedMessages(const std::string& printed) {
  std::vector<std::string> messages;
  std::istringstream lines(printed);
  std::string line;
  bool open = false;
  while (std::getline(lines, line)) {
    const std::string_view view = line;
    if (open && view.substr(0, kMessageContinued.size()) == kMessageContinued) {
      messages.back() += " " + afterBlanks(view.substr(kMessageStart.size() - 1));
    } else if (view.substr(0, kMessageStart.size()) == kMessageStart) {
      messages.push_back(afterBlanks(view.substr(kMessageStart.size())));
      open = true;
    } else {
      open = false;
    }
  }
  return messages;
}

namespace {

// The dialogue's engine takes single-precision data; a value beyond that
// range cannot be given to it.
std::vector<float> singlePrecisionData(const StudyTable& table) {
  std::vector<float> data(table.data.size());
  const int nrow = table.rowsUsed;
  for (std::size_t cell = 0; cell < data.size(); ++cell) {
    const double value = table.data[cell];
    if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max()))) {
      const auto column = static_cast<int>(cell / static_cast<std::size_t>(std::max(nrow, 1)));
      const std::string name =
          column == 0 ? table.timeName : table.covariateNames[static_cast<std::size_t>(column - 3)];
      throw InputProblem(table.file + ": " + quoted(name) + ": the value " + shortestText(value) +
                         " is beyond the single-precision range of the dialogue's engine");
    }
    data[cell] = static_cast<float>(value);
  }
  return data;
}

// The adjusted study of the table under the dialogue engine's fit: its
// coefficients and covariance widened to double, the covariates' means as
// the centre. The plots draw their curves from it.
AdjustedStudy adjustedStudyOf(const StudyTable& table, const Study& study) {
  const int nrow = table.rowsUsed;
  const int nef = table.nef();
  const auto rows = static_cast<std::size_t>(nrow);
  std::vector<int> event(rows);
  std::vector<int> stratum(rows);
  for (std::size_t row = 0; row < rows; ++row) {
    event[row] = table.data[rows + row] == 1.0;
    stratum[row] = static_cast<int>(table.data[2 * rows + row]);
  }
  CoxData data;
  data.N = nrow;
  data.NEF = nef;
  data.time = table.data.data();
  data.event = event.data();
  data.stratum = stratum.data();
  data.X = table.data.data() + 3 * rows;
  data.LDX = std::max(nrow, 1);
  CoxFit fit;
  fit.NEF = nef;
  fit.converged = true;
  fit.beta.assign(study.beta.begin(), study.beta.end());
  fit.cov.assign(study.cov.begin(), study.cov.end());
  fit.means = table.means;
  return makeAdjustedStudy(data, fit);
}

// The engine-neutral result of one of the dialogue engine's answers.
void takeDialogueAnswer(const QueryAnswer& answer, QueryResult& query) {
  query.outcome = answer.outcome;
  const bool times = answer.outcome != QueryOutcome::kRefusedGroup1 &&
                     answer.outcome != QueryOutcome::kRefusedGroup2;
  query.timeDefined1 = times;
  query.timeDefined2 = times;
  query.Q1 = answer.Q1;
  query.Q2 = answer.Q2;
  query.difference = static_cast<float>(answer.Q1 - answer.Q2);
  const DifferenceIntervals& limits = answer.intervals;
  const bool searched =
      answer.outcome == QueryOutcome::kAnswered || answer.outcome == QueryOutcome::kNoDifference;
  query.ci95 = {searched && limits.found95, limits.lower95, limits.upper95};
  query.ci90 = {searched && limits.found90, limits.lower90, limits.upper90};
  query.inside95 = query.ci95.found && query.ci95.lower <= query.difference &&
                   query.difference <= query.ci95.upper;
  query.inside90 = query.ci90.found && query.ci90.lower <= query.difference &&
                   query.difference <= query.ci90.upper;
  query.rangeLow = limits.grid.DLO;
  query.rangeHigh = limits.grid.DHI;
}

}  // namespace

AnalysisResult runAnalysis(StudyTable table,
                           const std::vector<Profile>& profiles,
                           const std::vector<double>& levels,
                           const RunOptions& /*options*/,
                           std::string& messages) {
  AnalysisResult result;
  result.engine = Engine::kDialogue;
  const int nef = table.nef();
  Study study;
  const std::vector<float> data = singlePrecisionData(table);
  buildStudy(table.groups[0].rows, table.groups[1].rows, nef, data.data(), study);
  FitOptions options;
  options.IPRINT = 0;
  std::ostringstream printed;
  float crit95 = 0.0f;
  float crit90 = 0.0f;
  try {
    const ConsoleRedirect redirect(printed);
    fitStudy(study, options);
    // The dialogue's critical values, computed the same way.
    crit95 = CHIIN(0.95f, 1.0f);
    crit90 = CHIIN(0.90f, 1.0f);
  } catch (const RunStopped&) {
    throw FitStopped{printed.str()};
  }
  messages = printed.str();
  result.warnings = printedMessages(messages);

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
  result.adjusted = adjustedStudyOf(table, study);
  result.form = CurveForm::kExponential;
  std::vector<std::vector<float>> covariates;
  std::vector<float> queryLevels;
  std::vector<float> singleLevels;
  for (const double p : levels) {
    const auto level = static_cast<float>(p);
    if (!(level > 0.0f && level < 1.0f)) {
      throw UsageProblem("--p: " + shortestText(p) +
                         " is not between 0 and 1 in single precision, as --as-dialogue needs");
    }
    singleLevels.push_back(level);
  }
  for (std::size_t position = 0; position < profiles.size(); ++position) {
    const Profile& profile = profiles[position];
    std::vector<float> z(profile.values.size());
    for (std::size_t k = 0; k < z.size(); ++k) z[k] = static_cast<float>(profile.values[k]);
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
  result.crit95 = crit95;
  result.crit90 = crit90;
  std::vector<QueryAnswer> answers(result.queries.size());
  answerAll(fitted, crit95, crit90, covariates, queryLevels, answers);
  for (std::size_t q = 0; q < answers.size(); ++q)
    takeDialogueAnswer(answers[q], result.queries[q]);
  result.table = std::move(table);
  return result;
}

}  // namespace pctdiff::batch
