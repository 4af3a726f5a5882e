/*
 * Feeds lists of pages read into a fresh tally and checks the lines it gives for pages that were
 * not understood, along with their number. Pages are grouped by host and kind, and only those that
 * came from the site itself count. The wording of a line depends on the share of failures in its
 * group, while announce and telecast pages are reported only when none in the group was
 * understood.
 */
#include "run/run_losses.h"

#include <gtest/gtest.h>

namespace tvsched {
namespace {

// The closing bracket belongs to the one opened in the text before it, either "(the site's pages"
// or "(the first:".
constexpr const char* kHint = "\"tvsched URL\" shows a page's elements)";

PageRead Day(int n, bool understood, bool fromSite = true) {
  // The record takes fromSite before understood, the reverse of this function's parameters; both
  // are bool, so a swap would compile.
  return {"http://www.ntvplus.ru/tv/lite.xl?channel=" + std::to_string(n) + "&day=21.%205.2010",
          PageKind::Listing, fromSite, understood};
}

PageRead Page(const std::string& url, PageKind kind, bool understood) {
  // Pages made here always count as coming from the site; a case that needs otherwise spells the
  // record out.
  return {url, kind, true, understood};
}

TEST(RunLossesTest, TellsThePagesNotUnderstoodPerHostAndKind) {
  const std::string changed = "(the site's pages may have changed; ";
  const struct {
    const char* name;
    // The order matters, since lines come in the order in which their host and kind were first
    // read.
    std::vector<PageRead> read;
    // For day pages the limit is a quarter: 2 of 9 is below it and names the first address, 1 of 4
    // reaches it and blames changed pages. "page" or "pages" follows the total, not the failures.
    std::vector<std::string> lines;
    // Groups that give no line add nothing: the case with mixed announce and telecast pages
    // expects 0, the last one 2 + 1 + 1 = 4.
    std::int32_t count;
  } kCases[] = {
      {"every page understood", {Day(1, true), Day(2, true)}, {}, 0},
      {"every day page not understood",
       {Day(1, false), Day(2, false)},
       {"2 of 2 day pages of www.ntvplus.ru held no schedule that tvsched can read " + changed +
        kHint},
       2},
      {"one day page, not understood",
       {Day(1, false)},
       {"1 of 1 day page of www.ntvplus.ru held no schedule that tvsched can read " + changed +
        kHint},
       1},
      {"fewer than a quarter: the count and the first address",
       {Day(1, true), Day(2, false), Day(3, true), Day(4, false), Day(5, true), Day(6, true),
        Day(7, true), Day(8, true), Day(9, true)},
       {"2 of 9 day pages of www.ntvplus.ru held no schedule that tvsched can read (the first: "
        "http://www.ntvplus.ru/tv/lite.xl?channel=2&day=21.%205.2010; " +
        std::string(kHint)},
       2},
      {"a quarter is many",
       {Day(1, false), Day(2, true), Day(3, true), Day(4, true)},
       {"1 of 4 day pages of www.ntvplus.ru held no schedule that tvsched can read " + changed +
        kHint},
       1},
      {"pages that did not load, or stood in from the cache, are no pages of the site",
       {Day(1, true),
        Day(2, false, false),
        {"http://www.ntvplus.ru/tv/announce/1.xl", PageKind::Announce, false, true},
        Page("http://www.ntvplus.ru/tv/announce/2.xl", PageKind::Announce, false)},
       {"1 of 1 announce page of www.ntvplus.ru held no announce that tvsched can read " + changed +
        kHint},
       1},
      {"announce and telecast pages without their text block, beside others with one",
       {Page("http://www.ntvplus.ru/tv/announce/1.xl", PageKind::Announce, false),
        Page("http://www.ntvplus.ru/tv/announce/2.xl", PageKind::Announce, true),
        Page("http://www.axnscifi.ru/shows/one/", PageKind::Telecast, true),
        Page("http://www.axnscifi.ru/shows/two/", PageKind::Telecast, false)},
       {},
       0},
      {"hosts and kinds apart, in the order they were first read",
       {Page("http://www.axnscifi.ru/shows/one/", PageKind::Telecast, false), Day(1, true),
        Page("http://www.ntvplus.ru/tv/announce/1.xl", PageKind::Announce, false),
        Page("http://www.axnscifi.ru:8080/shows/one/", PageKind::Telecast, true),
        Page("http://www.axnscifi.ru/shows/two/", PageKind::Telecast, false),
        Page("http://www.axnscifi.ru/schedule/1", PageKind::Listing, false)},
       {"2 of 2 telecast pages of www.axnscifi.ru held no text that tvsched can read " + changed +
            kHint,
        "1 of 1 announce page of www.ntvplus.ru held no announce that tvsched can read " + changed +
            kHint,
        "1 of 1 day page of www.axnscifi.ru held no schedule that tvsched can read " + changed +
            kHint},
       4},
  };
  for (const auto& c : kCases) {
    RunLosses losses;
    for (const PageRead& page : c.read) losses.Read(page);
    EXPECT_EQ(losses.NotUnderstood(), c.lines) << c.name;
    EXPECT_EQ(losses.notUnderstood(), c.count) << c.name;
  }
}

}  // namespace
}  // namespace tvsched
