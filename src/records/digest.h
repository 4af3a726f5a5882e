#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tvsched {

// A SHA-256 digest of several texts, each taken with its length, so that no two different lists
// of texts give the same input.
class Digest {
 public:
  static constexpr std::size_t kSize = 32;

  Digest();
  ~Digest();
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  Digest& Add(std::string_view text);
  // The 32 bytes of the digest of what was added; the digest starts anew.
  std::string Finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace tvsched
