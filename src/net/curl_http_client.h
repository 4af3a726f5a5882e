#pragma once

#include <memory>
#include <string>

#include "net/http_client.h"
#include "util/cancel_signal.h"

namespace tvsched {

struct HttpTimeouts {
  long connectSeconds = 30;
  long stallSeconds = 60;      // without a received byte
  long transferSeconds = 300;  // for one whole transfer
};

// Downloads with libcurl: user agent "Test", gzip and deflate asked for, proxies from the
// environment (local addresses always direct), TLS verified. Redirects are followed here, at
// most ten, to http and https only, and never from a site elsewhere onto the user's own machine
// or network. A cancel request aborts the transfer at once. One connection pool is kept across
// downloads, so connections are reused where the server allows it. Used by one thread at a time.
class CurlHttpClient : public HttpClient {
 public:
  static constexpr std::size_t kMaxPageBytes = 64u << 20;  // decoded
  static constexpr int kMaxRedirects = 10;

  CurlHttpClient(HttpTimeouts timeouts, const CancelSignal& cancel);
  ~CurlHttpClient() override;

  HttpResult Fetch(const HttpRequest& request, std::string& body) override;

 private:
  struct Handles;
  // One transfer of one address: set up, run to its end (or abandoned: a cancel, a stall), and
  // told apart by ClassifyTransfer.
  HttpResult Transfer(const std::string& url, const HttpRequest& request, std::string& body);

  HttpResult CheckRedirect(const std::string& from, const std::string& to, bool& fromUsersNetwork,
                           bool& checkedFrom);

  HttpTimeouts timeouts_;
  const CancelSignal& cancel_;
  std::string noProxy_;
  std::unique_ptr<Handles> handles_;
};

}  // namespace tvsched
