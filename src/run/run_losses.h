#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tvsched {

// The pages a run lost, as its units tell them in the schedule's order: each address counts
// once, however many pages link it, and a host that is down counts the pages of it that were not
// asked for.
class RunLosses {
 public:
  // True the first time `url` is lost: its line is shown then.
  bool Lost(const std::string& url);
  void NotAsked(const std::string& host, const std::string& reason);

  // A line for each host that is down, in the order they went down: "www.ntvplus.ru is not
  // reachable (Connection refused); 812 pages of it not read".
  std::vector<std::string> DownHosts() const;

  std::int32_t lost = 0;

 private:
  struct DownHost {
    std::string host;
    std::string reason;
    std::int32_t pages = 0;
  };
  std::set<std::string> lostUrls_;
  std::vector<DownHost> down_;
};

}  // namespace tvsched
