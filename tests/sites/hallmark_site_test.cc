#include <gtest/gtest.h>

#include "sites/site_test_support.h"

namespace tvsched {
namespace {

// "time|title|description|link", one telecast a line.
std::string ReadListing(const std::string& html) {
  return TelecastLines(BuiltInSite("hallmark"), html, {"time", "title", "description", "link"});
}

// A listing table with one "listing2" cell per argument.
std::string Cells(std::initializer_list<std::string> cells) {
  std::string html = "<table><tr>";
  for (const std::string& cell : cells) html += "<td class=\"listing2\">" + cell + "</td>";
  return html + "</tr></table>";
}

TEST(HallmarkDayPageTest, TheDescriptionIsTheTextRightAfterTheTitle) {
  const std::string time = "<div class=\"listings_time\">06:00</div>";
  const struct {
    const char* what;
    std::string html;
    const char* records;
  } kCases[] = {
      {"a linked title and the text after it",
       Cells(
           {time + "<div class=\"h1\"><a href=\"/program.aspx?id=1\">Prairie</a>A family.</div>"}),
       "06:00|Prairie|A family.|about:/program.aspx?id=1\n"},
      {"a DIV of another class between title and text",
       Cells({time + "<div class=\"h1\">Prairie</div><div class=\"info\">A family.</div>"}),
       "06:00|Prairie|A family.|\n"},
      {"a BR between title and text: no description",
       Cells({time + "<div class=\"h1\">Jane Doe<br>Short.</div>"}), "06:00|Jane Doe||\n"},
      {"a cell ends at the first node outside it",
       "<table><tr><td class=\"listing2\">" + time +
           "</td><td><div class=\"h1\">Next cell</div></td></tr></table>"
           "<div class=\"h1\">Outside</div>",
       "06:00|||\n"},
      {"a cell without a time block fills the record of the cell before",
       Cells({time + "<div class=\"h1\">One</div>", "<div class=\"h1\">Two</div>Two text."}),
       "06:00|Two|Two text.|\n"},
      {"a SPAN in the time block opens no record; an H1 element is no title block",
       Cells({"<div class=\"listings_time\"><span>06:00</span></div>",
              time + "<h1>Heading</h1><div class=\"h1 big\">Big</div>"}),
       "06:00|||\n"},
      {"a cell class of two words is no listing cell",
       "<table><tr><td class=\"listing2 odd\">" + time + "</td></tr></table>", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(ReadListing(c.html), c.records) << c.what;
}

TEST(HallmarkTelecastPageTest, JoinsTheContainersTextsWithBars) {
  const struct {
    const char* what;
    const char* html;
    const char* pageText;
  } kCases[] = {
      {"a text, a BR, a text and a SPAN with a text",
       "<p>Menu</p><div id=\"copy_area\">T1<br>T2<span>T3</span></div>", "T1| T2| T3"},
      {"a container that starts with a SPAN", "<div id=\"copy_area\"><span>First</span>Rest</div>",
       "| FirstRest"},
      {"P and B add nothing; two breaks give one bar",
       "<div id=\"copy_area\"><p>One</p><p>Two <b>bold</b></p><br><br>Three</div>",
       "OneTwo bold| Three"},
      {"the walk ends after the container",
       "<div id=\"copy_area\"><div>In</div></div><div>Out</div>", "| In"},
      {"the container is found by its id", "<div class=\"copy_area\">Text</div>", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(PageTextOf(BuiltInSite("hallmark"), c.html), c.pageText) << c.what;
  }
}

TEST(HallmarkDayAddressTest, DayWithBlankAndTheMonthsName) {
  const SiteDefinition& site = BuiltInSite("hallmark");
  EXPECT_EQ(DayPageAddress(site, "http://hallmark.test", {5, 3, "March", 2010}),
            "http://hallmark.test/listings_by_day.aspx?Day= 5-March-2010");
  EXPECT_EQ(DayPageAddress(site, "http://hallmark.test", {21, 12, "December", 2010}),
            "http://hallmark.test/listings_by_day.aspx?Day=21-December-2010");
}

class HallmarkSiteTest : public SiteDayTest {};

TEST_F(HallmarkSiteTest, ThePageTextStandsBeforeTheDescription) {
  const std::string base = "http://hallmark.test";
  const std::string day = base + "/listings_by_day.aspx?Day= 5-March-2010";
  auto cell = [](const std::string& time, const std::string& title) {
    return "<div class=\"listings_time\">" + time + "</div><div class=\"h1\">" + title + "</div>";
  };
  client_.pages[day] = Cells({
      cell("06:00", "<a href=\"/program.aspx?id=1\">Prairie</a>A family."),
      cell("07:00", "<a href=\"/program.aspx?id=2\">Dr Quinn</a>A doctor."),
      cell("08:00", "Poirot"),
      cell("09:00", "<a href=\"/program.aspx?id=3\"></a>"),
      "<div class=\"listings_time\">10:00</div>",
  });
  client_.pages[base + "/program.aspx?id=1"] = "<div id=\"copy_area\">Long<br>text.</div>";
  client_.pages[base + "/program.aspx?id=2"] = "<div>No container.</div>";
  client_.pages[base + "/program.aspx?id=3"] = "<div id=\"copy_area\"><p>Page only.</p></div>";
  ChannelEntry entry{"Hallmark", OnSite};

  const SiteDay read = Read("hallmark", base);

  EXPECT_EQ(Written(read, entry), Heading("Hallmark") +
                                      "06:00 Prairie\n*** Long| text.\n"
                                      "07:00 Dr Quinn\n*** A doctor.\n"
                                      "08:00 Poirot\n"
                                      "09:00 \n*** Page only.\n");
  EXPECT_EQ(client_.requested,
            (std::vector<std::string>{day, base + "/program.aspx?id=1", base + "/program.aspx?id=2",
                                      base + "/program.aspx?id=3"}));
  EXPECT_EQ(pages_, 4);
  EXPECT_EQ(entry.flags, OnSite | SiteAnnounces);
}

}  // namespace
}  // namespace tvsched
