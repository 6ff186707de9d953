/*
 * Spreads tasks over threads that draw indices from one atomic counter, so a thread with short
 * tasks simply draws more of them.
 */
#include "analysis/parallel_tasks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace pctdiff {

int processorCount() {
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void runTasks(std::size_t count, int threads, const std::function<void(std::size_t)>& task) {
  std::atomic<std::size_t> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;
  const auto work = [&]() {
    try {
      for (std::size_t i = next++; i < count; i = next++) task(i);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
      // Pushes the counter to the end, so the other threads stop at their next draw.
      next = count;
    }
  };
  const auto wanted = static_cast<std::size_t>(threads > 0 ? threads : processorCount());
  // The caller works too: 4 threads for 3 tasks need 2 helpers, and no tasks need none.
  const std::size_t helpers = std::min(wanted, count) - (count == 0 ? 0 : 1);
  std::vector<std::thread> pool;
  pool.reserve(helpers);
  for (std::size_t t = 0; t < helpers; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace pctdiff
