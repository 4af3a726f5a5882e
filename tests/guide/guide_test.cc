/*
 * Checks how channel listings become a TV guide, from clock times of a zone to moments with their
 * offset, through the collecting of a run's days, to the XMLTV and web page documents. Collector
 * tests hand over days through Write and WriteFollowingDay, call Build, and compare the Guide that
 * comes out with literal expectations. Writer tests fill a Guide by hand instead, so that a
 * writer's output does not depend on the collector. Times given as numbers are minutes after
 * midnight, and expected moments carry their offset, because around a clock change the local time
 * alone does not tell which moment is meant.
 */
#include "guide/guide.h"

#include <gtest/gtest.h>

#include "guide/html_writer.h"
#include "guide/xmltv_writer.h"

namespace tvsched {
namespace {

// Needs Europe/Moscow in the system's zone database, since the result is dereferenced at once and
// the error text goes nowhere. The past offset changes of that zone are what the dates below are
// chosen for.
SiteZone Moscow() {
  std::string error;
  return *SiteZone::Named("Europe/Moscow", error);
}

// The time stays the raw text of a listing, so a test can pass "bad" or "x" to get a programme
// without a readable time.
Programme At(const char* time, const char* title, const char* description = "") {
  Programme programme;
  programme.time = time;
  programme.title = title;
  programme.description = description;
  return programme;
}

// The XMLTV starts and stops of one channel's programmes, "START-STOP TITLE" a line.
std::string Times(const Guide& guide) {
  // Channels and programmes come in the guide's own order, so a comparison checks sorting too. A
  // programme without a stop leaves nothing after the hyphen, as in "20100522060000 +0400-
  // Morning".
  std::string text;
  for (const DescribedChannel& channel : guide.channels) {
    for (const GuideProgramme& p : channel.programmes) {
      text += XmltvTime(p.start) + "-" + (p.stop ? XmltvTime(*p.stop) : "") + " " + p.title + "\n";
    }
  }
  return text;
}

TEST(SiteZoneTest, TheOffsetIsTheZonesAtThatMoment) {
  const SiteZone zone = Moscow();
  const struct {
    DayDate date;
    // Days added to the date before the minutes are applied: 30 October with 1 extra day and 2 *
    // 60 + 59 minutes is 02:59 on 31 October.
    int extraDays;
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
      // The night the clocks went forward: 02:30 did not exist and is read with the offset
      // before the change.
      {{28, 3, "March", 2010}, 0, 2 * 60 + 30, "20100328033000 +0400"},
      {{28, 3, "March", 2010}, 0, 2 * 60, "20100328030000 +0400"},
      {{28, 3, "March", 2010}, 0, 3 * 60, "20100328030000 +0400"},
  };
  for (const auto& c : kCases) {
    // The local time in the result can differ from the one asked for: 02:30 on 28 March 2010 comes
    // out as 03:30 +0400, because the hour from 02:00 was skipped and the old offset +0300 puts
    // the moment half an hour past the change.
    EXPECT_EQ(XmltvTime(zone.At(c.date, c.extraDays, c.minutes)), c.start) << c.start;
  }
  // In the night of 31 October 2010 the times from 02:00 up to 03:00 came twice. 02:20 counts as
  // repeated, while 03:00 is already outside.
  const DayDate autumn{31, 10, "October", 2010};
  EXPECT_TRUE(zone.Repeated(autumn, 0, 2 * 60 + 20));
  EXPECT_FALSE(zone.Repeated(autumn, 0, 3 * 60));
  // Asks for the later of the two moments called 02:20, hence +0300. Without the pass argument a
  // repeated time gets its first moment, as 02:59 does in the table above with +0400.
  EXPECT_EQ(XmltvTime(zone.At(autumn, 0, 2 * 60 + 20, SiteZone::Pass::Second)),
            "20101031022000 +0300");
  // Outside the repeated hour a time has one moment, so asking for the second pass changes
  // nothing: 03:20 is +0300 either way.
  EXPECT_EQ(XmltvTime(zone.At(autumn, 0, 3 * 60 + 20, SiteZone::Pass::Second)),
            "20101031032000 +0300");
  std::string error;
  // An unknown zone gives an empty result and a message that names it. Both are checked, since the
  // message is what a caller can show.
  EXPECT_FALSE(SiteZone::Named("Europe/Nowhere", error));
  EXPECT_EQ(error, "the system's zone database has no zone \"Europe/Nowhere\"");
}

// ListingClock keeps state: it is made for one date and must be given the times in listed order,
// because each one is placed in relation to those before it. A step back normally means the next
// day; the exception is a step back inside the hour that the clocks repeat.
TEST(ListingClockTest, PlacesAListingsTimesInOrderAcrossMidnightAndTheChangesOfTheClocks) {
  const SiteZone zone = Moscow();
  const struct {
    const char* name;
    DayDate date;
    std::vector<int> times;  // minutes after midnight, as listed
    // The moments in the order they were placed, joined by single spaces.
    const char* placed;
  } kCases[] = {
      {"a step back is the next day",
       {21, 5, "May", 2010},
       {23 * 60, 60, 50},
       "20100521230000 +0400 20100522010000 +0400 20100523005000 +0400"},
      {"the skipped hour, read with the offset before the change",
       {28, 3, "March", 2010},
       {90, 120, 150, 180, 240},
       "20100328013000 +0300 20100328030000 +0400 20100328033000 +0400 20100328030000 +0400 "
       "20100328040000 +0400"},
      {"the last time Moscow's clocks went forward, for good",
       {27, 3, "March", 2011},
       {90, 150, 200},
       "20110327013000 +0300 20110327033000 +0400 20110327032000 +0400"},
      {"a step back inside the repeated hour is its second pass, and so is what follows",
       {31, 10, "October", 2010},
       {90, 160, 140, 170, 210},
       "20101031013000 +0400 20101031024000 +0400 20101031022000 +0300 20101031025000 +0300 "
       "20101031033000 +0300"},
      {"the repeated hour listed in order is its first pass",
       {31, 10, "October", 2010},
       {130, 160, 200},
       "20101031021000 +0400 20101031024000 +0400 20101031032000 +0300"},
      {"a second step back in the second pass is the next day",
       {31, 10, "October", 2010},
       {160, 140, 130},
       "20101031024000 +0400 20101031022000 +0300 20101101021000 +0300"},
      {"a step back from after the repeated hour into it is the next day",
       {31, 10, "October", 2010},
       {190, 150},
       "20101031031000 +0300 20101101023000 +0300"},
      {"the change of 2014, from 02:00 +0400 to 01:00 +0300",
       {26, 10, "October", 2014},
       {30, 100, 80, 120},
       "20141026003000 +0400 20141026014000 +0400 20141026012000 +0300 20141026020000 +0300"},
  };
  for (const auto& c : kCases) {
    // A new clock for each case, since days and passes gained in one listing must not carry into
    // another. In the first case 60 is less than 1380 and moves on to 22 May, then 50 is less than
    // 60 and moves on to 23 May.
    ListingClock clock(zone, c.date);
    std::string placed;
    for (const int minutes : c.times) {
      // Steps are judged by the listed minutes, not by the moments they give. On 28 March 2010 the
      // listed 150 becomes 03:30 and the listed 180 becomes 03:00, an earlier moment, yet the day
      // stays the same because 180 is more than 150. On 31 October 2010 the listed 160, 140, 170
      // become 02:40 +0400, 02:20 +0300 and 02:50 +0300: the step back starts the second pass, and
      // 170 stays in it.
      placed += (placed.empty() ? "" : " ") + XmltvTime(clock.Place(minutes));
    }
    EXPECT_EQ(placed, c.placed) << c.name;
  }
}

// A clock time is one or two digits of hours, a colon and exactly two digits of minutes, with
// nothing before or after. The highest is 23:59; 24:00 is refused and does not stand for the end
// of the day.
TEST(GuideTest, ClockTimes) {
  const struct {
    const char* text;
    // -1 marks a text that must be refused. No valid time can give it, as the valid range is 0 to
    // 1439.
    int minutes;
  } kCases[] = {{"6:00", 360}, {"06:05", 365}, {"23:59", 1439}, {"0:00", 0},
                {"24:00", -1}, {"6:60", -1},   {"600", -1},     {"06:00 ", -1},
                {"", -1},      {"a6:00", -1},  {"123:00", -1},  {"6:0", -1}};
  for (const auto& c : kCases) EXPECT_EQ(ClockMinutes(c.text).value_or(-1), c.minutes) << c.text;
  EXPECT_TRUE(ValidChannelId("3460"));
  EXPECT_TRUE(ValidChannelId("a-B9"));
  // The refused ids are the empty one, those with a space, a dot or a slash, and one with a byte
  // outside ASCII. Letters, digits and the hyphen pass above.
  for (const char* id : {"", "34 60", "3460.x", "34/60", "\xC0"}) EXPECT_FALSE(ValidChannelId(id));
}

// Two pages overlap in the night between them. What both list at one moment must appear once, and
// only a real disagreement about the title deserves a warning.
TEST(GuideTest, ListingsThatRunPastMidnightOrRepeatAStart) {
  std::vector<std::string> warnings;
  // The map gives the display name of channel "1". The callback holds a reference to the warnings,
  // so they are declared before the collector.
  GuideCollector collector(Moscow(), {{"1", "One"}},
                           [&](const std::string& w) { warnings.push_back(w); });
  const DayDate friday{21, 5, "May", 2010};
  const DayDate saturday{22, 5, "May", 2010};
  // The step back from 23:30 to 0:30 moves the rest of this list to 22 May. "bad" has no time and
  // the 1:00 entry has no title; both are dropped without a warning, and the dropped 1:00 gives no
  // stop either, so "After midnight" runs on to 2:00. The line break in "Night\nshow" turns into a
  // space, which makes it the same title as on the next page.
  ChannelDay first{"1",
                   {"",
                    {At("22:00", "Late"), At("23:30", "Later"), At("0:30", "After midnight"),
                     At("bad", "No time"), At("1:00", ""), At("2:00", "Night\nshow")}},
                   {}};
  // The next day's page repeats the night's 2:00 programme (left out without a word) and
  // gives another one the start of 0:30 (left out with a warning).
  ChannelDay second{
      "1", {"", {At("0:30", "Other"), At("2:00", "Night show"), At("6:00", "Morning")}}, {}};
  ChannelEntry entry;
  // The page of the 21st is written first, and its "After midnight" keeps the shared start of 0:30
  // against "Other" of the 22nd.
  collector.Write(friday, entry, first);
  collector.Write(saturday, entry, second);
  const Guide guide = collector.Build();
  EXPECT_EQ(Times(guide),
            "20100521220000 +0400-20100521233000 +0400 Late\n"
            "20100521233000 +0400-20100522003000 +0400 Later\n"
            "20100522003000 +0400-20100522020000 +0400 After midnight\n"
            "20100522020000 +0400-20100522060000 +0400 Night show\n"
            "20100522060000 +0400- Morning\n");
  // Nine entries were listed. One without a time, one without a title, one repeat and one rival
  // for a taken start fall out, which leaves five.
  EXPECT_EQ(guide.totalProgrammes(), 5u);
  // Comparing the whole vector also proves that the repeated 2:00 gave no warning. The text names
  // each entry by the date of its page, so "After midnight" is said to be of 21 May although its
  // moment falls on the 22nd.
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "One, 22 May 2010: \"Other\" at 0:30 starts at the same moment as "
                          "\"After midnight\" at 0:30 of 21 May 2010 (00:30 +0400); it is left "
                          "out of the guide"}));
}

