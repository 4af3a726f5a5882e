#pragma once

namespace tvsched {

// The kinds of page that a run reads, each counted apart: a site that loses every announce page
// while its listings load is known to fail for announces, whatever its listings do; and a site
// whose telecast pages have changed says so apart from its day pages.
enum class PageKind {
  Listing,   // the channel list, day schedules, a channel site's day pages
  Announce,  // the operator's announce pages
  Telecast,  // a channel site's telecast pages
};

inline constexpr int kPageKinds = 3;

}  // namespace tvsched
