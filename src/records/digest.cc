/*
 * Feeds length-prefixed texts into an OpenSSL SHA-256 context, which the constructor starts and
 * Finish starts again, so one object can make several digests in turn.
 */
#include "records/digest.h"

#include <openssl/evp.h>

#include <cstdint>
#include <stdexcept>

namespace tvsched {

struct Digest::Context {
  struct Deleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, Deleter> handle{EVP_MD_CTX_new()};

  void Start() {
    if (!handle || EVP_DigestInit_ex(handle.get(), EVP_sha256(), nullptr) != 1) {
      throw std::runtime_error("SHA-256 is not available");
    }
  }
};

Digest::Digest() : context_(std::make_unique<Context>()) { context_->Start(); }

Digest::~Digest() = default;

Digest& Digest::Add(std::string_view text) {
  unsigned char length[8];
  std::uint64_t size = text.size();
  // The length goes in as eight bytes, lowest first, whatever the machine's byte order; it keeps
  // "ab", "c" apart from "a", "bc".
  for (unsigned char& byte : length) {
    byte = static_cast<unsigned char>(size & 0xFF);
    size >>= 8;
  }
  EVP_DigestUpdate(context_->handle.get(), length, sizeof length);
  EVP_DigestUpdate(context_->handle.get(), text.data(), text.size());
  return *this;
}

std::string Digest::Finish() {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context_->handle.get(), out, &size);
  // A finalised context takes no more input until it is initialised again, so this must come
  // before the next Add.
  context_->Start();
  return std::string(reinterpret_cast<const char*>(out), size);
}

}  // namespace tvsched
