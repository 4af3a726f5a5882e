/*
 * Takes addresses apart by searching for their separators, without judging whether the parts make
 * sense. The parts are views into the caller's text, so that text must outlive them. Only the
 * encoding builds a new string.
 */
#include "util/url.h"

#include "util/ascii.h"

namespace tvsched {

std::optional<UrlParts> SplitUrl(std::string_view url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  UrlParts parts;
  parts.scheme = url.substr(0, schemeEnd);
  const std::size_t start = schemeEnd + 3;
  // Without a separator the search gives npos, the largest value, and the minimum is the end of
  // the text.
  const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
  parts.authority = url.substr(start, end - start);
  parts.rest = url.substr(end);
  const std::size_t at = parts.authority.rfind('@');
  parts.hostAndPort =
      at == std::string_view::npos ? parts.authority : parts.authority.substr(at + 1);
  parts.host = parts.hostAndPort;
  const std::size_t colon = parts.hostAndPort.rfind(':');
  // A "]" after the last colon means that the colon belongs to an IPv6 address: "[::1]" has no
  // port, while "[::1]:81" has "81".
  if (colon != std::string_view::npos &&
      parts.hostAndPort.find(']', colon) == std::string_view::npos) {
    parts.host = parts.hostAndPort.substr(0, colon);
    parts.port = parts.hostAndPort.substr(colon + 1);
  }
  return parts;
}

bool HasUrlScheme(std::string_view text) {
  if (text.empty() || !IsAsciiLetter(text[0])) return false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return true;
    if (!IsAsciiLetterOrDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

bool IsWebAddress(std::string_view url) {
  return StartsWithIgnoringAsciiCase(url, "http://") ||
         StartsWithIgnoringAsciiCase(url, "https://");
}

std::string_view UnbracketedHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

std::string EncodeUrl(const std::string& url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(url.size());
  for (char c : url) {
    // A plain char may be signed; a byte such as 0xC3 would then be negative, fail the range test
    // and give a wrong index.
    const auto byte = static_cast<unsigned char>(c);
    // A blank becomes "%20" and the bytes C3 A9 become "%C3%A9". "%" itself passes unchanged, so
    // what is already encoded is not encoded twice.
    if (byte <= 0x20 || byte >= 0x7F) {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    } else {
      encoded += c;
    }
  }
  return encoded;
}

}  // namespace tvsched
