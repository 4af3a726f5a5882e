#pragma once

#include <cstdint>
#include <stdexcept>

namespace tvsched {

// Error codes carried by EngineError, with the values the page layer has always used.
inline constexpr std::uint32_t kErrorPointer = 0x80004003u;      // an operation on an empty handle
inline constexpr std::uint32_t kErrorOutOfMemory = 0x8007000Eu;  // a text copy could not be made

// The one error type of the page layer: raised by node operations, caught by the channel site
// readers around their own pages and by the program's top level everywhere else.
class EngineError : public std::runtime_error {
 public:
  explicit EngineError(std::uint32_t code);
  std::uint32_t code() const { return code_; }

 private:
  std::uint32_t code_;
};

}  // namespace tvsched
