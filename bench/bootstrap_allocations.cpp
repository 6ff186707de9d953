// bootstrap_allocations: counts the heap allocations of the calibrated
// bootstrap with the counting operator new of
// tests/support/counting_allocator.h, to show what one replicate allocates:
// the run with B and with 2B replicates, the difference divided by B (0
// since each thread's work space is reused). Also times the bootstrap.
//
//   bootstrap_allocations FILE [B] [THREADS]
//
// FILE is a study of make_study (time, status, arm, x1..x3); one query, the
// covariate means at p = 0.5.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "batch/byte_source.h"
#include "batch/profiles.h"
#include "batch/study_table.h"
#include "engine/analysis.h"
#include "support/counting_allocator.h"

int main(int argc, char** argv) {
  using namespace pctdiff;
  if (argc < 2) {
    std::fprintf(stderr, "usage: bootstrap_allocations FILE [B] [THREADS]\n");
    return 2;
  }
  const std::string path = argv[1];
  const int replicates = argc > 2 ? std::atoi(argv[2]) : 200;
  const int threads = argc > 3 ? std::atoi(argv[3]) : 1;
  batch::ColumnChoice choice;
  choice.time = "time";
  choice.status = "status";
  choice.group = "arm";
  choice.covariates = {"x1", "x2", "x3"};
  const std::unique_ptr<batch::ByteSource> source = batch::openSource(path, "");
  const StudyTable table = batch::readStudyTable(*source, path, choice, batch::FileReading{});
  AnalysisRequest request;
  request.profiles = batch::parseProfiles({batch::kMeanProfile}, table, std::nullopt);
  request.levels = {0.5};
  request.interval = IntervalMethod::kCalibrated;
  request.bootstrap.threads = threads;
  request.threads = 1;
  const auto run = [&](int b) {
    request.bootstrap.replicates = b;
    const long long before = testing::allocationCount.load();
    const long long bytesBefore = testing::allocatedBytes.load();
    const auto started = std::chrono::steady_clock::now();
    const AnalysisResult result = runAnalysis(table, request);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::printf("%d rows, B = %d on %d threads: %.3f s, %lld allocations, %.1f MB\n",
                table.rowsUsed,
                b,
                threads,
                took.count(),
                testing::allocationCount.load() - before,
                static_cast<double>(testing::allocatedBytes.load() - bytesBefore) / 1e6);
    return std::make_pair(testing::allocationCount.load() - before,
                          testing::allocatedBytes.load() - bytesBefore);
  };
  const auto once = run(replicates);
  const auto twice = run(2 * replicates);
  std::printf("per replicate: %.1f allocations, %.3f MB\n",
              static_cast<double>(twice.first - once.first) / replicates,
              static_cast<double>(twice.second - once.second) / replicates / 1e6);
  return 0;
}
