#pragma once

namespace tvsched {

// Exit statuses.
inline constexpr int kExitOk = 0;             // a normal or a cancelled run
inline constexpr int kExitInternalError = 1;  // "Internal error occured", or schedule.new failed
inline constexpr int kExitBadSetup = 2;  // a setting is invalid, or schedule.new cannot be made

// The whole program: banner, run mode by the argument count, and the one catch-all.
int RunProgram(int argc, char** argv);

}  // namespace tvsched