// A stop is taken from the next known start of the channel. Where a page in between is lost or has
// no usable time, the next start may not be the true end, so the stop stays open.
TEST(GuideTest, AStopIsTheNextStartWhereverListedButNeverAcrossADayLostOrEmpty) {
  GuideCollector collector(Moscow(), {}, [](const std::string&) {});
  const DayDate days[] = {
      {21, 5, "May", 2010}, {22, 5, "May", 2010}, {23, 5, "May", 2010}, {24, 5, "May", 2010}};
  ChannelEntry entry;
  // Takes the programmes by value and moves them into the day, so each call can build its list in
  // place.
  const auto listing = [](const char* channel, std::vector<Programme> programmes) {
    return ChannelDay{channel, {"", std::move(programmes)}, {}};
  };
  // The run's days are the 21st to the 23rd; the 24th is read for the stops. Channel 1: its
  // page of the 22nd was lost. Channel 2: its page of the 23rd listed nothing with a time.
  // Channel 3: the page of the day after the last had nothing. Channel 4: the listing of the
  // 21st runs into the morning of the 22nd, whose own page lists only the night before that;
  // the next later start is on the page of the 23rd, and no page between was lost.
  collector.Write(days[0], entry,
                  listing("4", {At("6:00", "I"), At("23:00", "J"), At("5:00", "K")}));
  collector.Write(days[1], entry, listing("4", {At("1:00", "M"), At("2:00", "N")}));
  collector.Write(days[2], entry, listing("4", {At("6:00", "O")}));
  // Channel 4 was written before this one but comes last in the expected text: the guide's channel
  // order is not the order of writing.
  collector.Write(days[0], entry, listing("1", {At("6:00", "A"), At("23:00", "B")}));
  collector.Write(days[0], entry, listing("2", {At("6:00", "E")}));
  collector.Write(days[1], entry, listing("2", {At("6:00", "F")}));
  // Nothing was written for channel 1 on days[1]. B of the 21st therefore keeps an open end,
  // although C is the next start known.
  collector.Write(days[2], entry, listing("1", {At("6:00", "C"), At("23:00", "D")}));
  // A page whose only entry has no readable time counts as an empty day. F of the 22nd gets no
  // stop, even though G of the 24th is known.
  collector.Write(days[2], entry, listing("2", {At("x", "no time")}));
  collector.Write(days[2], entry, listing("3", {At("6:00", "H")}));
  // The following day gives D its stop at 06:00 on the 24th, but neither "next" nor "more" enters
  // the guide.
  collector.WriteFollowingDay(days[3], listing("1", {At("6:00", "next"), At("7:00", "more")}));
  collector.WriteFollowingDay(days[3], listing("2", {At("6:00", "G")}));
  collector.WriteFollowingDay(days[3], listing("3", {}));
  // In channel 4, K is listed at 5:00 on the page of the 21st and so falls on the 22nd, after M at
  // 01:00 and N at 02:00 of the next page. J then ends at M, N at K, and K at O on the 23rd. Build
  // is called again below, so it must leave the collected days in place.
  EXPECT_EQ(Times(collector.Build()),
            "20100521060000 +0400-20100521230000 +0400 A\n"
            "20100521230000 +0400- B\n"
            "20100523060000 +0400-20100523230000 +0400 C\n"
            "20100523230000 +0400-20100524060000 +0400 D\n"
            "20100521060000 +0400-20100522060000 +0400 E\n"
            "20100522060000 +0400- F\n"
            "20100523060000 +0400- H\n"
            "20100521060000 +0400-20100521230000 +0400 I\n"
            "20100521230000 +0400-20100522010000 +0400 J\n"
            "20100522010000 +0400-20100522020000 +0400 M\n"
            "20100522020000 +0400-20100522050000 +0400 N\n"
            "20100522050000 +0400-20100523060000 +0400 K\n"
            "20100523060000 +0400- O\n");
  // The run's last day; the one after it only gave stops.
  EXPECT_EQ(collector.Build().lastDay, date::sys_days{date::year{2010} / date::May / 23});
  // A channel of nothing but the day after the last has no programme in the guide.
  GuideCollector only(Moscow(), {}, [](const std::string&) {});
  only.WriteFollowingDay(days[3], listing("1", {At("6:00", "next")}));
  EXPECT_EQ(only.Build().channels.size(), 0u);
}

