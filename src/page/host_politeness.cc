#include "page/host_politeness.h"

namespace tvsched {

std::string HostPoliteness::HostOf(const std::string& url) {
  std::string key;
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  for (char c : url.substr(0, scheme)) {
    key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  std::size_t start = scheme + 3;
  std::size_t end = url.find_first_of("/?#", start);
  if (end == std::string::npos) end = url.size();
  const std::size_t at = url.rfind('@', end);
  if (at != std::string::npos && at >= start) start = at + 1;
  std::string authority;
  for (char c : url.substr(start, end - start)) {
    authority += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::size_t colon = authority.rfind(':');
  const bool hasPort =
      colon != std::string::npos && authority.find(']', colon) == std::string::npos;
  if (!hasPort) authority += key == "https" ? ":443" : ":80";
  return key + "://" + authority;
}

HostPoliteness::Clock::time_point HostPoliteness::HeldUntil(const std::string& host) {
  std::lock_guard<std::mutex> lock(mutex_);
  return hosts_[host].heldUntil;
}

void HostPoliteness::HoldBack(const std::string& host, Clock::time_point until) {
  std::lock_guard<std::mutex> lock(mutex_);
  Host& state = hosts_[host];
  if (until > state.heldUntil) state.heldUntil = until;
}

bool HostPoliteness::SingleTries(const std::string& host) {
  std::lock_guard<std::mutex> lock(mutex_);
  return hosts_[host].lostInARow >= kLostBeforeSingleTries;
}

void HostPoliteness::PageLoaded(const std::string& host) {
  std::lock_guard<std::mutex> lock(mutex_);
  hosts_[host].lostInARow = 0;
}

void HostPoliteness::PageLost(const std::string& host) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++hosts_[host].lostInARow;
}

}  // namespace tvsched
