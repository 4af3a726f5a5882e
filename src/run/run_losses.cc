#include "run/run_losses.h"

namespace tvsched {

bool RunLosses::Lost(const std::string& url) {
  if (!lostUrls_.insert(url).second) return false;
  ++lost;
  return true;
}

void RunLosses::NotAsked(const std::string& host, const std::string& reason) {
  ++lost;
  for (DownHost& down : down_) {
    if (down.host == host) {
      ++down.pages;
      return;
    }
  }
  down_.push_back({host, reason, 1});
}

std::vector<std::string> RunLosses::DownHosts() const {
  std::vector<std::string> lines;
  for (const DownHost& down : down_) {
    lines.push_back(down.host + " is not reachable (" + down.reason + "); " +
                    std::to_string(down.pages) + (down.pages == 1 ? " page" : " pages") +
                    " of it not read");
  }
  return lines;
}

}  // namespace tvsched
