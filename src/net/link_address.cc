/*
 * Resolves a link with libcurl's own URL parser, so the result is read just as a transfer would
 * read it.
 */
#include "net/link_address.h"

#include "net/curl_url.h"

namespace tvsched {

std::optional<std::string> AbsoluteWebAddress(std::string_view base, std::string_view reference) {
  if (reference.empty()) return std::nullopt;
  const CurlUrl url = CurlParsedUrl(std::string(base));
  const std::string referenceText(reference);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, referenceText.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  const std::optional<std::string> scheme = CurlUrlPart(url.get(), CURLUPART_SCHEME);
  // Checked after resolving: a relative reference takes the base's scheme, an absolute one brings
  // its own.
  if (!scheme || (*scheme != "http" && *scheme != "https")) return std::nullopt;
  return CurlUrlPart(url.get(), CURLUPART_URL);
}

}  // namespace tvsched
