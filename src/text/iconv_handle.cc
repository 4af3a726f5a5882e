/*
 * Opens, moves, closes and runs an iconv descriptor. A failed iconv_open returns the same value as
 * kInvalid, so failed and moved-from handles look alike, and neither is closed.
 */
#include "text/iconv_handle.h"

#include <cerrno>
#include <utility>

namespace tvsched {

IconvHandle::IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}

IconvHandle::~IconvHandle() {
  if (valid()) iconv_close(cd_);
}

IconvHandle::IconvHandle(IconvHandle&& other) noexcept : cd_(std::exchange(other.cd_, kInvalid)) {}

IconvHandle& IconvHandle::operator=(IconvHandle&& other) noexcept {
  if (this != &other) {
    if (valid()) iconv_close(cd_);
    cd_ = std::exchange(other.cd_, kInvalid);
  }
  return *this;
}

std::size_t IconvHandle::ConvertAppend(std::string_view in, std::string& out) {
  if (!valid()) return 0;
  // Puts the descriptor back in its initial state, so that nothing left by an earlier call affects
  // this text.
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char chunk[4096];
  while (srcLeft > 0) {
    char* dst = chunk;
    std::size_t dstLeft = sizeof chunk;
    std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
    out.append(chunk, static_cast<std::size_t>(dst - chunk));
    // E2BIG only means that the chunk is full: 10,000 bytes of ASCII go out as 4096, 4096 and
    // 1808. Other errors leave src at the sequence that was not taken.
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) break;
  }
  return in.size() - srcLeft;
}

}  // namespace tvsched
