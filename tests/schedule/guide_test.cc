/*
 * Checks how listings of one day become a guide with exact moments, and how that guide becomes
 * XMLTV text. Days go into a GuideCollector through Write, each under its date: channel listings
 * first, then the site's items, which add text to programmes of the same channel and time. Build
 * then returns the Guide that the tests inspect. Times are compared as XMLTV strings, so a wrong
 * zone offset fails as plainly as a wrong hour. The last test fills a Guide by hand and checks the
 * whole document written from it.
 */
#include "schedule/guide.h"

#include <gtest/gtest.h>

#include "schedule/xmltv_writer.h"

namespace tvsched {
namespace {

// Needs Europe/Moscow in the system's zone database: the result is dereferenced without a look at
// the error.
SiteZone Moscow() {
  std::string error;
  return *SiteZone::Named("Europe/Moscow", error);
}

Programme At(const char* time, const char* title, const char* description = "") {
  Programme programme;
  programme.time = time;
  programme.title = title;
  programme.description = description;
  return programme;
}

// The XMLTV starts and stops of one channel's programmes, "START-STOP TITLE" a line.
std::string Times(const Guide& guide) {
  std::string text;
  for (const GuideChannel& channel : guide.channels) {
    for (const GuideProgramme& p : channel.programmes) {
      // A programme without a stop leaves nothing after the dash, so an open end reads "START-
      // TITLE".
      text += XmltvTime(p.start) + "-" + (p.stop ? XmltvTime(*p.stop) : "") + " " + p.title + "\n";
    }
  }
  return text;
}

TEST(SiteZoneTest, TheOffsetIsTheZonesAtThatMoment) {
  const SiteZone zone = Moscow();
  const struct {
    DayDate date;
    // Days added to the date before the clock time is applied: 31 December 2010 with 1 day and 30
    // minutes is 00:30 on 1 January 2011.
    int extraDays;
    // Minutes as the wall clock shows them, not time elapsed since midnight. On 31 October 2010
    // the value 4 * 60 must give 04:00, although five hours had passed by then.
    int minutes;
    const char* start;
  } kCases[] = {
      {{21, 5, "May", 2010}, 0, 6 * 60, "20100521060000 +0400"},      // summer time
      {{21, 1, "January", 2010}, 0, 6 * 60, "20100121060000 +0300"},  // winter time
      {{21, 10, "October", 2015}, 0, 6 * 60, "20151021060000 +0300"},
      {{21, 1, "January", 2013}, 0, 6 * 60, "20130121060000 +0400"},  // +0400 all year
      // The night Moscow left summer time: 02:59 was still summer, 03:00 came twice and is
      // taken at its first, a listing's 04:00 is winter time.
      {{30, 10, "October", 2010}, 1, 2 * 60 + 59, "20101031025900 +0400"},
      {{30, 10, "October", 2010}, 1, 4 * 60, "20101031040000 +0300"},
      {{31, 12, "December", 2010}, 1, 30, "20110101003000 +0300"},  // past midnight, new year
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(XmltvTime(zone.At(c.date, c.extraDays, c.minutes)), c.start) << c.start;
  }
  std::string error;
  // An unknown name gives no zone at all, with the reason in error, rather than falling back to
  // some other zone.
  EXPECT_FALSE(SiteZone::Named("Europe/Nowhere", error));
  EXPECT_EQ(error, "the system's zone database has no zone \"Europe/Nowhere\"");
}

// A clock time is one or two hour digits, a colon and exactly two minute digits, with nothing
// before or after. The -1 stands for "no value" and cannot be mistaken for a time, since valid
// results run from 0 to 1439.
TEST(GuideTest, ClockTimes) {
  const struct {
    const char* text;
    int minutes;
  } kCases[] = {{"6:00", 360}, {"06:05", 365}, {"23:59", 1439}, {"0:00", 0},
                {"24:00", -1}, {"6:60", -1},   {"600", -1},     {"06:00 ", -1},
                {"", -1},      {"a6:00", -1},  {"123:00", -1},  {"6:0", -1}};
  for (const auto& c : kCases) EXPECT_EQ(ClockMinutes(c.text).value_or(-1), c.minutes) << c.text;
  EXPECT_TRUE(ValidChannelId("3460"));
  EXPECT_TRUE(ValidChannelId("a-B9"));
  // The id becomes the front part of an XMLTV id such as "3460.ntvplus.ru", so a blank, dot, slash
  // or non-ASCII byte is refused, as is an empty id.
  for (const char* id : {"", "34 60", "3460.x", "34/60", "\xC0"}) EXPECT_FALSE(ValidChannelId(id));
}

// A clock time earlier than the one before it moves the listing to the next date: 0:30 after 23:30
// on Friday the 21st is 00:30 on the 22nd. Each stop is the next kept start, so rows that are
// dropped must not leave a boundary behind.
TEST(GuideTest, ListingsThatRunPastMidnightOrRepeatAStart) {
  std::vector<std::string> warnings;
  // The callback holds a reference to warnings, so the vector is declared before the collector and
  // outlives it.
  GuideCollector collector(Moscow(), {{"1", "One"}},
                           [&](const std::string& w) { warnings.push_back(w); });
  const DayDate friday{21, 5, "May", 2010};
  const DayDate saturday{22, 5, "May", 2010};
  ChannelDay first{"1",
                   {"",
                    {At("22:00", "Late"), At("23:30", "Later"), At("0:30", "After midnight"),
                     At("bad", "No time"), At("1:00", ""), At("2:00", "Night\nshow")}},
                   {}};
  // The next day's page repeats the night's 2:00 programme (left out) and starts its own day.
  ChannelDay second{"1", {"", {At("2:00", "Night show again"), At("6:00", "Morning")}}, {}};
  ChannelEntry entry;
  collector.Write(friday, entry, first);
  collector.Write(saturday, entry, second);
  const Guide guide = collector.Build();
  // "After midnight" ends at 02:00, not 01:00, because the untitled 1:00 row is gone before stops
  // are set. The line break in "Night\nshow" becomes a blank, and the last programme has no stop
  // as nothing follows it.
  EXPECT_EQ(Times(guide),
            "20100521220000 +0400-20100521233000 +0400 Late\n"
            "20100521233000 +0400-20100522003000 +0400 Later\n"
            "20100522003000 +0400-20100522020000 +0400 After midnight\n"
            "20100522020000 +0400-20100522060000 +0400 Night show\n"
            "20100522060000 +0400- Morning\n");
  // Eight rows went in; the unreadable time, the empty title and the repeated 2:00 are left out,
  // without a warning.
  EXPECT_EQ(guide.programmeCount(), 5u);
  EXPECT_TRUE(warnings.empty());
}

// The description joins the listing's own text, the announce's brief, what remains of its list,
// and the site's notes, in that order. List lines that fill the year, categories or countries are
// taken out of it, while "Director: Someone" stays.
TEST(GuideTest, TheTextsOfAProgrammeAndItsAnnounces) {
  GuideCollector collector(Moscow(), {{"3460", "AXN \xD0\x96"}}, [](const std::string&) {});
  const DayDate day{21, 5, "May", 2010};
  ChannelDay channelDay{
      "3460",
      {"", {At("06:00", "  Film ", "The line."), At("07:00", "News")}},
      {{0,
        {"\nBrief one.\nBrief two.",
         "\xD0\xA1\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB0: "
         "\xD0\xA1\xD0\xA8\xD0\x90, \xD0\x9A\xD0\xB0\xD0\xBD\xD0\xB0\xD0\xB4\xD0\xB0\n"
         "\xD0\x93\xD0\xBE\xD0\xB4: 2001\n"
         "\xD0\x96\xD0\xB0\xD0\xBD\xD1\x80: drama,  comedy ,\n"
         "Director: Someone"}}}};
  ChannelEntry entry;
  collector.Write(day, entry, channelDay);
  // The 06:00 item gives its notes to the programme at 06:00; its title is not repeated in the
  // description.
  SiteDay site{"3460",
               SiteItemForm::TitleAndNotes,
               {{"06:00", "Film", {"From the site.", "Season 1"}}, {"08:00", "Other", {"x"}}}};
  collector.Write(day, entry, site);
  const Guide guide = collector.Build();
  ASSERT_EQ(guide.channels.size(), 1u);
  const GuideChannel& channel = guide.channels[0];
  EXPECT_EQ(channel.xmltvId, "3460.ntvplus.ru");
  EXPECT_EQ(channel.name, "AXN \xD0\x96");
  const GuideProgramme& film = channel.programmes[0];
  EXPECT_EQ(film.title, "Film");
  EXPECT_EQ(film.desc,
            "The line.\nBrief one.\nBrief two.\nDirector: Someone\nFrom the site.\nSeason 1");
  EXPECT_EQ(film.year, "2001");
  // Blanks around each name are trimmed, and the empty piece after the last comma makes no
  // category.
  EXPECT_EQ(film.categories, (std::vector<std::string>{"drama", "comedy"}));
  EXPECT_EQ(film.countries,
            (std::vector<std::string>{"\xD0\xA1\xD0\xA8\xD0\x90",
                                      "\xD0\x9A\xD0\xB0\xD0\xBD\xD0\xB0\xD0\xB4\xD0\xB0"}));
  EXPECT_EQ(channel.programmes[1].desc, "");  // no site item at 07:00; 08:00 matches nothing
}

TEST(GuideTest, FirstChannelItemsMatchByTheTimeThatOpensTheirText) {
  GuideCollector collector(Moscow(), {}, [](const std::string&) {});
  const DayDate day{21, 5, "May", 2010};
  ChannelEntry entry;
  collector.Write(day, entry, ChannelDay{"3385", {"", {At("05:00", "Morning")}}, {}});
  // In this form the first string holds both time and title, and the title field is empty. Only
  // the leading "05:00" can tie the item to its programme.
  collector.Write(day, entry,
                  SiteDay{"3385", SiteItemForm::TimeAndText, {{"05:00 Morning", "", {"Told."}}}});
  const Guide guide = collector.Build();
  EXPECT_EQ(guide.channels[0].programmes[0].desc, "Told.");
  EXPECT_EQ(guide.channels[0].name, "3385");  // no name from the page: the id stands in
}

TEST(GuideTest, AChannelWhoseIdCannotNameAnXmltvChannelIsLeftOutWithAWarning) {
  std::vector<std::string> warnings;
  GuideCollector collector(Moscow(), {}, [&](const std::string& w) { warnings.push_back(w); });
  const DayDate day{21, 5, "May", 2010};
  ChannelEntry entry;
  collector.Write(day, entry, ChannelDay{"34 60", {"", {At("05:00", "A")}}, {}});
  collector.Write(day, entry, ChannelDay{"1", {"", {At("05:00", "B")}}, {}});
  // An unreadable time is dropped silently, so the bad id above remains the one expected warning.
  collector.Write(day, entry, ChannelDay{"2", {"", {At("x", "C")}}, {}});
  const Guide guide = collector.Build();
  ASSERT_EQ(guide.channels.size(), 1u);  // "2" has no programme, so no channel either
  EXPECT_EQ(guide.channels[0].id, "1");
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "the channel id \"34 60\" cannot name an XMLTV channel; its programmes "
                          "are left out"}));
}

