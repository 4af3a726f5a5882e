#include "sites/firstch_reader.h"

#include <gtest/gtest.h>

#include "html/html_engine.h"
#include "sites/site_test_support.h"

namespace tvsched {
namespace {

// "time|link", one record a line.
std::string Records(const std::vector<FirstChFamily::Telecast>& telecasts) {
  std::string text;
  for (const FirstChFamily::Telecast& t : telecasts) text += t.time + "|" + t.link + "\n";
  return text;
}

std::string ReadDayPage(const std::string& html) {
  std::vector<FirstChFamily::Telecast> telecasts;
  FirstChFamily::DayVisitor visitor(telecasts);
  Walk(ParseHtml(html), visitor);
  return Records(telecasts);
}

TEST(FirstChDayVisitorTest, ATextStartingWithATimeOpensARecord) {
  // An hour of one or two digits, a colon and a digit are enough, and a blank may precede the hour
  // or follow the colon. The text is kept as it came, so " 9:5" stays " 9:5".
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

TEST(FirstChDayVisitorTest, OnlyTheNodeRightAfterTheTimeGivesTheLink) {
  // The node after a time text is used up whatever it is. In the last case "22:00 Film" follows
  // "21:30" directly, so it opens no record of its own, and the link behind it is lost as well.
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

TEST(FirstChTelecastVisitorTest, JoinsTheTextsBeforeTheFirstParagraph) {
  // A run of BRs puts one "| " before the next text, even when no text came earlier; other
  // elements add no separator.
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
    std::string pageText;
    FirstChFamily::TelecastVisitor visitor(pageText);
    Walk(ParseHtml(c.html), visitor);
    EXPECT_EQ(pageText, c.pageText) << c.what;
  }
}

TEST(FirstChDateTextTest, DayAsItIsMonthWithBlank) {
  // The month is padded to two places with a blank, the day is not: 5 and 3 give "5. 3.2010".
  EXPECT_EQ(FirstChDateText({5, 3, "March", 2010}), "5. 3.2010");
  EXPECT_EQ(FirstChDateText({21, 12, "December", 2010}), "21.12.2010");
}

class FirstChReaderTest : public SiteDayTest {};

TEST_F(FirstChReaderTest, WritesTheTimeTextAndThePageTextOfEachTelecastWithAPageText) {
  const std::string base = "http://1tv.test";
  const std::string day = base + "/owa/win/one_wap.shed?inzone=0&p_date=5. 3.2010";
  const std::string prog = "http://pages.1tv.test/owa/win/one_wap.prog?id=";
  client_.pages[day] = "Schedule<br>05:00 Morning<a href=\"" + prog + "1\">&raquo;</a>" +
                       "<br>09:00 News<br>09:50 Health<a href=\"" + prog + "2\">&raquo;</a>" +
                       "<br>21:00 Time<a href=\"" + prog + "3\">&raquo;</a>";
  client_.pages[prog + "1"] = "Coffee<br>and news.<p>Back</p>";
  client_.pages[prog + "2"] = "<p>Nothing before the paragraph.</p>";
  client_.pages[prog + "3"] = "<a href=\"/\">Main</a> news";
  ChannelEntry entry{"First Channel", OnSite};

  const SiteDay read = Read<FirstChFamily>(base);

  // Two telecasts are missing: 09:00 has no link, and the page of 09:50 starts with a paragraph,
  // so neither has a page text. The second page is still fetched and counted.
  EXPECT_EQ(Written(read, entry), Heading("First Channel") +
                                      "05:00 Morning\nCoffee| and news.\n"
                                      "21:00 Time\nMain news\n");
  // The links are whole addresses, followed as they are, also to another host.
  EXPECT_EQ(client_.requested, (std::vector<std::string>{day, prog + "1", prog + "2", prog + "3"}));
  EXPECT_EQ(pages_, 4);
  EXPECT_EQ(entry.flags, OnSite | SiteAnnounces);
}

}  // namespace
}  // namespace tvsched
