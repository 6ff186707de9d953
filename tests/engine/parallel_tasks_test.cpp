/*
 * Runs runParallelTasks with counting callbacks and checks which thread and worker number each
 * task gets, how progress is told, and what reaches the caller when a task, the progress callback
 * or a thread start throws. The callbacks share atomics with the test body, which reads them after
 * the call has returned or thrown, so the checks rely on the run having ended its threads by then.
 * A replaceable thread start lets the later tests make starting fail at a chosen point.
 */
#include "engine/parallel_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace pctdiff {
namespace {

// Waits until FLAG is set, then a while longer.
void waitFor(const std::atomic<bool>& flag) {
  while (!flag) std::this_thread::yield();
  // The flag is raised just before the throw, so the pool learns of the failure a little later.
  // Without this pause a waiting task could end first and its worker take another task, breaking
  // the bounds on started tasks.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(RunParallelTasks, EveryTaskOnceOnAWorkerOfItsOwnWithProgressOnTheCallingThread) {
  struct Case {
    std::int64_t tasks;
    int threads;
    // The smaller of tasks and threads: 5 tasks on 8 threads can occupy 5 workers.
    int workers;  // the workers that can take part
  };
  const Case cases[] = {{0, 4, 0}, {1, 8, 1}, {5, 1, 1}, {5, 8, 5}, {200, 3, 3}, {200, 8, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tasks << " tasks on " << c.threads << " threads");
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(c.tasks));
    // Sized for the largest thread count in the cases; the callback checks the worker number
    // before using it as an index.
    std::vector<std::atomic<int>> busy(8);
    std::atomic<bool> overlap{false};
    std::atomic<bool> badWorker{false};
    const auto caller = std::this_thread::get_id();
    // Neither this nor the flag below is atomic, because progress is expected on the calling
    // thread alone.
    std::vector<std::int64_t> told;
    bool progressElsewhere = false;
    runParallelTasks(
        c.tasks,
        c.threads,
        [&](std::int64_t task, int worker) {
          if (worker < 0 || worker >= c.workers) {
            badWorker = true;
            return;
          }
          // The old value is nonzero when another task holds the same worker number at that
          // moment; the yield below gives such an overlap time to show.
          if (busy[static_cast<std::size_t>(worker)]++ != 0) overlap = true;
          ++runs[static_cast<std::size_t>(task)];
          std::this_thread::yield();
          --busy[static_cast<std::size_t>(worker)];
        },
        [&](std::int64_t finished, std::int64_t tasks) {
          if (std::this_thread::get_id() != caller) progressElsewhere = true;
          EXPECT_EQ(tasks, c.tasks);
          told.push_back(finished);
        });
    EXPECT_FALSE(badWorker);
    EXPECT_FALSE(overlap);
    for (std::size_t t = 0; t < runs.size(); ++t) EXPECT_EQ(runs[t], 1) << "task " << t;
    EXPECT_FALSE(progressElsewhere);
    if (c.tasks == 0) {
      EXPECT_TRUE(told.empty());
      continue;
    }
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), c.tasks);
    // Counts must rise but may skip, since several tasks can finish between two reports.
    for (std::size_t i = 1; i < told.size(); ++i) EXPECT_LT(told[i - 1], told[i]);
    if (c.threads == 1) {
      EXPECT_EQ(told.size(), static_cast<std::size_t>(c.tasks));
    }
  }
}

// Tasks from 20 on wait until the failure has happened, and a little
// longer, for the pool to see it; a run which went on after a failure
// would start them all.
TEST(RunParallelTasks, TheFirstFailureReachesTheCallerAfterEveryThreadHasEnded) {
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    std::atomic<int> running{0};
    std::atomic<int> started{0};
    std::atomic<bool> failed{false};
    // Task 7 has to get a worker before tasks from 20 on occupy them all, so this relies on tasks
    // being handed out in roughly ascending order.
    EXPECT_THROW(runParallelTasks(1000,
                                  threads,
                                  [&](std::int64_t task, int) {
                                    ++started;
                                    ++running;
                                    if (task >= 20) waitFor(failed);
                                    // Counted down before the throw, so that the failing task does
                                    // not remain in the count.
                                    --running;
                                    if (task == 7) {
                                      failed = true;
                                      throw std::runtime_error("task 7 failed");
                                    }
                                  }),
                 std::runtime_error);
    EXPECT_EQ(running, 0);
    // Tasks 0 to 19 run freely and each worker may hold one waiting task more: 24 at most with 4
    // threads.
    EXPECT_LE(started, 20 + threads);
  }
}