// Markup characters are escaped in text and attributes alike, while single quotes stay as they
// are. The characters XML forbids vanish without a replacement, so " end" follows the closing tag
// directly.
TEST(XmltvWriterTest, EscapesAndDropsWhatXmlDoesNotAllow) {
  Guide guide;
  GuideChannel channel{"1", "1.ntvplus.ru", "A & B <C>", {}};
  GuideProgramme programme;
  // No stop and no description are set, and the expected document has neither a stop attribute nor
  // a desc element.
  programme.start = Moscow().At({21, 5, "May", 2010}, 0, 360);
  programme.title = "<script>\"x\" & 'y'</script>\x01\x0B\xEF\xBF\xBE end";
  programme.year = "2001";
  channel.programmes.push_back(programme);
  // The vector stores a copy, so the programme must already be in the channel at this point.
  guide.channels.push_back(channel);
  EXPECT_EQ(
      XmltvDocument(guide, {"tvsched/1", "NTV+", "http://x.test/?a=1&b=\"2\""}),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
      "<tv source-info-url=\"http://x.test/?a=1&amp;b=&quot;2&quot;\" "
      "source-info-name=\"NTV+\" generator-info-name=\"tvsched/1\">\n"
      "  <channel id=\"1.ntvplus.ru\">\n"
      "    <display-name lang=\"ru\">A &amp; B &lt;C&gt;</display-name>\n"
      "  </channel>\n"
      "  <programme start=\"20100521060000 +0400\" channel=\"1.ntvplus.ru\">\n"
      "    <title lang=\"ru\">&lt;script&gt;&quot;x&quot; &amp; 'y'&lt;/script&gt; end</title>\n"
      "    <date>2001</date>\n"
      "  </programme>\n"
      "</tv>\n");
}

}  // namespace
}  // namespace tvsched
