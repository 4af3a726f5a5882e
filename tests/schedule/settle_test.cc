#include "schedule/settle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tvsched {
namespace {

std::string Repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Hours wrap after a day, so minute 1440 gives "00:00" again and minute 2665 gives "20:25".
std::string Time(std::size_t minute) {
  char text[8];
  std::snprintf(text, sizeof text, "%02zu:%02zu", minute / 60 % 24, minute % 60);
  return text;
}

TEST(RecordBoundsTest, TextsAreCutAtTheEndOfACharacter) {
  // A title keeps 1,000 characters, whatever their length in bytes; a text 64 KB, less the
  // part of a character that would not fit.
  const struct {
    std::string title;
    std::string description;
    // Sizes expected after the cut, in bytes. With three-byte characters, 65536 leaves a remainder
    // of 1, so 65535 bytes stay; 999 of them and "a" make a title of 2997 + 1 = 2998 bytes.
    std::size_t titleBytes;
    std::size_t descriptionBytes;
    // How many titles and texts should be counted as cut; a value exactly at its bound counts as
    // none.
    std::size_t titles;
    std::size_t texts;
  } kCases[] = {
      {Repeated("a", 1000), Repeated("a", 65536), 1000, 65536, 0, 0},
      {Repeated("a", 1001), Repeated("a", 65537), 1000, 65536, 1, 1},
      {Repeated("\xD0\x96", 1500), Repeated("\xD0\x96", 40000), 2000, 65536, 1, 1},
      {Repeated("\xE2\x82\xAC", 999) + "ab", Repeated("\xE2\x82\xAC", 30000), 2998, 65535, 1, 1},
      {Repeated("\xF0\x9F\x93\xBA", 1000), "short", 4000, 5, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.titleBytes);
    DaySchedule schedule{"", {{"06:00", "", c.title, c.description, 0}}};
    ChannelEntry entry;
    RecordCuts cuts;
    SettleProgrammes(schedule, entry, &cuts);
    const Programme& kept = schedule.programmes.at(0);
    EXPECT_EQ(kept.title.size(), c.titleBytes);
    EXPECT_EQ(kept.description.size(), c.descriptionBytes);
    // The kept text must be a plain prefix of the original, with nothing added to mark the cut.
    EXPECT_EQ(kept.title, c.title.substr(0, c.titleBytes));
    EXPECT_EQ(kept.description, c.description.substr(0, c.descriptionBytes));
    EXPECT_EQ(cuts.titles, c.titles);
    EXPECT_EQ(cuts.texts, c.texts);
  }
}

TEST(RecordBoundsTest, ATextIsCutAtTheEndOfAWord) {
  // The bound falls within a word: the text ends with the word before it, without the blanks
  // after that, so that no piece of a word stays ("драм" of "драма", "19" of "1982").
  const std::string filler = Repeated("a", 65536 - 40);
  const struct {
    std::string text;
    std::string kept;
  } kCases[] = {
      {filler + " Жанр: комедия, драма, приключения", filler + " Жанр: комедия, драма,"},
      {filler + " Страна: США, Франция, 1982 год.", filler + " Страна: США, Франция,"},
      {filler + "\nСтрана: США\n\nВ ролях: Иван Петров", filler + "\nСтрана: США\n\nВ ролях:"},
      // A word that ends at the bound is kept whole; one that runs past it is not.
      {Repeated("word ", 13107) + "x yz", Repeated("word ", 13107) + "x"},
      {Repeated("word ", 13107) + "xyz", Repeated("word ", 13106) + "word"},
      // More than 256 bytes without a blank before the bound: cut where the bytes end.
      {Repeated("a", 65536 - 301) + " " + Repeated("\xD0\x96", 200),
       Repeated("a", 65536 - 301) + " " + Repeated("\xD0\x96", 150)},
  };
  for (const auto& c : kCases) {
    ChannelDay day{"3460", {"Day", {{"06:00", "/a", "Film", c.text, 0}}}, {}};
    ChannelEntry entry;
    RecordCuts cuts;
    SettleProgrammes(day.schedule, entry, &cuts);
    const std::string& kept = day.schedule.programmes[0].description;
    // Compared by their ends, which is where they differ.
    EXPECT_EQ(kept.size(), c.kept.size()) << c.kept.substr(c.kept.size() - 60);
    EXPECT_TRUE(kept == c.kept) << kept.substr(kept.size() - 60);
    EXPECT_EQ(cuts.texts, 1u);
  }
}

TEST(RecordBoundsTest, ADayKeepsItsFirstTwoThousandProgrammesAndItems) {
  // Every fourth programme repeats the time before it: it is dropped before the bound counts.
  DaySchedule schedule{Repeated("T", 1200), {}};
  // Of 3000 programmes 750 repeat a time, leaving 2250. Each group of four keeps three, so 666
  // groups give 1998 and the last two kept are numbers 2664 and 2665.
  for (std::size_t i = 0; i < 3000; ++i) {
    schedule.programmes.push_back(
        {Time(i % 4 == 3 ? i - 1 : i), "/a/" + std::to_string(i), "P", "", 0});
  }
  ChannelEntry entry;
  RecordCuts cuts;
  SettleProgrammes(schedule, entry, &cuts);
  ASSERT_EQ(schedule.programmes.size(), 2000u);
  EXPECT_EQ(schedule.programmes.back().link, "/a/2665");
  EXPECT_EQ(schedule.pageTitle.size(), 1000u);
  EXPECT_EQ(cuts.programmes, 2000u);
  // Counts only those beyond the bound, 2250 - 2000; the 750 repeats are not included.
  EXPECT_EQ(cuts.dropped, 250u);
  // The one title cut is the page title, which shares the bound and the counter of programme
  // titles.
  EXPECT_EQ(cuts.titles, 1u);
  EXPECT_EQ(CutsText(cuts),
            "only the first 2000 of 2250 programmes kept, 1 title cut to 1000 characters");

  SiteDay site;
  for (std::size_t i = 0; i < 2001; ++i) {
    std::vector<std::string> notes{"note"};
    // Two of the three notes are too long, so each note is counted by itself and the short one
    // between them keeps its place.
    if (i == 0) notes = {Repeated("y", 70000), "note", Repeated("z", 65537)};
    site.items.push_back({Time(i), i == 5 ? Repeated("x", 1001) : "item", notes});
  }
  ChannelEntry channel;
  RecordCuts siteCuts;
  SettleSiteDay(site, channel, &siteCuts);
  ASSERT_EQ(site.items.size(), 2000u);
  EXPECT_EQ(site.items[5].title.size(), 1000u);
  EXPECT_EQ(site.items[0].notes,
            (std::vector<std::string>{Repeated("y", 65536), "note", Repeated("z", 65536)}));
  EXPECT_EQ(CutsText(siteCuts),
            "only the first 2000 of 2001 programmes kept, 1 title cut to "
            "1000 characters, 2 texts cut to 64 KB");
  // Settling a site day also marks the channel entry, with this flag and no other.
  EXPECT_EQ(channel.flags, SiteAnnounces);
}

TEST(RecordBoundsTest, AnnounceTextsAreCutAndADayWithinItsBoundsIsLeftAsItIs) {
  ChannelDay day{"3460", {"Day", {{"06:00", "/a", "Film", "About", 0}}}, {}};
  day.announces.push_back({0, {Repeated("b", 65537), Repeated("l", 100)}});
  RecordCuts cuts;
  SettleAnnounces(day, &cuts);
  EXPECT_EQ(day.announces[0].announce.brief.size(), 65536u);
  EXPECT_EQ(day.announces[0].announce.list.size(), 100u);
  EXPECT_EQ(CutsText(cuts), "1 text cut to 64 KB");

  ChannelEntry entry;
  RecordCuts none;
  SettleProgrammes(day.schedule, entry, &none);
  EXPECT_EQ(day.schedule.programmes[0].title, "Film");
  // With nothing cut there is no sentence at all, rather than one with zero counts.
  EXPECT_EQ(CutsText(none), "");
}

}  // namespace
}  // namespace tvsched
