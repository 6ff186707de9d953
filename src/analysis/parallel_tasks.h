#pragma once

#include <cstddef>
#include <functional>

namespace pctdiff {

// The number of threads runTasks uses for `threads` = 0: one per processor.
int processorCount();

// Runs task(i) for i = 0 .. count - 1 on up to `threads` threads (0: one
// per processor), the calling thread among them, each index exactly once
// and in no fixed order. The tasks must be independent of one another;
// whatever each writes goes to storage of its own. The first exception a
// task throws is rethrown here once every thread has stopped; the tasks not
// yet started by then are not started.
void runTasks(std::size_t count, int threads, const std::function<void(std::size_t)>& task);

}  // namespace pctdiff