// Site items are matched by moment, not by the page or the day they were listed under, and can
// arrive before the programme they describe. The matching therefore has to wait until all days are
// in.
TEST(GuideTest, ASiteItemJoinsTheProgrammeOfItsMomentWhicheverDayListsIt) {
  GuideCollector collector(Moscow(), {}, [](const std::string&) {});
  const DayDate friday{21, 5, "May", 2010};
  const DayDate saturday{22, 5, "May", 2010};
  const DayDate sunday{23, 5, "May", 2010};
  ChannelEntry entry;
  collector.Write(friday, entry, ChannelDay{"1", {"", {At("22:00", "Friday")}}, {}});
  // The site's listing of Friday runs past midnight, into programmes of Saturday's page, which
  // comes after it; the item past its last night falls on the day after the last.
  collector.Write(friday, entry,
                  SiteDay{"1",
                          SiteItemForm::TitleAndNotes,
                          {{"22:00", "F", {"Friday's text."}},
                           {"0:30", "S", {"Past midnight."}},
                           {"1:00", "N", {"Nothing at 1:00."}}}});
  collector.Write(saturday, entry,
                  ChannelDay{"1", {"", {At("0:30", "Saturday night"), At("6:00", "Day")}}, {}});
  // After 6:00 the listed 0:30 steps back and means 23 May. The programme of that moment comes
  // only from the following day, which is no part of the guide, so "Too late." must not show up.
  collector.Write(saturday, entry,
                  SiteDay{"1",
                          SiteItemForm::TitleAndNotes,
                          {{"6:00", "D", {"Day's text."}}, {"0:30", "L", {"Too late."}}}});
  collector.WriteFollowingDay(sunday, ChannelDay{"1", {"", {At("0:30", "Sunday night")}}, {}});
  // The 0:30 item of Friday's list became 00:30 on 22 May and finds "Saturday night" of Saturday's
  // page. The 1:00 item meets no programme and is dropped; it does not create one.
  const Guide guide = collector.Build();
  ASSERT_EQ(guide.channels.size(), 1u);
  std::string texts;
  for (const GuideProgramme& p : guide.channels[0].programmes) {
    texts += p.title + ": " + p.desc + "\n";
  }
  EXPECT_EQ(texts, "Friday: Friday's text.\nSaturday night: Past midnight.\nDay: Day's text.\n");
}

