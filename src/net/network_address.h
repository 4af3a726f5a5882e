#pragma once

#include <sys/socket.h>

#include <optional>
#include <string>
#include <vector>

namespace tvsched {

// True for an address on the user's own machine or network: loopback, unspecified, private
// (RFC 1918), link-local, and unique-local IPv6; an IPv4-mapped IPv6 address as its IPv4.
bool IsOnUsersNetwork(const sockaddr* address);

struct ResolvedHost {
  std::vector<std::string> addresses;  // numeric, in the order the system gave them
  bool onUsersNetwork = false;         // any of them is
};

// The addresses of a host name or number, in any form the system takes ("2130706433",
// "0x7f.1", "[::1]" and names alike). None when it does not resolve.
std::optional<ResolvedHost> ResolveHost(const std::string& host);

}  // namespace tvsched
