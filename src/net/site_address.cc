#include "net/site_address.h"

namespace tvsched {

std::optional<std::string> SiteAddress(std::string_view baseAddress, std::string_view link) {
  constexpr std::size_t kPrefixLength = 6;
  if (link.size() < kPrefixLength) return std::nullopt;
  const std::string_view rest = link.substr(kPrefixLength);
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?') return std::nullopt;
  std::string address(baseAddress);
  address += rest;
  return address;
}

}  // namespace tvsched
