/*
 * Puts the error's code into its message as eight hex digits, so that what() reads like "page
 * engine error 0x80004003".
 */
#include "page/engine_error.h"

#include <cstdio>
#include <string>

namespace tvsched {

namespace {
std::string Describe(std::uint32_t code) {
  char text[40];
  std::snprintf(text, sizeof text, "page engine error 0x%08X", static_cast<unsigned>(code));
  return text;
}
}  // namespace

EngineError::EngineError(std::uint32_t code) : std::runtime_error(Describe(code)), code_(code) {}

}  // namespace tvsched
