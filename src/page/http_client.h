#pragma once

#include <string>

namespace tvsched {

// One download attempt of one address. Stands between the page loader and the network, so that
// tests and other fetchers can take its place.
class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Replaces `body` with what the address gave; empty when nothing came (no connection, a
  // timeout, a server error, an empty answer).
  virtual void Fetch(const std::string& url, std::string& body) = 0;
};

}  // namespace tvsched
