#pragma once

#include <string>

// The version as a string literal, for a text made at compile time: the build names it to the
// files that say it (run/version.cc, cli/command_line.cc); "unknown" in a build that does not.
// Anywhere else, VersionNumber() says it.
#ifndef TVSCHED_VERSION
#define TVSCHED_VERSION "unknown"
#endif

namespace tvsched {

// "1.0.0"
std::string VersionNumber();

}  // namespace tvsched
