#pragma once

#include <atomic>

namespace tvsched {

// Set when the user asks the program to stop (Ctrl+C, SIGTERM, SIGHUP, SIGQUIT); never cleared.
// The run, the page loader and the channel site readers poll it.
extern std::atomic<bool> CancelRequested;
static_assert(std::atomic<bool>::is_always_lock_free);

// Installs the one handler for those signals: it sets CancelRequested and prints "\nCanceled".
// The process is not ended by the signal; it stops at the next poll and ends normally.
void InstallCancelHandler();

}  // namespace tvsched
