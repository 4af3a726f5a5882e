#include "app/cancel.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "app/exit_status.h"

namespace tvsched {

CancelSignal& ProcessCancel() {
  static CancelSignal signal;
  return signal;
}

namespace {

// Where "Canceled" goes: the console's progress stream.
volatile sig_atomic_t messageFd = STDOUT_FILENO;
std::atomic<int> firstSignal{0};  // lock-free, so safe in a handler

void ConsoleCancelHandler(int number) {
  CancelSignal& cancel = ProcessCancel();
  if (cancel.requested()) _exit(kExitSignalBase + number);
  const int savedErrno = errno;
  firstSignal.store(number);
  cancel.Request();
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

int CanceledStatus() {
  const int number = firstSignal.load();
  return number == 0 ? 0 : kExitSignalBase + number;
}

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
