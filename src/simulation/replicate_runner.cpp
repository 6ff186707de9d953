#include "simulation/replicate_runner.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "analysis/data_file.h"
#include "analysis/fitted_study.h"
#include "diagnostics/console.h"
#include "diagnostics/error_stack.h"
#include "numeric/column_major.h"
#include "numeric/distributions.h"
#include "phfit/covariate_fit.h"

namespace pctdiff {

namespace {

// Serialises every use of the process-wide fit and error state.
std::mutex fitMutex;

// The marker with which the error stack prints a warning.
constexpr const char* kWarningMarker = " *** WARNING";

// The critical values of the program, from the same routine; it registers
// on the error stack, so they are obtained under the fit lock.
struct CriticalValues {
  float crit95 = 0.0f;
  float crit90 = 0.0f;
};

CriticalValues criticalValues() {
  const std::lock_guard<std::mutex> lock(fitMutex);
  return {CHIIN(0.95f, 1.0f), CHIIN(0.90f, 1.0f)};
}

// True when both groups of the data matrix (status in column 2, group 1's
// rows first) have at least one event.
bool bothGroupsHaveEvents(int nobs1, int nobs2, const std::vector<float>& data) {
  ColMajor<const float> matrix(data.data(), nobs1 + nobs2);
  bool first = false;
  bool second = false;
  for (int i = 1; i <= nobs1 + nobs2; ++i) {
    if (matrix(i, 2) != 1.0f) continue;
    (i <= nobs1 ? first : second) = true;
  }
  return first && second;
}

// Sends the console output to SINK while it lives, and back to the stream
// it went to before however the scope is left.
class ConsoleRedirect {
 public:
  explicit ConsoleRedirect(std::ostream& sink) : previous_(consoleOut()) { setConsoleOut(&sink); }
  ~ConsoleRedirect() { setConsoleOut(&previous_); }
  ConsoleRedirect(const ConsoleRedirect&) = delete;
  ConsoleRedirect& operator=(const ConsoleRedirect&) = delete;

 private:
  std::ostream& previous_;
};

// Fits the study under the fit lock with the console going to a string of
// its own. Returns false when the error stack stopped the fit.
bool fitQuietly(Study& study, bool& warned) {
  const std::lock_guard<std::mutex> lock(fitMutex);
  std::ostringstream sink;
  bool fitted = true;
  {
    const ConsoleRedirect redirect(sink);
    try {
      FitOptions options;
      options.printLevel = 0;
      fitStudy(study, options);
    } catch (const RunStopped&) {
      resetErrorState();
      fitted = false;
    }
  }
  warned = sink.str().find(kWarningMarker) != std::string::npos;
  return fitted;
}

ReplicateResult runReplicate(const Scenario& scenario,
                             std::int64_t replicate,
                             const CriticalValues& critical) {
  ReplicateResult result;
  std::vector<float> data;
  result.censored = simulateStudyData(scenario, replicate, data);
  if (!bothGroupsHaveEvents(scenario.nobs1, scenario.nobs2, data)) return result;
  Study study;
  const int nef = static_cast<int>(scenario.covariates.size());
  buildStudy(scenario.nobs1, scenario.nobs2, nef, data.data(), study);
  if (!fitQuietly(study, result.fitWarned)) return result;
  result.fitted = true;
  const FittedStudy fitted = makeFittedStudy(study);
  result.answers.reserve(scenario.queries.size());
  for (const SimulatedQuery& query : scenario.queries) {
    result.answers.push_back(
        answerQuery(fitted, query.z.data(), query.p, critical.crit95, critical.crit90));
  }
  return result;
}

}  // namespace

std::vector<ReplicateResult> runReplicates(const Scenario& scenario,
                                           std::int64_t replicates,
                                           int threads,
                                           const ReplicateProgress& progress) {
  std::vector<ReplicateResult> results(static_cast<std::size_t>(replicates));
  const CriticalValues critical = criticalValues();
  std::atomic<std::int64_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex reportMutex;  // guards `finished`, `failure` and the progress calls
  std::int64_t finished = 0;

  auto work = [&] {
    while (!failed.load()) {
      const std::int64_t replicate = next.fetch_add(1);
      if (replicate >= replicates) return;
      try {
        results[static_cast<std::size_t>(replicate)] = runReplicate(scenario, replicate, critical);
        const std::lock_guard<std::mutex> lock(reportMutex);
        ++finished;
        if (progress) progress(finished);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(reportMutex);
        if (!failure) failure = std::current_exception();
        failed.store(true);
      }
    }
  };

  std::vector<std::thread> workers;
  const int count = threads < 1 ? 1 : threads;
  workers.reserve(static_cast<std::size_t>(count));
  for (int t = 0; t < count; ++t) workers.emplace_back(work);
  for (std::thread& worker : workers) worker.join();
  if (failure) std::rethrow_exception(failure);
  return results;
}

}  // namespace pctdiff
