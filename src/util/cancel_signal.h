#pragma once

#include <atomic>
#include <chrono>

namespace tvsched {

// A request to stop, made once and never taken back, that a waiting thread notices at once: it
// sets a flag and makes a descriptor readable, so that a transfer or a pause that polls the
// descriptor wakes up instead of running to its timeout.
class CancelSignal {
 public:
  CancelSignal();
  ~CancelSignal();
  CancelSignal(const CancelSignal&) = delete;
  CancelSignal& operator=(const CancelSignal&) = delete;

  // Safe to call from a signal handler.
  void Request() noexcept;
  bool requested() const noexcept { return requested_.load(std::memory_order_relaxed); }

  // Readable once a request has been made; for poll() beside other descriptors.
  int wakeDescriptor() const { return pipe_[0]; }

  // Waits for `duration` or until a request comes; true when the request came.
  bool WaitFor(std::chrono::steady_clock::duration duration) const;

 private:
  std::atomic<bool> requested_{false};
  int pipe_[2] = {-1, -1};
};

}  // namespace tvsched
