/*
 * Tallies the pages that a run lost or did not understand, and turns the tallies into message
 * lines. Lost and NotAsked both add to `lost`, while Read keeps one entry per host and kind of
 * page. The entries stay in the order they were first made, which is the order of the lines.
 */
#include "run/run_losses.h"

#include <numeric>

#include "net/host_politeness.h"
#include "util/url.h"

namespace tvsched {

namespace {

// How the line names the pages of a kind, and what they did not hold.
struct KindWords {
  const char* pages;
  const char* held;
};

KindWords WordsFor(PageKind kind) {
  switch (kind) {
    case PageKind::Listing:
      return {"day pages", "schedule"};
    case PageKind::Announce:
      return {"announce pages", "announce"};
    case PageKind::Telecast:
      return {"telecast pages", "text"};
  }
  return {"pages", "text"};
}

constexpr const char* kDumpHint = "\"tvsched URL\" shows a page's elements";

}  // namespace

bool RunLosses::Lost(const std::string& url) {
  if (!lostUrls_.insert(url).second) return false;
  ++lost;
  return true;
}

void RunLosses::NotAsked(const std::string& host, const std::string& reason) {
  // Each call counts one page, without a look at the address. The reason kept is the first one
  // given for the host.
  ++lost;
  for (DownHost& down : down_) {
    if (down.host == host) {
      ++down.pages;
      return;
    }
  }
  down_.push_back({host, reason, 1});
}

void RunLosses::Read(const PageRead& page) {
  if (!page.fromSite) return;
  const std::string host = HostPoliteness::HostName(HostPoliteness::HostOf(page.url));
  HostPages* counted = nullptr;
  for (HostPages& pages : read_) {
    if (pages.host == host && pages.kind == page.kind) counted = &pages;
  }
  if (!counted) counted = &read_.emplace_back(HostPages{host, page.kind, 0, 0, {}});
  ++counted->loaded;
  if (page.understood) {
    ++counted->understood;
  } else if (counted->firstNotUnderstood.empty()) {
    counted->firstNotUnderstood = page.url;
  }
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

std::int32_t RunLosses::HostPages::notUnderstood() const {
  // A listing counts page by page: 14 loaded and 12 understood give 2. For the other kinds one
  // understood page clears the rest: 40 and 1 give 0, 40 and 0 give 40.
  if (kind == PageKind::Listing) return loaded - understood;
  return understood == 0 ? loaded : 0;
}

std::vector<std::string> RunLosses::NotUnderstood() const {
  std::vector<std::string> lines;
  for (const HostPages& pages : read_) {
    const std::int32_t count = pages.notUnderstood();
    if (count == 0) continue;
    const KindWords words = WordsFor(pages.kind);
    std::string pagesWord = words.pages;
    // The words are plurals in "s", so dropping the last letter gives the singular.
    if (pages.loaded == 1) pagesWord.pop_back();
    std::string line = std::to_string(count) + " of " + std::to_string(pages.loaded) + " " +
                       pagesWord + " of " + pages.host + " held no " + words.held +
                       " that tvsched can read (";
    // 3 of 14 gives 12 < 14 and names the first address; 4 of 14 gives 16 and tells of a change.
    // Only listings come into the first branch, since the other kinds count all pages or none.
    if (count * 4 < pages.loaded) {
      line += "the first: " + EncodeUrl(pages.firstNotUnderstood) + "; ";
    } else {
      line += "the site's pages may have changed; ";
    }
    lines.push_back(line + kDumpHint + ")");
  }
  return lines;
}

std::int32_t RunLosses::notUnderstood() const {
  return std::accumulate(
      read_.begin(), read_.end(), std::int32_t{0},
      [](std::int32_t sum, const HostPages& pages) { return sum + pages.notUnderstood(); });
}

}  // namespace tvsched