// One description is put together from several sources, while the labelled lines of the announce
// go into fields of their own.
TEST(GuideTest, TheTextsOfAProgrammeAndItsAnnounces) {
  GuideCollector collector(Moscow(), {{"3460", "AXN \xD0\x96"}}, [](const std::string&) {});
  const DayDate day{21, 5, "May", 2010};
  // The 0 ties the announce to the first programme of the list, "Film". Its title carries spaces
  // around it to show that they are trimmed.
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
  // The 06:00 item joins "Film" by its time; no programme starts at 08:00, so that item finds
  // nothing.
  SiteDay site{"3460",
               SiteItemForm::TitleAndNotes,
               {{"06:00", "Film", {"From the site.", "Season 1"}}, {"08:00", "Other", {"x"}}}};
  collector.Write(day, entry, site);
  const Guide guide = collector.Build();
  ASSERT_EQ(guide.channels.size(), 1u);
  const DescribedChannel& channel = guide.channels[0];
  // The XMLTV id is the channel's id with a fixed suffix.
  EXPECT_EQ(channel.xmltvId, "3460.ntvplus.ru");
  EXPECT_EQ(channel.name, "AXN \xD0\x96");
  const GuideProgramme& film = channel.programmes[0];
  EXPECT_EQ(film.title, "Film");
  // The order is the listing's own line, the brief text, the detail lines not taken into a field,
  // then the site's text and notes. The line break that opens the brief leaves no empty line
  // behind.
  EXPECT_EQ(film.desc,
            "The line.\nBrief one.\nBrief two.\nDirector: Someone\nFrom the site.\nSeason 1");
  EXPECT_EQ(film.year, "2001");
  // The list is split at commas, each part is trimmed, and the empty part after the last comma is
  // dropped.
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
  // In the TimeAndText form the first field holds the time and more text after it, and the title
  // is empty. Only the leading "05:00" takes part in the match.
  collector.Write(day, entry,
                  SiteDay{"3385", SiteItemForm::TimeAndText, {{"05:00 Morning", "", {"Told."}}}});
  const Guide guide = collector.Build();
  EXPECT_EQ(guide.channels[0].programmes[0].desc, "Told.");
  EXPECT_EQ(guide.channels[0].name, "3385");  // no name from the page: the id stands in
}

