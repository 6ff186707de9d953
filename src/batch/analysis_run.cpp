#include "batch/analysis_run.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "analysis/data_file.h"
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
               std::vector<QueryResult>& queries) {
  std::atomic<std::size_t> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;
  const auto work = [&]() {
    try {
      for (std::size_t q = next++; q < queries.size(); q = next++) {
        QueryResult& query = queries[q];
        query.answer = answerQuery(study, query.covariates.data(), query.p, crit95, crit90);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
      next = queries.size();
    }
  };
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = std::min(processors, queries.size()) - (queries.empty() ? 0 : 1);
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

AnalysisResult runAnalysis(StudyTable table,
                           const std::vector<Profile>& profiles,
                           const std::vector<float>& levels,
                           std::string& messages) {
  AnalysisResult result;
  const int nef = table.nef();
  Study study;
  buildStudy(table.groups[0].rows, table.groups[1].rows, nef, table.data.data(), study);
  FitOptions options;
  options.printLevel = 0;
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
    row.hazardRatio = static_cast<float>(std::exp(static_cast<double>(row.estimate)));
    result.coefficients.push_back(row);
  }

  result.fitted = makeFittedStudy(study);
  for (const Profile& profile : profiles) {
    for (const float p : levels) {
      QueryResult query;
      query.profile = profile.name;
      query.covariates = profile.values;
      query.p = p;
      query.survivalLevel = static_cast<float>(1.0 - static_cast<double>(p));
      result.queries.push_back(std::move(query));
    }
  }
  result.crit95 = crit95;
  result.crit90 = crit90;
  answerAll(result.fitted, crit95, crit90, result.queries);
  result.table = std::move(table);
  return result;
}

}  // namespace pctdiff::batch
