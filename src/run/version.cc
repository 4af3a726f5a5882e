/*
 * Gives the version text that was fixed at compile time.
 */
#include "run/version.h"

namespace tvsched {

std::string VersionNumber() { return TVSCHED_VERSION; }

}  // namespace tvsched