TEST(GuideTest, ASiteWhoseTimesAreInAZoneOfTheirOwnJoinsTheProgrammesOfThoseMoments) {
  GuideCollector collector(Moscow(), {}, [](const std::string&) {});
  const DayDate day{21, 5, "May", 2010};
  ChannelEntry entry;
  // Both programmes are needed: an item read in Moscow's zone by mistake would land on "Six" and
  // fail the test.
  collector.Write(day, entry, ChannelDay{"1", {"", {At("06:00", "Six"), At("09:00", "Nine")}}, {}});
  // 06:00 in London is 09:00 in Moscow, in May.
  collector.Write(
      day, entry,
      SiteDay{"1", SiteItemForm::TitleAndNotes, {{"06:00", "N", {"London."}}}, "Europe/London"});
  const Guide guide = collector.Build();
  ASSERT_EQ(guide.channels[0].programmes.size(), 2u);
  EXPECT_EQ(guide.channels[0].programmes[0].desc, "");
  EXPECT_EQ(guide.channels[0].programmes[1].desc, "London.");
}

TEST(GuideTest, AChannelWhoseIdCannotNameAnXmltvChannelIsLeftOutWithAWarning) {
  std::vector<std::string> warnings;
  // An empty name map, with the warnings kept for the comparison at the end.
  GuideCollector collector(Moscow(), {}, [&](const std::string& w) { warnings.push_back(w); });
  const DayDate day{21, 5, "May", 2010};
  ChannelEntry entry;
  collector.Write(day, entry, ChannelDay{"34 60", {"", {At("05:00", "A")}}, {}});
  collector.Write(day, entry, ChannelDay{"1", {"", {At("05:00", "B")}}, {}});
  // A channel left without a single usable programme drops out without a warning, unlike the one
  // with the refused id.
  collector.Write(day, entry, ChannelDay{"2", {"", {At("x", "C")}}, {}});
  const Guide guide = collector.Build();
  ASSERT_EQ(guide.channels.size(), 1u);  // "2" has no programme, so no channel either
  EXPECT_EQ(guide.channels[0].id, "1");
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "the channel id \"34 60\" cannot name an XMLTV channel; its programmes "
                          "are left out"}));
}

