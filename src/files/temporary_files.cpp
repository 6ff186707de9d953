#include "files/temporary_files.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <mutex>

namespace pctdiff::files {

namespace {

// Slots of one block of the registry.
constexpr std::size_t kSlotsPerBlock = 64;

// The signals whose default action ends the process without a core file and
// that a user or a system sends to stop a run.
constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// One block of slots, each empty or holding a registered path that the
// registry owns; `next` links a further block once every slot is taken.
struct Block {
  std::array<std::atomic<char*>, kSlotsPerBlock> slots{};
  std::atomic<Block*> next{nullptr};
};

// The handler reads the registry with plain atomic loads, which must not
// take a lock.
static_assert(std::atomic<char*>::is_always_lock_free);
static_assert(std::atomic<Block*>::is_always_lock_free);

// The registry's first block, ready before any code runs.
constinit Block firstBlock;

extern "C" void removeTemporaries(int signalNumber) {
  for (Block* block = &firstBlock; block != nullptr; block = block->next.load()) {
    for (std::atomic<char*>& slot : block->slots) {
      if (const char* path = slot.load()) ::unlink(path);
    }
  }
  // The signal is blocked while this handler runs: raised again with its
  // default action, it ends the process as soon as the handler returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signalNumber, &fallback, nullptr);
  ::raise(signalNumber);
}

void installHandlers() {
  for (const int signalNumber : kStopSignals) {
    struct sigaction current {};
    if (::sigaction(signalNumber, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction cleanup {};
    cleanup.sa_handler = removeTemporaries;
    // No other stop signal interrupts the removal.
    sigemptyset(&cleanup.sa_mask);
    for (const int other : kStopSignals) sigaddset(&cleanup.sa_mask, other);
    ::sigaction(signalNumber, &cleanup, nullptr);
  }
}

}  // namespace

TemporaryRegistration::TemporaryRegistration(const std::string& path) {
  static std::once_flag installed;
  std::call_once(installed, installHandlers);
  char* copy = new char[path.size() + 1];
  std::memcpy(copy, path.c_str(), path.size() + 1);
  for (Block* block = &firstBlock;;) {
    for (std::atomic<char*>& slot : block->slots) {
      char* empty = nullptr;
      if (slot.compare_exchange_strong(empty, copy)) {
        slot_ = &slot;
        return;
      }
    }
    Block* next = block->next.load();
    if (next == nullptr) {
      auto* added = new Block();
      if (block->next.compare_exchange_strong(next, added)) {
        next = added;
      } else {
        delete added;  // another thread linked one first
      }
    }
    block = next;
  }
}

TemporaryRegistration::TemporaryRegistration(TemporaryRegistration&& other) noexcept
    : slot_(other.slot_) {
  other.slot_ = nullptr;
}

TemporaryRegistration& TemporaryRegistration::operator=(TemporaryRegistration&& other) noexcept {
  if (this != &other) {
    release();
    slot_ = other.slot_;
    other.slot_ = nullptr;
  }
  return *this;
}

void TemporaryRegistration::release() noexcept {
  if (slot_ == nullptr) return;
  delete[] slot_->exchange(nullptr);
  slot_ = nullptr;
}

int registeredTemporaries() {
  int count = 0;
  for (Block* block = &firstBlock; block != nullptr; block = block->next.load()) {
    for (std::atomic<char*>& slot : block->slots) count += slot.load() != nullptr ? 1 : 0;
  }
  return count;
}

}  // namespace pctdiff::files
