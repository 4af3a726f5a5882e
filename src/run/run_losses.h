#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "net/page_kind.h"
#include "page/page_source.h"

namespace tvsched {

// The pages a run lost and the pages it did not understand, as its units tell them in the
// schedule's order. A lost address counts once, however many pages link it, and a host that is
// down counts the pages of it that were not asked for. The pages that the sites gave are counted
// per host and kind of page (a stored copy that stood in for a page says nothing of the site as
// it is now): a listing that was not understood counts as such; an announce or telecast page
// without its text block is a programme without a text, unless none of its host's pages of that
// kind held one (then the site has changed, and all of them count).
class RunLosses {
 public:
  // True the first time `url` is lost: its line is shown then.
  bool Lost(const std::string& url);
  void NotAsked(const std::string& host, const std::string& reason);
  void Read(const PageRead& page);

  // A line for each host that is down, in the order they went down: "www.ntvplus.ru is not
  // reachable (Connection refused); 812 pages of it not read".
  std::vector<std::string> DownHosts() const;

  // A line for each host and kind of page with pages not understood, in the order they were
  // first read: "14 of 14 day pages of www.ntvplus.ru held no schedule that tvsched can read
  // (the site's pages may have changed; ...)", or, for fewer than a quarter of them, the count
  // and the first address.
  std::vector<std::string> NotUnderstood() const;
  std::int32_t notUnderstood() const;

  std::int32_t lost = 0;

 private:
  struct DownHost {
    std::string host;
    std::string reason;
    std::int32_t pages = 0;
  };
  // The pages of one kind of one host that loaded.
  struct HostPages {
    std::string host;
    PageKind kind;
    std::int32_t loaded = 0;
    std::int32_t understood = 0;
    std::string firstNotUnderstood;

    std::int32_t notUnderstood() const;
  };
  std::set<std::string> lostUrls_;
  std::vector<DownHost> down_;
  std::vector<HostPages> read_;
};

}  // namespace tvsched
