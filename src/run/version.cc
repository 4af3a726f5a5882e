#include "run/version.h"

#ifndef TVSCHED_VERSION
#define TVSCHED_VERSION "unknown"
#endif

namespace tvsched {

std::string VersionNumber() { return TVSCHED_VERSION; }

}  // namespace tvsched
