#pragma once

#include <atomic>
#include <string>

namespace pctdiff::files {

// The temporary files of this process that an interrupted run must not
// leave behind: while a path is registered, SIGINT, SIGTERM or SIGHUP
// removes it before the process ends.
//
// The first registration installs the handler for each of these signals
// whose action is still the default one; a signal that is ignored (as under
// nohup) or that the program has its own handler for keeps its action. The
// handler does only what is safe in a signal handler: it reads the
// registered paths from a registry of fixed blocks of slots, preallocated
// (the first) or added by a registration (the others, never freed), removes
// each with unlink(), restores the signal's default action and raises it
// again, so that the process ends as killed by that signal.
//
// A registration copies its path into memory that the registry owns, and
// its release takes the path out of its slot before freeing it: a handler
// that interrupts the releasing thread sees the path or an empty slot. (A
// handler running on another thread at that instant could read a path
// being freed; pctdiff writes its outputs on one thread with no other
// running.)

// One registered path; the registration lasts until release() or the
// destructor. Moving one hands its path over.
class TemporaryRegistration {
 public:
  TemporaryRegistration() = default;
  explicit TemporaryRegistration(const std::string& path);
  ~TemporaryRegistration() { release(); }
  TemporaryRegistration(TemporaryRegistration&& other) noexcept;
  TemporaryRegistration& operator=(TemporaryRegistration&& other) noexcept;
  TemporaryRegistration(const TemporaryRegistration&) = delete;
  TemporaryRegistration& operator=(const TemporaryRegistration&) = delete;

  // Ends the registration: a signal no longer removes the path.
  void release() noexcept;

 private:
  std::atomic<char*>* slot_ = nullptr;
};

// The number of paths registered now (for tests).
int registeredTemporaries();

}  // namespace pctdiff::files
