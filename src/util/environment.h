#pragma once

#include <cstdlib>
#include <string>

namespace tvsched {

// The value of the environment variable `name`; empty when it is not set.
inline std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace tvsched
