#include "app/cancel.h"

#include <signal.h>
#include <unistd.h>

#include "app/exit_status.h"

namespace tvsched {

CancelSignal& ProcessCancel() {
  static CancelSignal signal;
  return signal;
}

namespace {

void ConsoleCancelHandler(int) {
  CancelSignal& cancel = ProcessCancel();
  if (cancel.requested()) _exit(kExitSecondSignal);
  cancel.Request();
  static constexpr char kMessage[] = "\nCanceled\n";
  const ssize_t ignored = write(STDOUT_FILENO, kMessage, sizeof kMessage - 1);
  (void)ignored;
}

}  // namespace

void InstallCancelHandler() {
  ProcessCancel();  // made before any signal can come
  struct sigaction action {};
  action.sa_handler = ConsoleCancelHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
}

}  // namespace tvsched
