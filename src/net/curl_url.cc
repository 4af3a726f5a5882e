/*
 * Wraps libcurl's URL handle and the strings it allocates in owning C++ types, so callers get a
 * null handle or no value instead of an error code.
 */
#include "net/curl_url.h"

namespace tvsched {

CurlUrl CurlParsedUrl(const std::string& url) {
  CurlUrl handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  return handle;
}

std::optional<std::string> CurlUrlPart(CURLU* url, CURLUPart part, unsigned flags) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, flags) != CURLUE_OK || !value) return std::nullopt;
  std::string text(value);
  curl_free(value);
  return text;
}

}  // namespace tvsched