// A writer hands its document over in pieces as it makes it, and stops at the first piece that
// the sink refuses.
TEST(GuideWritersTest, ADocumentGoesOutInPiecesAndStopsWhereTheSinkRefuses) {
  Guide guide;
  DescribedChannel channel{"1", "1.ntvplus.ru", "One", {}};
  // 600 descriptions of 400 bytes make 240000 bytes before any markup, enough for a writer to hand
  // over its document in several pieces.
  for (int i = 0; i < 600; ++i) {
    GuideProgramme p;
    // Starts lie 20 minutes apart, 60 to a day: i = 61 gives 1 extra day and 20 minutes, which is
    // 00:20 on 22 May. The last, i = 599, is 19:40 on 30 May.
    p.start = Moscow().At({21, 5, "May", 2010}, i / 60, i % 60 * 20);
    p.title = "Programme " + std::to_string(i);
    p.desc = std::string(400, 'd');
    channel.programmes.push_back(std::move(p));
  }
  guide.channels.push_back(channel);
  const SiteZone zone = Moscow();
  const struct {
    const char* name;
    // Brings both writers to one shape, so that the same checks run on each. The result is false
    // when the sink refused a piece.
    std::function<bool(const ByteSink&)> write;
    // The same document from the function that returns it as one string. It gets the same guide
    // and, for the web page, the same fixed moment, since the page states when it was made.
    std::string whole;
  } kCases[] = {
      {"XMLTV",
       [&](const ByteSink& sink) {
         return WriteXmltv(guide, {"tvsched/1", "NTV+", "http://x.test"}, {}, sink);
       },
       XmltvDocument(guide, {"tvsched/1", "NTV+", "http://x.test"})},
      {"web page",
       [&](const ByteSink& sink) {
         return WriteHtmlGuide(guide, zone, std::chrono::sys_seconds{}, sink);
       },
       HtmlGuide(guide, zone, std::chrono::sys_seconds{})},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> pieces;
    EXPECT_TRUE(c.write([&](std::string_view piece) {
      // Stores a copy, because a string_view owns no bytes and may not be relied on after the
      // call.
      pieces.emplace_back(piece);
      return true;
    }));
    std::string joined;
    for (const std::string& piece : pieces) joined += piece;
    EXPECT_EQ(joined, c.whole);
    ASSERT_GT(pieces.size(), 3u);
    // The pieces must average more than 1000 bytes, so a writer that calls the sink for each small
    // fragment fails.
    EXPECT_LT(pieces.size() * 1000, c.whole.size()) << "pieces are not tiny";

    std::size_t offered = 0;
    // The sink accepts the first piece and refuses the second. The count of exactly 2 shows that
    // nothing more was offered after the refusal.
    EXPECT_FALSE(c.write([&](std::string_view) { return ++offered < 2; }));
    EXPECT_EQ(offered, 2u);
  }
}

