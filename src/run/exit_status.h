#pragma once

namespace tvsched {

inline constexpr int kExitOk = 0;             // a run that lost nothing
inline constexpr int kExitInternalError = 1;  // "Internal error occured", or schedule.new failed
inline constexpr int kExitBadSetup = 2;       // a setting, an argument or an output file is not
                                              // valid, or schedule.new cannot be made
inline constexpr int kExitPagesLost = 3;      // pages could not be loaded
inline constexpr int kExitBusy = 4;           // another run works in the same folder
inline constexpr int kExitSignalBase = 128;   // canceled by a signal: 128 + its number

}  // namespace tvsched
