#pragma once

#include <string>

namespace tvsched {

// "1.0.0"
std::string VersionNumber();

}  // namespace tvsched