TEST(XmltvWriterTest, EscapesAndDropsWhatXmlDoesNotAllow) {
  Guide guide;
  DescribedChannel channel{"1", "1.ntvplus.ru", "A & B <C>", {}};
  GuideProgramme programme;
  programme.start = Moscow().At({21, 5, "May", 2010}, 0, 360);
  // The two control characters and the noncharacter U+FFFE are dropped. The carriage return is
  // written as &#13;, because an XML parser turns a bare one into a line feed.
  programme.title = "<script>\"x\" & 'y'</script>\x01\x0B\xEF\xBF\xBE end\r";
  programme.year = "2001";
  channel.programmes.push_back(programme);
  guide.channels.push_back(channel);
  // Quotes are escaped in attribute values but stay plain in element text. As the programme has no
  // stop, its element has no stop attribute.
  EXPECT_EQ(XmltvDocument(guide, {"tvsched/1", "NTV+", "http://x.test/?a=1&b=\"2\""}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
            "<tv source-info-url=\"http://x.test/?a=1&amp;b=&quot;2&quot;\" "
            "source-info-name=\"NTV+\" generator-info-name=\"tvsched/1\">\n"
            "  <channel id=\"1.ntvplus.ru\">\n"
            "    <display-name lang=\"ru\">A &amp; B &lt;C&gt;</display-name>\n"
            "  </channel>\n"
            "  <programme start=\"20100521060000 +0400\" channel=\"1.ntvplus.ru\">\n"
            "    <title lang=\"ru\">&lt;script&gt;\"x\" &amp; 'y'&lt;/script&gt; end&#13;</title>\n"
            "    <date>2001</date>\n"
            "  </programme>\n"
            "</tv>\n");
}

TEST(XmltvWriterTest, TheCategoriesOfTheLanguagesAskedFor) {
  Guide guide;
  DescribedChannel channel{"1", "1.ntvplus.ru", "One", {}};
  GuideProgramme p;
  p.start = Moscow().At({21, 5, "May", 2010}, 0, 360);
  p.title = "T";
  p.categories = {"фантастика", "сериал"};
  p.englishCategories = {"Science fiction / Fantasy / Horror", "Series"};
  channel.programmes.push_back(p);
  guide.channels.push_back(channel);
  const struct {
    // The first flag asks for the Russian categories, the second for the English ones; with both,
    // the Russian come first.
    XmltvCategories asked;
    const char* categories;
  } kCases[] = {
      {{true, true},
       "    <category lang=\"ru\">фантастика</category>\n"
       "    <category lang=\"ru\">сериал</category>\n"
       "    <category lang=\"en\">Science fiction / Fantasy / Horror</category>\n"
       "    <category lang=\"en\">Series</category>\n"},
      {{true, false},
       "    <category lang=\"ru\">фантастика</category>\n"
       "    <category lang=\"ru\">сериал</category>\n"},
      {{false, true},
       "    <category lang=\"en\">Science fiction / Fantasy / Horror</category>\n"
       "    <category lang=\"en\">Series</category>\n"},
  };
  for (const auto& c : kCases) {
    const std::string document =
        XmltvDocument(guide, {"tvsched/1", "NTV+", "http://x.test"}, c.asked);
    // 9 is the length of "</title>" with its line break, so the position is the start of the next
    // line.
    const std::size_t title = document.find("</title>\n") + 9;
    // Works because this programme has nothing but a title and categories; another field set above
    // would end up in the compared text.
    EXPECT_EQ(document.substr(title, document.find("  </programme>") - title), c.categories);
  }
}

// Sets every optional element at once, since the DTD fixes the order of a programme's children and
// a document with two of them swapped is not valid.
TEST(XmltvWriterTest, AProgrammesElementsInTheOrderOfTheDtd) {
  Guide guide;
  DescribedChannel channel{"1", "1.ntvplus.ru", "One", {}};
  GuideProgramme p;
  p.start = Moscow().At({21, 5, "May", 2010}, 0, 360);
  p.stop = Moscow().At({21, 5, "May", 2010}, 0, 420);
  p.title = "T";
  p.subTitle = "S";
  p.desc = "D";
  // Four lists in the order directors, actors, writers, presenters. Each name gets its own
  // element, as A1 and A2 do.
  p.credits = {{"Dir"}, {"A1", "A2"}, {"W"}, {"P"}};
  p.year = "2001";
  p.categories = {"фантастика"};
  p.englishCategories = {"Science fiction / Fantasy / Horror", "Series"};
  p.icon = "http://x.test/p.jpg?a=1&b=2";
  p.url = "http://x.test/a.xl";
  p.countries = {"США"};
  // Season 5, episode 12. The xmltv_ns system counts from zero and gives "4.11.", while the
  // onscreen form keeps the numbers as they are.
  p.episode = {5, 12};
  p.hd = p.premiere = p.subtitles = true;
  p.ageRating = "16+";
  p.starRating = "8.4/10";
  channel.programmes.push_back(p);
  guide.channels.push_back(channel);
  const std::string document = XmltvDocument(guide, {"tvsched/1", "NTV+", "http://x.test"});
  // Cuts off the head and the channel list but runs to the end of the document, which is why the
  // expected text closes with </tv>.
  const std::string programme = document.substr(document.find("  <programme"));
  EXPECT_EQ(programme,
            "  <programme start=\"20100521060000 +0400\" stop=\"20100521070000 +0400\" "
            "channel=\"1.ntvplus.ru\">\n"
            "    <title lang=\"ru\">T</title>\n"
            "    <sub-title lang=\"ru\">S</sub-title>\n"
            "    <desc lang=\"ru\">D</desc>\n"
            "    <credits>\n"
            "      <director>Dir</director>\n"
            "      <actor>A1</actor>\n"
            "      <actor>A2</actor>\n"
            "      <writer>W</writer>\n"
            "      <presenter>P</presenter>\n"
            "    </credits>\n"
            "    <date>2001</date>\n"
            "    <category lang=\"ru\">фантастика</category>\n"
            "    <category lang=\"en\">Science fiction / Fantasy / Horror</category>\n"
            "    <category lang=\"en\">Series</category>\n"
            "    <icon src=\"http://x.test/p.jpg?a=1&amp;b=2\"/>\n"
            "    <url>http://x.test/a.xl</url>\n"
            "    <country lang=\"ru\">США</country>\n"
            "    <episode-num system=\"xmltv_ns\">4.11.</episode-num>\n"
            "    <episode-num system=\"onscreen\">S05E12</episode-num>\n"
            "    <video>\n"
            "      <quality>HDTV</quality>\n"
            "    </video>\n"
            "    <premiere/>\n"
            "    <subtitles type=\"onscreen\"/>\n"
            "    <rating system=\"RU\">\n"
            "      <value>16+</value>\n"
            "    </rating>\n"
            "    <star-rating>\n"
            "      <value>8.4/10</value>\n"
            "    </star-rating>\n"
            "  </programme>\n"
            "</tv>\n");
}

}  // namespace
}  // namespace tvsched
