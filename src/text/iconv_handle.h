#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace tvsched {

// A move-only owner of one iconv conversion descriptor.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from);
  ~IconvHandle();
  IconvHandle(IconvHandle&& other) noexcept;
  IconvHandle& operator=(IconvHandle&& other) noexcept;
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  bool valid() const { return cd_ != kInvalid; }

  // Converts as much of `in` as the descriptor takes and appends it to `out`. Stops at the first
  // byte sequence the descriptor rejects (invalid input or a character the target lacks) and
  // returns the number of input bytes consumed; the caller decides how to pass over the rest.
  std::size_t ConvertAppend(std::string_view in, std::string& out);

 private:
  static inline const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);
  iconv_t cd_;
};

}  // namespace tvsched
