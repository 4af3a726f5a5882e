#pragma once

#include <memory>
#include <string>

#include "page/http_client.h"

namespace tvsched {

struct HttpTimeouts {
  long connectSeconds = 30;
  long stallSeconds = 60;      // without a received byte
  long transferSeconds = 300;  // for the whole transfer
};

// Percent-encodes blanks and every byte outside printable ASCII, as addresses carry blanks
// ("&day=21. 5.2010") and the network wants none.
std::string EncodeUrl(const std::string& url);

// Downloads with libcurl: user agent "Test", proxies from the environment (local addresses
// always direct), redirects followed (at most 10) but only ever to http and https, TLS verified.
// One handle is kept across downloads, so connections are reused; a download that brings nothing
// drops it, and the next one starts afresh.
class CurlHttpClient : public HttpClient {
 public:
  static constexpr std::size_t kMaxPageBytes = 64u << 20;

  explicit CurlHttpClient(HttpTimeouts timeouts = {});
  ~CurlHttpClient() override;

  void Fetch(const std::string& url, std::string& body) override;

 private:
  struct Handle;
  HttpTimeouts timeouts_;
  std::string noProxy_;
  std::unique_ptr<Handle> handle_;
};

}  // namespace tvsched
