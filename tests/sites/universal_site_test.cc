/*
 * Pins down what the built-in definition with the key universal takes from listing rows and
 * telecast pages, and how it turns a date into an address. The snippet cases run the visitors
 * alone, so a changed rule shows up there first, with the words of the case that broke. The
 * fixture test joins the steps: the day page gives the records and their links, the linked pages
 * add their texts, and settling and writing turn the result into the channel's block.
 */
#include <gtest/gtest.h>

#include "sites/site_test_support.h"

namespace tvsched {
namespace {

// "time|title|description|link", one telecast a line.
std::string ReadListing(const std::string& html) {
  return TelecastLines(BuiltInSite("universal"), html, {"time", "title", "description", "link"});
}

TEST(UniversalDayPageTest, ReadsTheRowsOneMarkerAtATime) {
  // Inside a row a marker waits for the next text. A TD or P of another class passes the wait on,
  // so in the sixth case 06:00 is taken from the cell after the empty one; a SPAN drops it, and an
  // A keeps it only for a title. Leaving a row stops the reading until the next summary-item, but
  // the record stays open: a row without a time overwrites One and First with Two and Second.
  const struct {
    const char* what;
    const char* html;
    const char* records;
  } kCases[] = {
      {"a full row",
       "<table><tr class=\"summary-item\"><td class=\"start-time\">06:00</td><td>"
       "<h4><a href=\"/programmes/w13\">Warehouse 13</a></h4>"
       "<p class=\"description\">Agents.</p></td></tr></table>",
       "06:00|Warehouse 13|Agents.|about:/programmes/w13\n"},
      {"a row ends at the first node outside it, which may start the next row",
       "<table><tr class=\"summary-item\"><td class=\"start-time\">06:00</td></tr>"
       "<tr class=\"summary-item\"><td class=\"start-time\">07:00</td></tr>"
       "<tr><td class=\"start-time\">08:00</td><td><h4>Outside</h4></td></tr></table>"
       "<h4>After</h4>",
       "06:00|||\n07:00|||\n"},
      {"a row without a start-time cell fills the record of the row before",
       "<table><tr class=\"summary-item\"><td class=\"start-time\">06:00</td>"
       "<td><h4>One</h4><p class=\"description\">First.</p></td></tr>"
       "<tr class=\"summary-item\"><td><h4>Two</h4><p class=\"description\">Second.</p></td></tr>"
       "<tr class=\"summary-item\"><td class=\"start-time\">08:00</td><td><h4>Three</h4></td></tr>"
       "</table>",
       "06:00|Two|Second.|\n08:00|Three||\n"},
      {"a SPAN in the time cell opens no record",
       "<table><tr class=\"summary-item\"><td class=\"start-time\"><span>06:00</span></td>"
       "<td><h4>Lost</h4></td></tr></table>",
       ""},
      {"a TD or P of another class keeps the marker; an A keeps only the title marker",
       "<table><tr class=\"summary-item\"><td class=\"start-time\"><p>06:00</p></td>"
       "<td><h4>Eureka<a href=\"/programmes/e\">more</a></h4>"
       "<p class=\"description\"><a href=\"/programmes/d\">Desc</a></p></td></tr></table>",
       "06:00|Eureka||\n"},
      {"after an empty marker a TD or P of another class passes the marker on",
       "<table><tr class=\"summary-item\"><td class=\"start-time\"></td><td class=\"x\">06:00</td>"
       "<td><h4></h4><p class=\"sub\">Title</p></td></tr></table>",
       "06:00|Title||\n"},
      {"a row class of two words is no row",
       "<table><tr class=\"summary-item odd\"><td class=\"start-time\">06:00</td></tr></table>",
       ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(ReadListing(c.html), c.records) << c.what;
}

TEST(UniversalTelecastPageTest, TakesTheFirstTextAfterTheContainersFirstParagraph) {
  // Two steps are needed here: the container, then its first P. Intro comes before that P and is
  // skipped; after it even a text in a SPAN counts. Leaving the container gives up the search, so
  // Outside is not taken.
  const struct {
    const char* what;
    const char* html;
    const char* pageText;
  } kCases[] = {
      {"the first paragraph's text",
       "<p>Menu</p><div class=\"inner-container\">Intro<p>Body.</p><p>More.</p></div>", "Body."},
      {"an empty first paragraph, then a SPAN",
       "<div class=\"inner-container\"><p></p><span>Reality.</span></div>", "Reality."},
      {"no paragraph inside the container",
       "<div class=\"inner-container\"><div>Text</div></div><p>Outside</p>", ""},
      {"no text after the paragraph inside the container",
       "<div class=\"inner-container\"><p></p></div><p>Outside</p>", ""},
      {"no container", "<div class=\"inner-container wide\"><p>Wide</p></div>", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(PageTextOf(BuiltInSite("universal"), c.html), c.pageText) << c.what;
  }
}

TEST(UniversalDayAddressTest, MonthWithBlankDayAsItIs) {
  // Month 3 is padded with a blank and day 5 is not padded at all, giving month/ 3/day/5;
  // two-digit values stand as they are.
  const SiteDefinition& site = BuiltInSite("universal");
  EXPECT_EQ(DayPageAddress(site, "http://syfy.test", {5, 3, "March", 2010}),
            "http://syfy.test/schedule/year/2010/month/ 3/day/5");
  EXPECT_EQ(DayPageAddress(site, "http://syfy.test", {21, 12, "December", 2010}),
            "http://syfy.test/schedule/year/2010/month/12/day/21");
}

class UniversalSiteTest : public SiteDayTest {};

TEST_F(UniversalSiteTest, WritesEachTelecastWithSomethingToSay) {
  const std::string base = "http://syfy.test";
  const std::string day = base + "/schedule/year/2010/month/ 3/day/5";
  // Every row built here has a start time, so one with empty cells still opens a record, which
  // then holds a time and nothing else.
  auto row = [](const std::string& time, const std::string& cells) {
    return "<tr class=\"summary-item\"><td class=\"start-time\">" + time + "</td><td>" + cells +
           "</td></tr>";
  };
  client_.pages[day] = "<table>" +
                       row("06:00",
                           "<h4><a href=\"/programmes/w13\">Warehouse 13</a></h4>"
                           "<p class=\"description\">Agents.</p>") +
                       row("07:00", "<h4><a href=\"/programmes/eureka\">Eureka</a></h4>") +
                       row("08:00", "") + row("09:00", "<h4><a href=\"/programmes/gh\"></a></h4>") +
                       "</table>";
  client_.pages[base + "/programmes/w13"] = "<div class=\"inner-container\"><p>Secrets.</p></div>";
  // Without the container this page gives no text, and Eureka is written with its title alone. The
  // body must not be empty, or the client would report an empty answer and the loader would ask
  // again.
  client_.pages[base + "/programmes/eureka"] = "<div><p>No container.</p></div>";
  // The link to this page has no text, so the page's text is all the 09:00 record has besides its
  // time; that is enough to write it, with an empty title.
  client_.pages[base + "/programmes/gh"] = "<div class=\"inner-container\"><p>Reality.</p></div>";
  ChannelEntry entry{"SyFy Universal", OnSite};

  const SiteDay read = Read("universal", base);

  EXPECT_EQ(Written(read, entry), Heading("SyFy Universal") +
                                      "06:00 Warehouse 13\n*** Agents.\n*** Secrets.\n"
                                      "07:00 Eureka\n"
                                      "09:00 \n*** Reality.\n");
  // The 08:00 row has no link and asks for nothing. Comparing the whole list also shows that the
  // pages are fetched in listing order, each once.
  EXPECT_EQ(client_.requested,
            (std::vector<std::string>{day, base + "/programmes/w13", base + "/programmes/eureka",
                                      base + "/programmes/gh"}));
  // The page without a container counts as read too: the day page and three telecast pages make 4.
  EXPECT_EQ(pages_, 4);
  EXPECT_EQ(entry.flags, OnSite | SiteAnnounces);
}

}  // namespace
}  // namespace tvsched
