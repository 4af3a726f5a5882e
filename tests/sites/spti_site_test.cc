/*
 * Checks how the built-in definition with the key spti reads a channel's site, first in pieces and
 * then as a whole day. Small HTML snippets go through the day-page and telecast-page visitors and
 * the results are compared as plain text, while two dates check the address that is built. The
 * last test sends the same definition through the loader with canned pages, then settles the
 * records and compares the written block, the addresses asked for and the channel's flags.
 */
#include <gtest/gtest.h>

#include "sites/site_test_support.h"

namespace tvsched {
namespace {

// "time|title|meta|description|link", one telecast a line.
std::string ReadListing(const std::string& html) {
  // A relative href is read with about: in front, so /shows/sg1/ is expected as about:/shows/sg1/.
  return TelecastLines(BuiltInSite("spti"), html, {"time", "title", "meta", "description", "link"});
}

TEST(SptiDayPageTest, EachMarkerTakesTheVeryNextText) {
  // A marker waits for one text, which uses it up; a SPAN in the time cell drops it. Only a time
  // opens a record, so after the lost 07:00 the title Two overwrites One in the 06:00 record. An A
  // in the title block keeps the wait and sets the link, a later A replacing it, but once Plain
  // has filled the title an A sets nothing.
  const struct {
    const char* what;
    const char* html;
    const char* records;
  } kCases[] = {
      {"a full listing entry",
       "<table><tr><td class=\"time\">06:00</td><td class=\"schedule-info\">"
       "<div class=\"schedule-title\"><a href=\"/shows/sg1/\">SG-1</a></div>"
       "<div class=\"program-meta\">Season 5</div>"
       "<div class=\"schedule-description\">A planet.</div></td></tr></table>",
       "06:00|SG-1|Season 5|A planet.|about:/shows/sg1/\n"},
      {"a SPAN in the time cell opens no record: its entry's texts go to the one before",
       "<table><tr><td class=\"time\">06:00</td><td><div "
       "class=\"schedule-title\">One</div></td></tr>"
       "<tr><td class=\"time\"><span>07:00</span></td><td><div class=\"schedule-title\">Two</div>"
       "<div class=\"program-meta\">Meta two</div></td></tr></table>",
       "06:00|Two|Meta two||\n"},
      {"a title text before any A gives a title and no link",
       "<table><tr><td class=\"time\">06:00</td><td><div class=\"schedule-title\">Plain"
       "<a href=\"/shows/x/\">more</a></div></td></tr></table>",
       "06:00|Plain|||\n"},
      {"of several A in the title block the last gives the link, its text the title",
       "<table><tr><td class=\"time\">06:00</td><td><div class=\"schedule-title\">"
       "<a href=\"/a/\"></a><a href=\"/b/\">B</a></div></td></tr></table>",
       "06:00|B|||about:/b/\n"},
      {"only the first text after a marker; an A after another marker drops its text",
       "<table><tr><td class=\"time\">06:00</td><td>"
       "<div class=\"program-meta\">Meta<b>bold</b>tail</div>"
       "<div class=\"schedule-description\"><a href=\"/d/\">Desc</a></div></td></tr></table>",
       "06:00||Meta||\n"},
      {"texts before the first time cell are dropped; a class of two words marks nothing",
       "<div class=\"schedule-title\"><a href=\"/early/\">Early</a></div>"
       "<table><tr><td class=\"time\">06:00</td><td><div class=\"schedule-title wide\">Wide</div>"
       "<div class=\"schedule-description\">Desc</div></td></tr></table>",
       "06:00|||Desc|\n"},
      {"an empty time cell or one of another class opens nothing",
       "<table><tr><td class=\"time\"></td><td class=\"time-slot\">07:00</td>"
       "<td><div class=\"schedule-title\">T</div></td></tr></table>",
       ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(ReadListing(c.html), c.records) << c.what;
}

TEST(SptiTelecastPageTest, TakesTheFirstTextOfTheRecapThroughParagraphsOnly) {
  // P lets the wait for the recap's text go on, while a SPAN or another DIV ends the walk, so
  // After is not taken. The class must be side-recap exactly; a second word makes it another
  // block.
  const struct {
    const char* what;
    const char* html;
    const char* pageText;
  } kCases[] = {
      {"the first paragraph of the recap",
       "<p>Before</p><div class=\"side-recap\"><p>First.</p><p>Second.</p></div>", "First."},
      {"a text right at the recap's start", "<div class=\"side-recap\">Direct</div>", "Direct"},
      {"a SPAN at the recap's start ends the walk",
       "<div class=\"side-recap\"><span>In a span</span></div>", ""},
      {"a DIV after an empty recap ends the walk",
       "<div class=\"side-recap\"></div><div><p>After</p></div>", ""},
      {"no recap block", "<div class=\"side-recap wide\"><p>Wide</p></div><p>Text</p>", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(PageTextOf(BuiltInSite("spti"), c.html), c.pageText) << c.what;
  }
}

TEST(SptiDayAddressTest, MonthWithZeroDayWithBlank) {
  const SiteDefinition& site = BuiltInSite("spti");
  // Month 3 is padded with a zero and day 5 with a blank, giving 03/ 5; the second date has two
  // digits in both and needs no padding.
  EXPECT_EQ(DayPageAddress(site, "http://axn.test", {5, 3, "March", 2010}),
            "http://axn.test/shows/schedule/ajax/03/ 5/2010/1");
  EXPECT_EQ(DayPageAddress(site, "http://axn.test", {21, 12, "December", 2010}),
            "http://axn.test/shows/schedule/ajax/12/21/2010/1");
}

class SptiSiteTest : public SiteDayTest {};

TEST_F(SptiSiteTest, WritesEachTelecastWithSomethingToSay) {
  const std::string base = "http://axn.test";
  // The 07:00 row has only a time and is left out of the block. The link at 09:00, joined to the
  // base, would turn axn.test into a user name and evil.test into the host, so Film is written
  // from the listing alone.
  client_.pages[base + "/shows/schedule/ajax/03/ 5/2010/1"] =
      "<table>"
      "<tr><td class=\"time\">06:00</td><td><div class=\"schedule-title\">"
      "<a href=\"/shows/sg1/\">SG-1</a></div><div class=\"program-meta\">Season 5</div>"
      "<div class=\"schedule-description\">A planet.</div></td></tr>"
      "<tr><td class=\"time\">07:00</td><td></td></tr>"
      "<tr><td class=\"time\">08:00</td><td><div class=\"schedule-title\">"
      "<a href=\"\">News</a></div></td></tr>"
      "<tr><td class=\"time\">09:00</td><td><div class=\"schedule-title\">"
      "<a href=\"@evil.test/x\">Film</a></div><div class=\"program-meta\">USA</div></td></tr>"
      "<tr><td class=\"time\">10:00</td><td><div class=\"schedule-title\">"
      "<a href=\"/shows/dw/\"></a></div></td></tr>"
      "</table>";
  client_.pages[base + "/shows/sg1/"] = "<div class=\"side-recap\"><p>Recap one.</p></div>";
  client_.pages[base] = "<div class=\"side-recap\"><p>Start page.</p></div>";
  // This UTF-8 word is all that the 10:00 record has besides its time, and it is enough to have it
  // written, with an empty title and the word in CP1251.
  client_.pages[base + "/shows/dw/"] =
      "<div class=\"side-recap\"><p>\xD0\x94\xD0\xBE\xD0\xBA\xD1\x82\xD0\xBE\xD1\x80</p></div>";
  ChannelEntry entry{"AXN SciFi", OnSite};

  const SiteDay read = Read("spti", base);

  // Below the title come the description, the meta text and the page's text, in this order and not
  // in that of the listing, where Season 5 stands before A planet.
  EXPECT_EQ(Written(read, entry), Heading("AXN SciFi") +
                                      "06:00 SG-1\n*** A planet.\n*** Season 5\n*** Recap one.\n"
                                      "08:00 News\n*** Start page.\n"
                                      "09:00 Film\n*** USA\n"
                                      "10:00 \n*** \xC4\xEE\xEA\xF2\xEE\xF0\n");
  // A link of six characters leads to the base address itself; one that would leave the site
  // is not followed.
  EXPECT_EQ(client_.requested,
            (std::vector<std::string>{base + "/shows/schedule/ajax/03/ 5/2010/1",
                                      base + "/shows/sg1/", base, base + "/shows/dw/"}));
  EXPECT_EQ(pages_, 4);
  // Read is not given the entry, so SiteAnnounces is added within Written, which has to run before
  // this check.
  EXPECT_EQ(entry.flags, OnSite | SiteAnnounces);
}

}  // namespace
}  // namespace tvsched
