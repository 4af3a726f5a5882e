#pragma once

namespace tvsched {

inline constexpr int kExitOk = 0;             // a run that lost nothing, or a cancelled run
inline constexpr int kExitInternalError = 1;  // "Internal error occured", or schedule.new failed
inline constexpr int kExitBadSetup = 2;       // a setting or an argument is not valid, or
                                              // schedule.new cannot be made
inline constexpr int kExitPagesLost = 3;      // pages could not be loaded
inline constexpr int kExitSecondSignal = 130;

}  // namespace tvsched
