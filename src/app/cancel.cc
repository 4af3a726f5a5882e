#include "app/cancel.h"

#include <signal.h>
#include <unistd.h>

namespace tvsched {

std::atomic<bool> CancelRequested{false};

namespace {

void ConsoleCancelHandler(int) {
  CancelRequested.store(true, std::memory_order_relaxed);
  static constexpr char kMessage[] = "\nCanceled\n";
  const ssize_t ignored = write(STDOUT_FILENO, kMessage, sizeof kMessage - 1);
  (void)ignored;
}

}  // namespace

void InstallCancelHandler() {
  struct sigaction action {};
  action.sa_handler = ConsoleCancelHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
}

}  // namespace tvsched