TEST(RunParallelTasks, AFailureOfTheProgressStopsTheRun) {
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    std::atomic<int> started{0};
    std::atomic<bool> told{false};
    EXPECT_THROW(runParallelTasks(
                     1000,
                     threads,
                     [&](std::int64_t task, int) {
                       ++started;
                       if (task >= 10) waitFor(told);
                     },
                     [&](std::int64_t, std::int64_t) {
                       // Set before the throw, or tasks from 10 on would spin for ever and their
                       // threads could not be ended.
                       told = true;
                       throw std::logic_error("progress failed");
                     }),
                 std::logic_error);
    EXPECT_LE(started, 10 + threads);
  }
}

TEST(ProcessorThreads, AtLeastOne) {
  EXPECT_GE(processorThreads(), 1);
}

}  // namespace
}  // namespace pctdiff

namespace pctdiff {
namespace {

// A thread start that fails, as std::thread does under a limit on threads,
// from the start numbered `failFrom` (0-based) on.
ThreadStart failingFrom(int failFrom, std::atomic<int>& attempts) {
  return [failFrom, &attempts](std::function<void()> body) {
    // Failed attempts count too. With failFrom 1, attempt 0 returns a thread and attempt 1 throws.
    if (attempts++ >= failFrom) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    return std::thread(std::move(body));
  };
}

TEST(RunParallelTasks, ThreadsThatCannotStartLeaveTheTasksToThoseThatDid) {
  // The message text differs between platforms, so it is taken from the same error code that the
  // failing start throws.
  const std::string reason =
      std::make_error_code(std::errc::resource_unavailable_try_again).message();
  struct Case {
    int threads;
    int failFrom;  // the first start that fails
    int ranOn;     // the threads told to have run the tasks
  };
  // With {4, 0, 1} no thread starts and the caller counts as the one that ran; in {8, 8, 0} every
  // start succeeds, and 0 marks that no shortfall is told.
  const Case cases[] = {{4, 0, 1}, {4, 1, 1}, {4, 3, 3}, {8, 8, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.threads << " threads, failing from " << c.failFrom);
    constexpr std::int64_t kTasks = 300;
    std::vector<std::atomic<int>> runs(kTasks);
    std::atomic<bool> badWorker{false};
    std::atomic<bool> elsewhere{false};
    const auto caller = std::this_thread::get_id();
    std::vector<std::int64_t> told;
    int shortfalls = 0;
    std::atomic<int> attempts{0};
    runParallelTasks(
        kTasks,
        c.threads,
        [&](std::int64_t task, int worker) {
          // The workers are numbered among those that started; with none,
          // the calling thread runs every task as worker 0.
          if (worker < 0 || worker >= std::max(c.failFrom, 1)) badWorker = true;
          if (std::this_thread::get_id() != caller) elsewhere = true;
          ++runs[static_cast<std::size_t>(task)];
        },
        [&](std::int64_t finished, std::int64_t) { told.push_back(finished); },
        [&](int started, int wanted, const std::string& why) {
          ++shortfalls;
          EXPECT_EQ(started, c.ranOn);
          EXPECT_EQ(wanted, c.threads);
          EXPECT_EQ(why, reason);
        },
        failingFrom(c.failFrom, attempts));
    EXPECT_FALSE(badWorker);
    for (std::size_t t = 0; t < runs.size(); ++t) EXPECT_EQ(runs[t], 1) << "task " << t;
    // A shortfall is told once for the run, not once for each thread that is lacking.
    EXPECT_EQ(shortfalls, c.ranOn == 0 ? 0 : 1);
    EXPECT_EQ(elsewhere, c.failFrom > 0);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), kTasks);
    for (std::size_t i = 1; i < told.size(); ++i) EXPECT_LT(told[i - 1], told[i]);
  }
}

TEST(RunParallelTasks, AFailureOtherThanTheSystemsLimitStillReachesTheCaller) {
  std::atomic<int> runs{0};
  EXPECT_THROW(runParallelTasks(
                   100,
                   4,
                   [&](std::int64_t, int) { ++runs; },
                   {},
                   {},
                   [](std::function<void()>) -> std::thread { throw std::bad_alloc(); }),
               std::bad_alloc);
  // The calling thread does not step in here, as it does when the system refuses a thread.
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace pctdiff
