#pragma once

#include "run/exit_status.h"

namespace tvsched {

// The whole program: the command line, the banner, the run mode, and the one catch-all.
int RunProgram(int argc, char** argv);

}  // namespace tvsched
