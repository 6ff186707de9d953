#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace pctdiff {

// Runs independent tasks on a number of threads: the project's one
// worker-pool loop, for the bootstrap of the calibrated intervals, the
// simulation study and any other set of tasks that share nothing they
// write.

// One task: TASK is its number (0 .. tasks - 1), WORKER the number of the
// thread that runs it (0 .. threads - 1), for state that a thread keeps
// from one task to the next (work space); no two tasks with the same
// WORKER run at once.
using ParallelTask = std::function<void(std::int64_t task, int worker)>;

// Told the number of finished tasks and the number of all tasks.
using TaskProgress = std::function<void(std::int64_t finished, std::int64_t tasks)>;

// Starts one worker thread that runs BODY, as std::thread does, throwing
// std::system_error when the system starts no further thread (a limit on
// threads or memory). Empty: std::thread itself; tests hand in one that
// fails.
using ThreadStart = std::function<std::thread(std::function<void()> body)>;

// Told once, before the tasks run, when fewer threads could be started
// than the run was to take: STARTED threads (at least 1, the calling
// thread when no worker started) run the tasks instead of WANTED, and
// REASON is the system's reason ("Resource temporarily unavailable").
using ThreadShortfall = std::function<void(int started, int wanted, const std::string& reason)>;

// The number of threads a run takes when given none: one per processor
// the system reports, at least 1.
int processorThreads();

// Runs tasks 0 .. TASKS - 1 (TASKS >= 0), each once, on THREADS threads
// (values below 1 mean processorThreads(); never more threads than tasks),
// which take the next task as they become free, so that the order in
// which tasks run and the thread that runs one are not fixed: a task must
// depend on its number only, and write where no other task writes.
//
// PROGRESS, when given, is called on the calling thread only, which waits
// for the workers meanwhile: whenever tasks have finished since its last
// call, with strictly rising counts, the last call (when every task
// succeeded) with TASKS. With one thread the tasks run on the calling
// thread itself, and PROGRESS follows every task.
//
// When a thread cannot be started (std::system_error from START), the
// tasks run on the threads that were, or on the calling thread when none
// was, and SHORTFALL, when given, is told: as the results of independent
// tasks do not depend on the threads, a run is never refused for them.
//
// When a task, PROGRESS or SHORTFALL throws (or START throws anything but
// std::system_error), no further task is started; the first exception is
// thrown again once every thread has ended.
void runParallelTasks(std::int64_t tasks,
                      int threads,
                      const ParallelTask& task,
                      const TaskProgress& progress = {},
                      const ThreadShortfall& shortfall = {},
                      const ThreadStart& start = {});

}  // namespace pctdiff
