#include <gtest/gtest.h>

#include "sites/site_test_support.h"

namespace tvsched {
namespace {

// "time|link", one telecast a line.
std::string ReadDayPage(const std::string& html) {
  return TelecastLines(BuiltInSite("firstch"), html, {"time", "link"});
}

TEST(FirstChDayPageTest, ATextStartingWithATimeOpensARecord) {
  const struct {
    const char* text;
    bool isTime;
  } kCases[] = {
      {"07:30", true}, {"7:05 Title", true}, {" 9:5", true},         {"12: 30 News", true},
      {"0730", false}, {"123:00", false},    {"words 07:30", false}, {"07.30 Title", false},
  };
  for (const auto& c : kCases) {
    const std::string link = "http://1tv.test/owa/win/one_wap.prog?id=1";
    const std::string records =
        ReadDayPage("<br>" + std::string(c.text) + "<a href=\"" + link + "\">&raquo;</a>");
    EXPECT_EQ(records, c.isTime ? std::string(c.text) + "|" + link + "\n" : "") << c.text;
  }
}

TEST(FirstChDayPageTest, OnlyTheNodeRightAfterTheTimeGivesTheLink) {
  const struct {
    const char* what;
    const char* html;
    const char* records;
  } kCases[] = {
      {"a site-relative link comes as the engine reports it",
       "05:00 Morning<a href=\"/prog?id=1\">&raquo;</a>", "05:00 Morning|about:/prog?id=1\n"},
      {"a BR, an I or a text after the time text: no link, and that text is no time",
       "09:00 News<br><a href=\"/x\">x</a>12:00 News<i>subtitled</i><a href=\"/y\">y</a>"
       "<b>21:30</b>22:00 Film<a href=\"/z\">z</a>",
       "09:00 News|\n12:00 News|\n21:30|\n"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ReadDayPage(c.html), c.records) << c.what;
}

TEST(FirstChTelecastPageTest, JoinsTheTextsBeforeTheFirstParagraph) {
  const struct {
    const char* what;
    const char* html;
    const char* pageText;
  } kCases[] = {
      {"a text in a link, a BR, a text, then a P", "<a href=\"/\">T1</a><br>T2<p>T3</p>Later",
       "T1| T2"},
      {"texts in other elements are joined as they are; two breaks give one bar",
       "One<b>Two</b><br><br>Three", "OneTwo| Three"},
      {"a BR before the first text", "<br>First", "| First"},
      {"a page that starts with a P", "<p>Text</p>", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(PageTextOf(BuiltInSite("firstch"), c.html), c.pageText) << c.what;
  }
}

TEST(FirstChDayAddressTest, DayAsItIsMonthWithBlank) {
  const SiteDefinition& site = BuiltInSite("firstch");
  EXPECT_EQ(DayPageAddress(site, "http://1tv.test", {5, 3, "March", 2010}),
            "http://1tv.test/owa/win/one_wap.shed?inzone=0&p_date=5. 3.2010");
  EXPECT_EQ(DayPageAddress(site, "http://1tv.test", {21, 12, "December", 2010}),
            "http://1tv.test/owa/win/one_wap.shed?inzone=0&p_date=21.12.2010");
}

class FirstChSiteTest : public SiteDayTest {};

TEST_F(FirstChSiteTest, WritesTheTimeTextAndThePageTextOfEachTelecastWithAPageText) {
  const std::string base = "http://1tv.test";
  const std::string day = base + "/owa/win/one_wap.shed?inzone=0&p_date=5. 3.2010";
  const std::string prog = base + "/owa/win/one_wap.prog?id=";
  const std::string elsewhere = "http://1tv.test.other.test/owa/win/one_wap.prog?id=4";
  client_.pages[day] = "Schedule<br>05:00 Morning<a href=\"" + prog + "1\">&raquo;</a>" +
                       "<br>09:00 News<br>09:50 Health<a href=\"" + prog + "2\">&raquo;</a>" +
                       "<br>21:00 Time<a href=\"" + prog + "3\">&raquo;</a>" +
                       "<br>22:00 Elsewhere<a href=\"" + elsewhere + "\">&raquo;</a>" +
                       "<br>23:00 Relative<a href=\"/owa/win/one_wap.prog?id=5\">&raquo;</a>";
  client_.pages[prog + "1"] = "Coffee<br>and news.<p>Back</p>";
  client_.pages[prog + "2"] = "<p>Nothing before the paragraph.</p>";
  client_.pages[prog + "3"] = "<a href=\"/\">Main</a> news";
  client_.pages[elsewhere] = "Not read.";
  ChannelEntry entry{"First Channel", OnSite};

  const SiteDay read = Read("firstch", base);

  EXPECT_EQ(Written(read, entry), Heading("First Channel") +
                                      "05:00 Morning\nCoffee| and news.\n"
                                      "21:00 Time\nMain news\n");
  // The links are whole addresses, followed as they are when they lead to a page of the site;
  // one to another host, or a path, is not followed.
  EXPECT_EQ(client_.requested, (std::vector<std::string>{day, prog + "1", prog + "2", prog + "3"}));
  EXPECT_EQ(pages_, 4);
  EXPECT_EQ(entry.flags, OnSite | SiteAnnounces);
}

}  // namespace
}  // namespace tvsched
