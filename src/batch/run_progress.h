#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace pctdiff::batch {

// When a run's progress is told: from `afterSeconds` into the run, and
// then, off a terminal, a line at most every `everySeconds` (and when the
// stage changes).
struct ProgressTiming {
  double afterSeconds = 2.0;
  double everySeconds = 2.0;
};

// Says on standard error what a long run is doing: the stage (reading,
// fitting, the bootstrap) and how far it has come. On a terminal one line
// is rewritten in place (and ended when the run is done); otherwise
// occasional lines. Nothing is said in the first afterSeconds, nor ever
// when `quiet`. The stage may be set from any thread; a ticker thread
// writes it every kProgressTick unless `ticking` is false, when the owner
// calls tick() (as tests do, with their own clock).
class RunProgress {
 public:
  using Clock = std::function<double()>;
  RunProgress(std::ostream& err,
              bool terminal,
              bool quiet,
              ProgressTiming timing,
              bool ticking,
              Clock clock = {});
  ~RunProgress();
  RunProgress(const RunProgress&) = delete;
  RunProgress& operator=(const RunProgress&) = delete;

  // The stage (a word such as "reading", "bootstrap") and its text.
  void set(const std::string& stage, const std::string& text);
  // Writes the stage if it is time to.
  void tick();
  // Ends the updating line, if one was written; stops the ticker.
  void finish();

 private:
  void write(const std::string& text, bool changed);

  std::ostream& err_;
  bool terminal_;
  bool quiet_;
  ProgressTiming timing_;
  Clock clock_;
  double started_ = 0.0;
  double lastWritten_ = -1.0;
  std::string stage_;
  std::string text_;
  std::string writtenStage_;
  std::string writtenText_;
  bool lineOpen_ = false;
  bool finished_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread ticker_;
};

// The interval at which the ticker looks at the stage, in seconds.
inline constexpr double kProgressTick = 0.25;

}  // namespace pctdiff::batch
