#pragma once

#include "page/cancel_signal.h"

namespace tvsched {

// The request to stop that Ctrl+C, SIGTERM, SIGHUP and SIGQUIT make; never taken back. The run,
// the page loader and the channel site readers look at it, and transfers and pauses wake on it.
CancelSignal& ProcessCancel();

// The status of a program that a signal canceled: 128 + the signal's number (130 for Ctrl+C);
// 0 while no signal came.
int CanceledStatus();

// Installs the one handler for those signals. The first sets the request and prints
// "\nCanceled"; the run stops at once and ends with CanceledStatus(). A second one ends the
// process at once with 128 + its number (channels.ini is only ever replaced by rename, and
// schedule.new only by a finished run, so both stay whole).
// "Canceled" goes to stderr instead of stdout when `toStderr` (a grabber's stdout holds only its
// document).
void InstallCancelHandler(bool toStderr = false);

}  // namespace tvsched
