#include "run/cancel.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "run/exit_status.h"

namespace tvsched {

void RunCancel::Request(int number) noexcept {
  int none = 0;
  number_.compare_exchange_strong(none, number);
  signal_.Request();
}

int RunCancel::status() const {
  const int number = number_.load();
  return number == 0 ? 0 : kExitSignalBase + number;
}

RunCancel& ProcessCancel() {
  static RunCancel cancel;
  return cancel;
}

namespace {

// Where "Canceled" goes: the console's progress stream.
volatile sig_atomic_t messageFd = STDOUT_FILENO;

void ConsoleCancelHandler(int number) {
  RunCancel& cancel = ProcessCancel();
  if (cancel.requested()) _exit(kExitSignalBase + number);
  const int savedErrno = errno;
  cancel.Request(number);
  // Said only where it cannot block: a handler stuck on a full pipe would hold back the next
  // signal too.
  static constexpr char kMessage[] = "\nCanceled\n";
  const int fd = messageFd;
  pollfd out{fd, POLLOUT, 0};
  if (poll(&out, 1, 0) == 1 && (out.revents & POLLOUT)) {
    const ssize_t ignored = write(fd, kMessage, sizeof kMessage - 1);
    (void)ignored;
  }
  errno = savedErrno;
}

}  // namespace

void InstallCancelHandler(bool toStderr) {
  ProcessCancel();  // made before any signal can come
  messageFd = toStderr ? STDERR_FILENO : STDOUT_FILENO;
  struct sigaction action {};
  action.sa_handler = ConsoleCancelHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
}

}  // namespace tvsched
