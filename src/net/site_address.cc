/*
 * Builds and checks site addresses as plain text, without resolving any name. BaseAddress accepts
 * a configured value and cuts it to scheme, host and port, and SiteAddress appends a link's path
 * or query to such a base.
 */
#include "net/site_address.h"

#include "util/ascii.h"
#include "util/url.h"
#include "util/whole_number.h"

namespace tvsched {

namespace {

bool IsHostCharacter(char c) { return IsAsciiLetterOrDigit(c) || c == '-' || c == '.' || c == '_'; }

bool IsPort(std::string_view text) { return WholeNumber(text, 1, 65535).has_value(); }

bool IsHost(std::string_view host) {
  // A shorter result means that brackets were removed: "[::1]" becomes "::1". The characters are
  // checked, not the grammar of the address.
  if (const std::string_view address = UnbracketedHost(host);
      address.size() != host.size()) {  // IPv6
    for (char c : address) {
      if (!IsAsciiHexDigit(c) && c != ':' && c != '.') return false;
    }
    return !address.empty();
  }
  if (host.empty() || host.front() == '.' || host.front() == '-') return false;
  for (char c : host) {
    if (!IsHostCharacter(c)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> SiteAddress(std::string_view baseAddress, std::string_view link) {
  constexpr std::size_t kPrefixLength = 6;
  if (link.size() < kPrefixLength) return std::nullopt;
  const std::string_view rest = link.substr(kPrefixLength);
  // The base has no trailing slash, so the next character decides where the host ends: ".evil" or
  // ":81" would extend it just as "@" would.
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?') return std::nullopt;
  std::string address(baseAddress);
  address += rest;
  return address;
}

std::optional<std::string> BaseAddress(const std::string& value) {
  const std::optional<UrlParts> parts = SplitUrl(value);
  if (!parts || (parts->scheme != "http" && parts->scheme != "https")) return std::nullopt;
  // Nothing but a host and a port: no user name, and no path but "/".
  if (parts->hostAndPort != parts->authority || (!parts->rest.empty() && parts->rest != "/")) {
    return std::nullopt;
  }
  if ((parts->port && !IsPort(*parts->port)) || !IsHost(parts->host)) return std::nullopt;
  return value.substr(0, parts->scheme.size() + 3 + parts->authority.size());
}

}  // namespace tvsched
