#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace tvsched {

// What the loaders of one run know of each site host (scheme, host and port), shared by every
// connection to it: until when a pause or a Retry-After holds requests back, and how many pages
// in a row have been lost. Safe to use from several threads.
class HostPoliteness {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kLostBeforeSingleTries = 3;

  // "http://www.ntvplus.ru:80" for "http://WWW.ntvplus.ru/tv/lite.xl".
  static std::string HostOf(const std::string& url);

  // No request to the host starts before this.
  Clock::time_point HeldUntil(const std::string& host);
  void HoldBack(const std::string& host, Clock::time_point until);

  // True once three pages of the host in a row were lost, until one loads again.
  bool SingleTries(const std::string& host);
  void PageLoaded(const std::string& host);
  void PageLost(const std::string& host);

 private:
  struct Host {
    Clock::time_point heldUntil{};
    int lostInARow = 0;
  };
  std::mutex mutex_;
  std::map<std::string, Host> hosts_;
};

}  // namespace tvsched
