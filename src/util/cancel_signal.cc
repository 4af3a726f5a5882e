/*
 * Turns a stop request into an atomic flag plus one byte in a non-blocking pipe. The flag is
 * stored before the byte is written, and the wait loop decides by the flag alone, using the pipe
 * only to cut its sleep short. When no pipe could be made, the flag still works by itself.
 */
#include "util/cancel_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tvsched {

CancelSignal::CancelSignal() {
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
}

CancelSignal::~CancelSignal() {
  for (int fd : pipe_) {
    if (fd >= 0) close(fd);
  }
}

void CancelSignal::Request() noexcept {
  requested_.store(true, std::memory_order_relaxed);
  if (pipe_[1] >= 0) {
    // A signal handler may interrupt code that has yet to read errno, so a failed write must not
    // change it.
    const int saved = errno;
    const ssize_t ignored = write(pipe_[1], "x", 1);  // the pipe is never drained: stays readable
    (void)ignored;
    errno = saved;
  }
}

bool CancelSignal::WaitFor(std::chrono::steady_clock::duration duration) const {
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + duration;
  while (!requested()) {
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd wake{pipe_[0], POLLIN, 0};
    // Without a pipe, look at the flag every 50 ms.
    const int timeout = static_cast<int>(pipe_[0] >= 0 ? left : (left < 50 ? left : 50));
    poll(&wake, pipe_[0] >= 0 ? 1 : 0, timeout);
  }
  return true;
}

}  // namespace tvsched
