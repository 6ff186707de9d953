// The coverage study: simulates two-group studies from known stratified
// Weibull models, analyses each with the program's fit and query, and
// prints per scenario and query how often the 95 % and 90 % intervals
// contain the true difference of the percentiles.
//
//   coverage [--replicates N] [--threads N] [--scenario NAME|all] [--format text|csv]
//
// Progress goes to stderr, the table to stdout.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "simulation/coverage_summary.h"
#include "simulation/coverage_table.h"
#include "simulation/replicate_runner.h"
#include "simulation/scenario.h"

namespace {

constexpr std::int64_t kDefaultReplicates = 2000;
// Every replicate's answers are kept until its scenario is summarised.
constexpr std::int64_t kMaxReplicates = 1000000;
constexpr int kMaxThreads = 1024;
// Progress lines per scenario.
constexpr std::int64_t kProgressLines = 10;

std::string scenarioNames() {
  std::string names;
  for (const pctdiff::Scenario& scenario : pctdiff::coverageScenarios()) {
    names += (names.empty() ? "" : ", ") + scenario.name;
  }
  return names;
}

// Parses the options, runs the chosen scenarios and prints the table;
// returns the exit status.
int run(int argc, char** argv) {
  CLI::App app{"Coverage of pctdiff's intervals for the difference of percentiles, by simulation."};
  std::int64_t replicates = kDefaultReplicates;
  int threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
  std::string scenarioName = "all";
  std::string format = "text";
  app.add_option("--replicates", replicates, "replicates per scenario")
      ->check(CLI::Range(std::int64_t{1}, kMaxReplicates))
      ->capture_default_str();
  app.add_option("--threads", threads, "worker threads (default: all cores)")
      ->check(CLI::Range(1, kMaxThreads))
      ->capture_default_str();
  app.add_option("--scenario", scenarioName, "one scenario, or all: " + scenarioNames())
      ->capture_default_str();
  app.add_option("--format", format, "table format")
      ->check(CLI::IsMember({"text", "csv"}))
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  std::vector<const pctdiff::Scenario*> chosen;
  if (scenarioName == "all") {
    for (const pctdiff::Scenario& scenario : pctdiff::coverageScenarios()) {
      chosen.push_back(&scenario);
    }
  } else if (const pctdiff::Scenario* scenario = pctdiff::findScenario(scenarioName)) {
    chosen.push_back(scenario);
  } else {
    std::cerr << "coverage: --scenario: unknown scenario \"" << scenarioName
              << "\" (known: " << scenarioNames() << ", all)\n"
              << "Run with --help for more information.\n";
    return 2;
  }

  const auto start = std::chrono::steady_clock::now();
  std::vector<pctdiff::QuerySummary> summaries;
  for (const pctdiff::Scenario* scenario : chosen) {
    std::cerr << "coverage: " << scenario->name << ": " << scenario->description << "\n";
    const std::int64_t every = std::max<std::int64_t>(1, replicates / kProgressLines);
    auto progress = [&](std::int64_t finished) {
      if (finished % every == 0 || finished == replicates) {
        std::cerr << "coverage: " << scenario->name << ": " << finished << "/" << replicates
                  << " replicates\n";
      }
    };
    const std::vector<pctdiff::ReplicateResult> results =
        pctdiff::runReplicates(*scenario, replicates, threads, progress);
    const std::vector<pctdiff::QuerySummary> made =
        pctdiff::summarizeReplicates(*scenario, results);
    summaries.insert(summaries.end(), made.begin(), made.end());
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const auto total = static_cast<double>(replicates) * static_cast<double>(chosen.size());
  std::cerr << "coverage: " << total << " replicates in " << elapsed.count() << " s on " << threads
            << " threads (" << total / elapsed.count() << " replicates/s)\n";

  if (format == "csv") {
    pctdiff::writeCoverageCsv(std::cout, summaries);
  } else {
    pctdiff::writeCoverageText(std::cout, summaries);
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
