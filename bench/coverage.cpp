// The coverage study: simulates two-group studies from known stratified
// Weibull models, analyses each with the program's fits and queries, and
// prints per scenario, query and method how often the 95 % and 90 %
// intervals contain the true difference of the percentiles (of the
// survival at a time, of the restricted means, in the marginal scenarios).
//
//   coverage [--replicates N] [--threads N]
//            [--scenario NAME|all|conditional|marginal|families|weighted]
//            [--engine double|dialogue[,...]] [--interval default|calibrated[,...]]
//            [--bootstrap B] [--format text|csv|markdown] [--csv FILE]
//
// Every engine is asked for every interval, except that calibrated
// intervals exist on the double engine only. The marginal scenarios are
// answered by the double engine alone, their survival and restricted-mean
// queries by its default interval (Wald intervals) alone. With calibrated
// intervals a second table follows the first (text and Markdown): the joint
// coverage of the simultaneous band over each profile's levels. Progress
// goes to stderr, the tables to stdout.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/calibrated_intervals.h"
#include "engine/parallel_tasks.h"
#include "simulation/coverage_summary.h"
#include "simulation/coverage_table.h"
#include "simulation/joint_coverage.h"
#include "simulation/replicate_runner.h"
#include "simulation/scenario.h"

namespace {

constexpr std::int64_t kDefaultReplicates = 2000;
// Every replicate's answers are kept until its scenario is summarised.
constexpr std::int64_t kMaxReplicates = 1000000;
constexpr int kMaxThreads = 1024;
// The largest bootstrap of a calibrated interval here; the default is
// that of `pctdiff analyse`.
constexpr int kMaxBootstrap = 100000;
// Progress lines per scenario.
constexpr std::int64_t kProgressLines = 10;

std::string scenarioNames() {
  std::string names;
  for (const pctdiff::Scenario& scenario : pctdiff::coverageScenarios()) {
    names += (names.empty() ? "" : ", ") + scenario.name;
  }
  return names;
}

// The methods of the run: each engine with each interval, calibrated
// intervals on the double engine only.
std::vector<pctdiff::AnalysisMethod> chosenMethods(const std::vector<std::string>& engines,
                                                   const std::vector<std::string>& intervals,
                                                   int bootstrap) {
  std::vector<pctdiff::AnalysisMethod> methods;
  for (const std::string& engine : engines) {
    for (const std::string& interval : intervals) {
      pctdiff::AnalysisMethod method;
      method.engine = engine == "dialogue" ? pctdiff::SimulationEngine::kDialogue
                                           : pctdiff::SimulationEngine::kDouble;
      method.interval = interval == "calibrated" ? pctdiff::SimulationInterval::kCalibrated
                                                 : pctdiff::SimulationInterval::kDefault;
      method.bootstrap = bootstrap;
      if (method.engine == pctdiff::SimulationEngine::kDialogue &&
          method.interval == pctdiff::SimulationInterval::kCalibrated) {
        continue;
      }
      methods.push_back(method);
    }
  }
  return methods;
}

// Parses the options, runs the chosen scenarios and prints the table;
// returns the exit status.
int run(int argc, char** argv) {
  CLI::App app{"Coverage of pctdiff's intervals for the difference of percentiles, by simulation."};
  std::int64_t replicates = kDefaultReplicates;
  int threads = pctdiff::processorThreads();
  std::string scenarioName = "all";
  std::vector<std::string> engines = {"double"};
  std::vector<std::string> intervals = {"default"};
  int bootstrap = pctdiff::kDefaultBootstrapReplicates;
  std::string format = "text";
  std::string csvPath;
  app.add_option("--replicates", replicates, "replicates per scenario")
      ->check(CLI::Range(std::int64_t{1}, kMaxReplicates))
      ->capture_default_str();
  app.add_option("--threads", threads, "worker threads (default: all cores)")
      ->check(CLI::Range(1, kMaxThreads))
      ->capture_default_str();
  app.add_option("--scenario",
                 scenarioName,
                 "one scenario, or all, conditional (the first table's), marginal (the second's), "
                 "families (the third's), weighted (the fourth's): " +
                     scenarioNames())
      ->capture_default_str();
  app.add_option("--engine", engines, "engines, comma-separated: double (analyse's), dialogue")
      ->delimiter(',')
      ->check(CLI::IsMember({"double", "dialogue"}))
      ->capture_default_str();
  app.add_option("--interval",
                 intervals,
                 "intervals, comma-separated: default (chi-squared points), calibrated (bootstrap; "
                 "double engine only)")
      ->delimiter(',')
      ->check(CLI::IsMember({"default", "calibrated"}))
      ->capture_default_str();
  app.add_option("--bootstrap", bootstrap, "bootstrap replicates B of a calibrated interval")
      ->check(CLI::Range(1, kMaxBootstrap))
      ->capture_default_str();
  app.add_option("--format", format, "table format")
      ->check(CLI::IsMember({"text", "csv", "markdown"}))
      ->capture_default_str();
  app.add_option("--csv", csvPath, "also write the table as CSV to this file");
  CLI11_PARSE(app, argc, argv);

  const std::vector<pctdiff::AnalysisMethod> methods = chosenMethods(engines, intervals, bootstrap);
  if (methods.empty()) {
    std::cerr << "coverage: --interval calibrated: calibrated intervals need --engine double\n"
              << "Run with --help for more information.\n";
    return 2;
  }
  std::vector<const pctdiff::Scenario*> chosen;
  if (scenarioName == "all" || scenarioName == "conditional" || scenarioName == "marginal" ||
      scenarioName == "families" || scenarioName == "weighted") {
    for (const pctdiff::Scenario& scenario : pctdiff::coverageScenarios()) {
      const char* table = scenario.weighted                                   ? "weighted"
                          : scenario.modelFamily                              ? "families"
                          : scenario.estimand == pctdiff::Estimand::kMarginal ? "marginal"
                                                                              : "conditional";
      if (scenarioName == "all" || scenarioName == table) chosen.push_back(&scenario);
    }
  } else if (const pctdiff::Scenario* scenario = pctdiff::findScenario(scenarioName)) {
    chosen.push_back(scenario);
  } else {
    std::cerr << "coverage: --scenario: unknown scenario \"" << scenarioName
              << "\" (known: " << scenarioNames()
              << ", all, conditional, marginal, families, weighted)\n"
              << "Run with --help for more information.\n";
    return 2;
  }

  // Opened before the run, so that a path that cannot be written is
  // refused before any work.
  std::ofstream csv;
  if (!csvPath.empty()) {
    csv.open(csvPath);
    if (!csv) {
      std::cerr << "coverage: --csv: " << csvPath << ": cannot be written\n";
      return 1;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<pctdiff::QuerySummary> summaries;
  std::vector<pctdiff::JointSummary> joint;
  for (const pctdiff::Scenario* scenario : chosen) {
    std::cerr << "coverage: " << scenario->name << ": " << scenario->description << "\n";
    const std::int64_t every = std::max<std::int64_t>(1, replicates / kProgressLines);
    std::int64_t reported = 0;
    auto progress = [&](std::int64_t finished) {
      if (finished / every > reported / every || finished == replicates) {
        std::cerr << "coverage: " << scenario->name << ": " << finished << "/" << replicates
                  << " replicates\n";
        reported = finished;
      }
    };
    const std::vector<pctdiff::ReplicateResult> results =
        pctdiff::runReplicates(*scenario, replicates, methods, threads, progress);
    const std::vector<pctdiff::QuerySummary> made =
        pctdiff::summarizeReplicates(*scenario, methods, results);
    summaries.insert(summaries.end(), made.begin(), made.end());
    const std::vector<pctdiff::JointSummary> bands =
        pctdiff::summarizeJointCoverage(*scenario, methods, results);
    joint.insert(joint.end(), bands.begin(), bands.end());
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const auto total = static_cast<double>(replicates) * static_cast<double>(chosen.size());
  std::cerr << "coverage: " << total << " replicates in " << elapsed.count() << " s on " << threads
            << " threads (" << total / elapsed.count() << " replicates/s)\n";

  if (csv.is_open()) {
    pctdiff::writeCoverageCsv(csv, summaries);
    if (!csv.flush()) {
      std::cerr << "coverage: --csv: " << csvPath << ": cannot be written\n";
      return 1;
    }
  }
  if (format == "csv") {
    pctdiff::writeCoverageCsv(std::cout, summaries);
  } else if (format == "markdown") {
    pctdiff::writeCoverageMarkdown(std::cout, summaries);
  } else {
    pctdiff::writeCoverageText(std::cout, summaries);
  }
  // The calibrated methods' simultaneous bands over each profile's levels,
  // after the table (not in the CSV, whose columns stay as they are).
  if (!joint.empty() && format != "csv") {
    std::cout << "\nSimultaneous bands over each profile's levels (calibrated): the share of the "
                 "replicates whose band covers the truth at every level at once\n";
    if (format == "markdown") {
      pctdiff::writeJointCoverageMarkdown(std::cout, joint);
    } else {
      pctdiff::writeJointCoverageText(std::cout, joint);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "coverage: " << error.what() << "\n";
    return 1;
  }
}
