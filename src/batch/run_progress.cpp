/*
 * Reports a run's progress to a stream, keeping what is known apart from what has been written.
 * set only stores the latest stage and text; tick, called by the ticker thread or the owner,
 * decides whether to write them. One mutex guards this state and the stream writes, and finish
 * silences later ticks before it joins the thread.
 */
#include "batch/run_progress.h"

#include <chrono>

namespace pctdiff::batch {

namespace {

constexpr const char* kProgram = "pctdiff";
// Clears the rest of a terminal's line.
constexpr const char* kClearToEnd = "\x1b[K";

double steadySeconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(now).count();
}

}  // namespace

RunProgress::RunProgress(
    std::ostream& err, bool terminal, bool quiet, ProgressTiming timing, bool ticking, Clock clock)
    : err_(err),
      terminal_(terminal),
      quiet_(quiet),
      timing_(timing),
      clock_(clock ? std::move(clock) : Clock(steadySeconds)) {
  started_ = clock_();
  if (ticking && !quiet_) {
    ticker_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!finished_) {
        // The wait releases the mutex, so set can get in; finish cuts it short.
        wake_.wait_for(lock, std::chrono::duration<double>(kProgressTick));
        if (finished_) break;
        // tick takes the same non-recursive mutex, so it must be free here.
        lock.unlock();
        tick();
        lock.lock();
      }
    });
  }
}

RunProgress::~RunProgress() {
  finish();
}

void RunProgress::set(const std::string& stage, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  stage_ = stage;
  text_ = text;
}

void RunProgress::tick() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (quiet_ || finished_ || text_.empty()) return;
  const double now = clock_();
  if (now - started_ < timing_.afterSeconds) return;
  const bool changed = stage_ != writtenStage_;
  if (text_ == writtenText_) return;
  // A negative lastWritten_ means nothing is written yet. With everySeconds 2 and a line at 3.0,
  // new text waits until 5.0 unless its stage is new.
  if (!terminal_ && !changed && lastWritten_ >= 0.0 && now - lastWritten_ < timing_.everySeconds) {
    return;
  }
  write(std::string(kProgram) + ": " + text_, changed);
  writtenStage_ = stage_;
  writtenText_ = text_;
  lastWritten_ = now;
}

void RunProgress::write(const std::string& text, bool /*changed*/) {
  if (terminal_) {
    err_ << '\r' << text << kClearToEnd << std::flush;
    lineOpen_ = true;
  } else {
    err_ << text << '\n' << std::flush;
  }
}

void RunProgress::finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (finished_) return;
    finished_ = true;
    if (lineOpen_) err_ << '\n' << std::flush;
    lineOpen_ = false;
  }
  wake_.notify_all();
  // Joined outside the lock, which the ticker needs in order to see finished_ and leave.
  if (ticker_.joinable()) ticker_.join();
}

}  // namespace pctdiff::batch
