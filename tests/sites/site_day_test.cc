// What the four built-in channel site definitions share: the counting of pages, a day page that
// does not come, and the cancellation of the telecast pages.

#include "sites/site_day.h"

#include <gtest/gtest.h>

#include <ostream>

#include "sites/site_test_support.h"

namespace tvsched {
namespace {

// One reader with a day of two linked telecasts, "One" and "Two", whose pages both say "Told."
struct Family {
  const char* name;
  const char* label;  // also the channel's name
  const char* key;    // the built-in definition
  std::string base;
  std::string dayUrl;
  std::string dayPage;
  std::string quietDayPage;  // a day whose only telecast has a time and nothing else
  std::string firstUrl;
  std::string secondUrl;
  std::string telecastPage;
  // The landmarks: a day with nothing on (understood where the site has a listing block of its
  // own), the day page with its markup changed as sites change it, and a telecast page with
  // its text block renamed.
  std::string emptyDayPage;
  bool emptyDayUnderstood;
  std::string changedDayPage;
  std::string changedTelecastPage;
};

// GoogleTest finds this function by the argument's type and prints the name in its messages
// instead of the object's bytes.
void PrintTo(const Family& family, std::ostream* out) { *out << family.name; }

std::vector<Family> Families() {
  const std::string spti = "http://axn.test";
  const std::string universal = "http://syfy.test";
  const std::string hallmark = "http://hallmark.test";
  const std::string firstCh = "http://1tv.test";
  auto sptiRow = [](const char* time, const std::string& title) {
    return "<tr><td class=\"time\">" + std::string(time) + "</td><td>" + title + "</td></tr>";
  };
  auto universalRow = [](const char* time, const std::string& title) {
    return "<tr class=\"summary-item\"><td class=\"start-time\">" + std::string(time) +
           "</td><td>" + title + "</td></tr>";
  };
  auto hallmarkCell = [](const char* time, const std::string& title) {
    return "<td class=\"listing2\"><div class=\"listings_time\">" + std::string(time) + "</div>" +
           title + "</td>";
  };
  return {
      {"Spti", "AXN SciFi", "spti", spti, spti + "/shows/schedule/ajax/03/ 5/2010/1",
       "<table>" +
           sptiRow("06:00", "<div class=\"schedule-title\"><a href=\"/shows/one/\">One</a></div>") +
           sptiRow("07:00", "<div class=\"schedule-title\"><a href=\"/shows/two/\">Two</a></div>") +
           "</table>",
       "<table>" + sptiRow("06:00", "") + "</table>", spti + "/shows/one/", spti + "/shows/two/",
       "<div class=\"side-recap\"><p>Told.</p></div>",
       "<table class=\"schedule\"><tr class=\"schedule-head\"><th>Time</th></tr></table>", true,
       "<table class=\"schedule\"><tr><td class=\"start\">06:00</td><td>One</td></tr></table>",
       "<div class=\"recap\"><p>Told.</p></div>"},
      {"Universal", "SyFy Universal", "universal", universal,
       universal + "/schedule/year/2010/month/ 3/day/5",
       "<table>" + universalRow("06:00", "<h4><a href=\"/programmes/one\">One</a></h4>") +
           universalRow("07:00", "<h4><a href=\"/programmes/two\">Two</a></h4>") + "</table>",
       "<table>" + universalRow("06:00", "") + "</table>", universal + "/programmes/one",
       universal + "/programmes/two", "<div class=\"inner-container\"><p>Told.</p></div>",
       "<table class=\"schedule-listing\"><thead><tr><th>Time</th></tr></thead></table>", true,
       "<table class=\"listing\"><tr class=\"item\"><td class=\"time\">06:00</td></tr></table>",
       "<div class=\"container\"><p>Told.</p></div>"},
      {"Hallmark", "Hallmark", "hallmark", hallmark,
       hallmark + "/listings_by_day.aspx?Day= 5-March-2010",
       "<table><tr>" +
           hallmarkCell("06:00", "<div class=\"h1\"><a href=\"/program.aspx?id=1\">One</a></div>") +
           hallmarkCell("07:00", "<div class=\"h1\"><a href=\"/program.aspx?id=2\">Two</a></div>") +
           "</tr></table>",
       "<table><tr>" + hallmarkCell("06:00", "") + "</tr></table>", hallmark + "/program.aspx?id=1",
       hallmark + "/program.aspx?id=2", "<div id=\"copy_area\">Told.</div>",
       "<table class=\"listings\"></table>", true,
       "<table class=\"listings\"><tr><td class=\"listing\"><div class=\"time\">06:00</div>"
       "</td></tr></table>",
       "<div id=\"copy\">Told.</div>"},
      {"FirstCh", "First Channel", "firstch", firstCh,
       firstCh + "/owa/win/one_wap.shed?inzone=0&p_date=5. 3.2010",
       "06:00 One<a href=\"" + firstCh +
           "/owa/win/one_wap.prog?id=1\">&raquo;</a><br>07:00 Two<a href=\"" + firstCh +
           "/owa/win/one_wap.prog?id=2\">&raquo;</a>",
       "06:00 One", firstCh + "/owa/win/one_wap.prog?id=1", firstCh + "/owa/win/one_wap.prog?id=2",
       "Told.<p>More</p>", "<b>First Channel</b><br>Programmes of 5 March", false,
       "<br>06.00 One<a href=\"" + firstCh + "/owa/win/one_wap.prog?id=1\">&raquo;</a>",
       "Told.<div>More</div>"},
  };
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  // The search resumes one character after each match, so overlapping matches would count too;
  // "Told." cannot overlap itself.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

class SiteReaderTest : public SiteDayTest, public ::testing::WithParamInterface<Family> {
 protected:
  // Both telecast addresses get the same page, so the number of "Told." in the output tells how
  // many telecast pages were used. Without this call every address answers empty.
  void ServeTheDay() {
    const Family& family = GetParam();
    client_.pages[family.dayUrl] = family.dayPage;
    client_.pages[family.firstUrl] = family.telecastPage;
    client_.pages[family.secondUrl] = family.telecastPage;
  }

  SiteDay ReadTheDay() { return Read(GetParam().key, GetParam().base); }

  // Starts with OnSite alone, so a SiteAnnounces flag found later was set by the test's own day.
  ChannelEntry entry_{GetParam().label, OnSite};
};

TEST_P(SiteReaderTest, ReadsTheDayPageThenEachTelecastPageCountingEach) {
  ServeTheDay();
  const SiteDay day = ReadTheDay();
  EXPECT_EQ(pages_, 3);
  EXPECT_EQ(client_.requested, (std::vector<std::string>{GetParam().dayUrl, GetParam().firstUrl,
                                                         GetParam().secondUrl}));
  // Written settles a copy of the day but changes entry_ itself, so the flags are checked after
  // this call.
  const std::string written = Written(day, entry_);
  EXPECT_EQ(written.find(Heading(GetParam().label)), 0u);
  EXPECT_EQ(Count(written, "Told."), 2);
  EXPECT_EQ(entry_.flags, OnSite | SiteAnnounces);
}

TEST_P(SiteReaderTest, ADayWithNothingToWriteLeavesNoTrace) {
  client_.pages[GetParam().dayUrl] = GetParam().quietDayPage;
  const SiteDay day = ReadTheDay();
  EXPECT_EQ(client_.requested, std::vector<std::string>{GetParam().dayUrl});
  EXPECT_EQ(pages_, 1);
  EXPECT_EQ(Written(day, entry_), "");
  EXPECT_EQ(entry_.flags, OnSite);
}

TEST_P(SiteReaderTest, ADayPageThatDoesNotComeIsCountedAndGivesNothing) {
  const SiteDay day = ReadTheDay();
  // No page is served, so the loader uses up the 30 tries its retry policy allows. They are tries
  // at one page, which is why the count below is 1.
  EXPECT_EQ(client_.requested, std::vector<std::string>(30, GetParam().dayUrl));
  EXPECT_EQ(pages_, 1);
  EXPECT_TRUE(day.items.empty());
  EXPECT_EQ(Written(day, entry_), "");
  EXPECT_EQ(entry_.flags, OnSite);
}

TEST_P(SiteReaderTest, ACancelEndsTheTelecastPagesButNotTheWriting) {
  ServeTheDay();
  // The cancel flag is raised during the fetch of the first telecast page, and that page still
  // arrives. Its text is therefore kept and written, while the second page is never asked for: two
  // pages are counted and "Told." appears once, under the usual heading.
  client_.cancelAt = GetParam().firstUrl;
  const SiteDay day = ReadTheDay();
  EXPECT_EQ(client_.requested, (std::vector<std::string>{GetParam().dayUrl, GetParam().firstUrl}));
  EXPECT_EQ(pages_, 2);
  const std::string written = Written(day, entry_);
  EXPECT_EQ(written.find(Heading(GetParam().label)), 0u);
  EXPECT_EQ(Count(written, "Told."), 1);
  EXPECT_EQ(entry_.flags, OnSite | SiteAnnounces);
}

TEST_P(SiteReaderTest, TellsWhetherEachPageHeldItsLandmarks) {
  const Family& family = GetParam();
  const struct {
    const char* name;
    std::string dayPage;
    std::string telecastPage;
    std::vector<bool> understood;  // the day page's, then each telecast page's
  } kCases[] = {
      {"the pages as the site writes them",
       family.dayPage,
       family.telecastPage,
       {true, true, true}},
      {"a day with nothing on", family.emptyDayPage, "", {family.emptyDayUnderstood}},
      {"the day page changed", family.changedDayPage, "", {false}},
      {"the telecast pages changed",
       family.dayPage,
       family.changedTelecastPage,
       {true, false, false}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    read_.clear();
    client_.pages = {{family.dayUrl, c.dayPage},
                     {family.firstUrl, c.telecastPage},
                     {family.secondUrl, c.telecastPage}};
    ReadTheDay();
    std::vector<bool> understood;
    for (const PageRead& page : read_) {
      EXPECT_TRUE(page.fromSite) << page.url;
      EXPECT_EQ(page.kind, page.url == family.dayUrl ? PageKind::Listing : PageKind::Telecast);
      understood.push_back(page.understood);
    }
    EXPECT_EQ(understood, c.understood);
  }
}

// The last argument names each test after its reader instead of by index. GoogleTest requires such
// names to be unique and free of blanks, so the short name is used, not the label.
INSTANTIATE_TEST_SUITE_P(Readers, SiteReaderTest, ::testing::ValuesIn(Families()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tvsched
