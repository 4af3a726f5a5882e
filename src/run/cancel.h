#pragma once

#include <atomic>

#include "util/cancel_signal.h"

namespace tvsched {

// A run's request to stop, with the number of the signal that made it: the signal that the
// page loader, the channel site readers, the transfers and the pauses look at, and the exit
// status of the run it ends. Never taken back.
class RunCancel {
 public:
  CancelSignal& signal() { return signal_; }
  bool requested() const { return signal_.requested(); }

  // Safe to call from a signal handler; the first number stays.
  void Request(int number) noexcept;

  // 128 + the number of the signal (130 for Ctrl+C); 0 while no request came.
  int status() const;

 private:
  CancelSignal signal_;
  std::atomic<int> number_{0};  // lock-free, so safe in a handler
};

// The process's request to stop, which Ctrl+C, SIGTERM, SIGHUP and SIGQUIT make.
RunCancel& ProcessCancel();

// Installs the one handler for those signals. The first sets the request and prints
// "\nCanceled"; the run stops at once and ends with ProcessCancel().status(). A second one ends
// the process at once with 128 + its number (channels.ini is only ever replaced by rename, and
// schedule.new only by a finished run, so both stay whole).
// "Canceled" goes to stderr instead of stdout when `toStderr` (a grabber's stdout holds only its
// document).
void InstallCancelHandler(bool toStderr = false);

}  // namespace tvsched
