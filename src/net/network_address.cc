/*
 * Turns a host into numeric addresses through the system resolver and tells whether an address
 * belongs to the user's own machine or network. ResolveHost runs each address it keeps through
 * IsOnUsersNetwork, which reduces IPv4 inside IPv6 to the one IPv4 test.
 */
#include "net/network_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>
#include <memory>

#include "util/url.h"

namespace tvsched {

namespace {

bool IsOnUsersNetworkV4(std::uint32_t hostOrder) {
  const auto in = [&](std::uint32_t net, int bits) {
    return (hostOrder >> (32 - bits)) == (net >> (32 - bits));
  };
  return in(0x00000000, 8)       // 0.0.0.0/8: "this host"
         || in(0x7F000000, 8)    // 127.0.0.0/8
         || in(0x0A000000, 8)    // 10.0.0.0/8
         || in(0xAC100000, 12)   // 172.16.0.0/12
         || in(0xC0A80000, 16)   // 192.168.0.0/16
         || in(0xA9FE0000, 16);  // 169.254.0.0/16
}

struct AddrinfoDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

}  // namespace

bool IsOnUsersNetwork(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    return IsOnUsersNetworkV4(ntohl(v4->sin_addr.s_addr));
  }
  if (address->sa_family != AF_INET6) return false;
  const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
  const unsigned char* b = v6.s6_addr;
  if (IN6_IS_ADDR_V4MAPPED(&v6) || IN6_IS_ADDR_V4COMPAT(&v6)) {
    std::uint32_t v4;
    std::memcpy(&v4, b + 12, 4);
    return IsOnUsersNetworkV4(ntohl(v4));
  }
  return IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_UNSPECIFIED(&v6) || IN6_IS_ADDR_LINKLOCAL(&v6) ||
         (b[0] & 0xFE) == 0xFC;  // fc00::/7
}

std::optional<ResolvedHost> ResolveHost(const std::string& host) {
  const std::string name(UnbracketedHost(host));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // With no socket type given, the resolver may list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
  const std::unique_ptr<addrinfo, AddrinfoDeleter> list(found);
  ResolvedHost resolved;
  for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
    char text[INET6_ADDRSTRLEN] = "";
    const void* raw = entry->ai_family == AF_INET
                          ? static_cast<const void*>(
                                &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr)
                          : static_cast<const void*>(
                                &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr);
    if (!inet_ntop(entry->ai_family, raw, text, sizeof text)) continue;
    // One such address among several is enough to mark the whole host.
    resolved.onUsersNetwork = resolved.onUsersNetwork || IsOnUsersNetwork(entry->ai_addr);
    resolved.addresses.push_back(text);
  }
  if (resolved.addresses.empty()) return std::nullopt;
  return resolved;
}

}  // namespace tvsched
