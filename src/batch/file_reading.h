#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace pctdiff::batch {

// A column of a file as an option names it (`name`: a header name, or
// without a header a 1-based column number), once located: its field's
// 0-based `index` in each record, and how messages name it (`shown`:
// column "age", or column 5). With `texts` every cell is kept as its text
// (a status, a group, a factor); otherwise a cell that reads as a finite
// number is kept as the number alone.
struct FileColumn {
  std::string option;
  std::string name;
  std::size_t index = 0;
  std::string shown;
  bool texts = false;
};

// The most threads a file is read on.
inline constexpr std::size_t kReaderThreads = 8;

// How the records of a large file are read: blocks of about `blockSize`
// bytes per thread, each block split into up to `threads` pieces read at
// once. The columns read are the same for every plan.
struct ReadingPlan {
  std::size_t threads = 1;
  std::size_t blockSize = std::size_t{1} << 22;
};

// The plan for this machine: a thread per core, at most kReaderThreads.
inline ReadingPlan defaultReadingPlan() {
  ReadingPlan plan;
  plan.threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kReaderThreads);
  return plan;
}

// Called with the bytes read so far, after each block.
using ReadingProgress = std::function<void(std::size_t bytes)>;

// How a file is read: the plan of its blocks and threads, and who hears
// how far the reading has come.
struct FileReading {
  ReadingPlan plan = defaultReadingPlan();
  ReadingProgress progress;
};

}  // namespace pctdiff::batch
