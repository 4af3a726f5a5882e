#pragma once

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

namespace tvsched {

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

// The address as libcurl reads it, which is how a transfer will read it; null when it does not
// read. Setting another address on the handle resolves it against this one.
CurlUrl CurlParsedUrl(const std::string& url);

// One part of a parsed address; none when the address has no such part.
std::optional<std::string> CurlUrlPart(CURLU* url, CURLUPart part, unsigned flags = 0);

}  // namespace tvsched
