/*
 * Resolves a link against the address of its page with libcurl's URL parser and lets only http and
 * https results through. Every failure gives nullopt.
 */
#include "page/link_address.h"

#include <curl/curl.h>

#include <memory>

namespace tvsched {

namespace {

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextFree {
  void operator()(char* text) const { curl_free(text); }
};

std::optional<std::string> Part(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, 0) != CURLUE_OK || !value) return std::nullopt;
  // libcurl allocates the text; the owner frees it with curl_free even if the copy throws.
  const std::unique_ptr<char, TextFree> owned(value);
  return std::string(value);
}

}  // namespace

std::optional<std::string> AbsoluteWebAddress(std::string_view base, std::string_view reference) {
  const std::unique_ptr<CURLU, UrlFree> url(curl_url());
  // An empty reference would otherwise lead back to the page itself.
  if (!url || reference.empty()) return std::nullopt;
  const std::string baseText(base);
  const std::string referenceText(reference);
  if (curl_url_set(url.get(), CURLUPART_URL, baseText.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, referenceText.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  const std::optional<std::string> scheme = Part(url.get(), CURLUPART_SCHEME);
  // Checked after resolving, as an absolute reference brings its own scheme.
  if (!scheme || (*scheme != "http" && *scheme != "https")) return std::nullopt;
  return Part(url.get(), CURLUPART_URL);
}

}  // namespace tvsched
