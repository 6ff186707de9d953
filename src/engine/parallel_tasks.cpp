#include "engine/parallel_tasks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace pctdiff {

namespace {

// The state the workers and the calling thread share.
class TaskPool {
 public:
  TaskPool(std::int64_t tasks, const ParallelTask& task) : tasks_(tasks), task_(task) {}

  // Takes tasks until none is left or a failure stops the run.
  void work(int worker) {
    while (!stopped_.load(std::memory_order_relaxed)) {
      const std::int64_t number = next_.fetch_add(1);
      if (number >= tasks_) break;
      try {
        task_(number, worker);
      } catch (...) {
        fail(std::current_exception());
        break;
      }
      {
        const std::lock_guard<std::mutex> guard(lock_);
        ++finished_;
      }
      changed_.notify_one();
    }
    {
      const std::lock_guard<std::mutex> guard(lock_);
      --running_;
    }
    changed_.notify_one();
  }

  // Keeps the first failure and starts no further task.
  void fail(std::exception_ptr failure) {
    const std::lock_guard<std::mutex> guard(lock_);
    if (!failure_) failure_ = std::move(failure);
    stopped_.store(true);
  }

  // On the calling thread: tells PROGRESS of finished tasks until every
  // worker has ended. Returns the last count told.
  std::int64_t report(const TaskProgress& progress) {
    std::int64_t told = 0;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
      changed_.wait(guard, [&] { return running_ == 0 || (finished_ > told && !failure_); });
      if (running_ == 0) break;
      told = finished_;
      guard.unlock();
      try {
        progress(told, tasks_);
      } catch (...) {
        fail(std::current_exception());
      }
      guard.lock();
    }
    return told;
  }

  // Before any worker starts.
  void started(int workers) { running_ = workers; }
  // When `workers` of those could not be started after all.
  void unstarted(int workers) {
    {
      const std::lock_guard<std::mutex> guard(lock_);
      running_ -= workers;
    }
    changed_.notify_one();
  }
  // After every worker has ended.
  std::exception_ptr failure() const { return failure_; }

 private:
  const std::int64_t tasks_;
  const ParallelTask& task_;
  std::atomic<std::int64_t> next_{0};
  std::atomic<bool> stopped_{false};
  std::mutex lock_;  // guards finished_, running_ and failure_
  std::condition_variable changed_;
  std::int64_t finished_ = 0;
  int running_ = 0;
  std::exception_ptr failure_;
};

}  // namespace

int processorThreads() {
  return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

namespace {

// Runs every task on the calling thread as worker 0, PROGRESS after each.
void runOnCallingThread(std::int64_t tasks,
                        const ParallelTask& task,
                        const TaskProgress& progress) {
  for (std::int64_t number = 0; number < tasks; ++number) {
    task(number, 0);
    if (progress) progress(number + 1, tasks);
  }
}

}  // namespace

void runParallelTasks(std::int64_t tasks,
                      int threads,
                      const ParallelTask& task,
                      const TaskProgress& progress,
                      const ThreadShortfall& shortfall,
                      const ThreadStart& start) {
  if (tasks <= 0) return;
  const std::int64_t wanted = threads < 1 ? processorThreads() : threads;
  const int count = static_cast<int>(std::min(wanted, tasks));
  if (count == 1) {
    runOnCallingThread(tasks, task, progress);
    return;
  }

  TaskPool pool(tasks, task);
  pool.started(count);
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(count));
  std::string reason;
  try {
    for (int worker = 0; worker < count; ++worker) {
      std::function<void()> body = [&pool, worker] { pool.work(worker); };
      try {
        workers.push_back(start ? start(std::move(body)) : std::thread(std::move(body)));
      } catch (const std::system_error& failure) {
        reason = failure.code().message();
        break;
      }
    }
  } catch (...) {
    // Any other failure to start a thread: the ones that were end early.
    pool.unstarted(count - static_cast<int>(workers.size()));
    pool.fail(std::current_exception());
    for (std::thread& worker : workers) worker.join();
    std::rethrow_exception(pool.failure());
  }
  const int started = static_cast<int>(workers.size());
  if (started < count) {
    pool.unstarted(count - started);
    if (shortfall) {
      try {
        shortfall(std::max(started, 1), count, reason);
      } catch (...) {
        pool.fail(std::current_exception());
      }
    }
    if (started == 0) {
      if (pool.failure()) std::rethrow_exception(pool.failure());
      runOnCallingThread(tasks, task, progress);
      return;
    }
  }
  const std::int64_t told = progress ? pool.report(progress) : 0;
  for (std::thread& worker : workers) worker.join();
  if (pool.failure()) std::rethrow_exception(pool.failure());
  if (progress && told < tasks) progress(tasks, tasks);
}

}  // namespace pctdiff
