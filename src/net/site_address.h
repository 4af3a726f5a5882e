#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tvsched {

// The address of a page that a site's page links to: the site's base address followed by the
// link without its first six characters (the "about:" that a site-relative link comes with).
// None when the link is shorter than that, or when the rest would take the address off the base
// site: it must be empty or start with "/" or "?" ("@other.host/x" would change the host).
std::optional<std::string> SiteAddress(std::string_view baseAddress, std::string_view link);

// A base address: "http://" or "https://", a host and an optional port; one trailing "/" is
// dropped. None when the value is anything else.
std::optional<std::string> BaseAddress(const std::string& value);

}  // namespace tvsched
