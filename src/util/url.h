#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tvsched {

// The parts of an address written "scheme://authority/path?query#fragment", as they are written
// (no case is changed, nothing decoded).
struct UrlParts {
  std::string_view scheme;       // before the first "://"
  std::string_view authority;    // after it, up to the first "/", "?" or "#": [user@]host[:port]
  std::string_view hostAndPort;  // the authority past its last "@"
  std::string_view host;         // "www.example.com", "[::1]"
  // After the last ":" of hostAndPort that is not inside brackets, when there is one (it may be
  // empty: "host:").
  std::optional<std::string_view> port;
  std::string_view rest;  // the path, query and fragment: all after the authority
};

// None when the address has no "://".
std::optional<UrlParts> SplitUrl(std::string_view url);

// Whether the text starts with a URL scheme: a letter, then letters, digits, "+", "-" or ".",
// then ":".
bool HasUrlScheme(std::string_view text);

// Whether the address is one of the web: it starts with "http://" or "https://", in any case.
bool IsWebAddress(std::string_view url);

// A host as the resolver takes it: an IPv6 address without the brackets an address writes it in.
std::string_view UnbracketedHost(std::string_view host);

// Percent-encodes blanks and every byte outside printable ASCII, as addresses carry blanks
// ("&day=21. 5.2010") and the network wants none.
std::string EncodeUrl(const std::string& url);

}  // namespace tvsched
