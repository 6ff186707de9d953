// read_study: times the reading of a study file alone (the block reader,
// the study columns and the builder's data matrix), to set beside R's
// data.table::fread on the same file (bench/fread_peer.R).
//
//   read_study FILE [THREADS]
//
// Reads the simulated study of make_study (time, status, arm, x1..x3).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "batch/byte_source.h"
#include "batch/study_table.h"

int main(int argc, char** argv) {
  using namespace pctdiff::batch;
  if (argc < 2) {
    std::fprintf(stderr, "usage: read_study FILE [THREADS]\n");
    return 2;
  }
  const std::string path = argv[1];
  ColumnChoice choice;
  choice.time = "time";
  choice.status = "status";
  choice.group = "arm";
  choice.covariates = {"x1", "x2", "x3"};
  FileReading reading;
  if (argc > 2) reading.plan.threads = std::strtoul(argv[2], nullptr, 10);
  const auto started = std::chrono::steady_clock::now();
  const std::unique_ptr<ByteSource> source = openSource(path, "");
  const pctdiff::StudyTable table = readStudyTable(*source, path, choice, reading);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  std::printf("read %d rows on %zu threads in %.3f s\n",
              table.rowsRead,
              reading.plan.threads,
              took.count());
  return 0;
}
