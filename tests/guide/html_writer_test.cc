/*
 * Checks the web page of a guide by parsing it with Gumbo and asking about elements, attributes
 * and text, as a browser would see them. A test fills a Guide by hand, renders it through Page or
 * HtmlGuide, and reads the result through ParsedGuide. Positions come from the style attributes: a
 * block's start and length are minutes on a grid that begins at a whole hour. The moment the page
 * was made is passed in as a fixed value, so the output does not depend on when the tests run.
 */
#include "guide/html_writer.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <date/date.h>

namespace tvsched {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// May 2010 in Moscow (+0400) unless another offset is given.
ZonedStart At(int day, int hour, int minute, int offsetMinutes = 240) {
  // The instant is the local time minus the offset: 10:40 on the 21st with 240 minutes is 06:40
  // UTC. The zone database plays no part, so a test can state an offset of its own choice.
  const minutes offset{offsetMinutes};
  return {
      date::sys_days{date::year{2010} / date::May / day} + hours{hour} + minutes{minute} - offset,
      offset};
}

// Relies on the system's zone database having Europe/Moscow, as the result is dereferenced without
// a look at the error.
SiteZone Moscow() {
  std::string error;
  return *SiteZone::Named("Europe/Moscow", error);
}

// The page as a run at 10:40 on 21 May 2010 in Moscow makes it.
std::string Page(const GuideSource& guide) {
  return HtmlGuide(guide, Moscow(), At(21, 10, 40).instant);
}

// An empty stop makes a programme with an open end, whose block then runs to the end of the grid.
GuideProgramme Programme(ZonedStart start, std::optional<ZonedStart> stop, std::string title) {
  GuideProgramme programme;
  programme.start = start;
  programme.stop = stop;
  programme.title = std::move(title);
  return programme;
}

// The page as a browser's parser reads it: every element in document order, with its
// attributes (entities decoded) and all the text inside it.
class ParsedGuide {
 public:
  // A copy of what the tests need of one parsed element. The parent is an index into the list of
  // all elements, not a pointer, because the list grows and can move while it is being filled; the
  // root has -1.
  struct Element {
    std::string tag;
    std::map<std::string, std::string> attributes;
    std::string text;
    int parent;

    // An empty class matches any element of that tag. Otherwise the class must be one whole word
    // of the attribute: "p" matches "p x" but not "px".
    bool Is(std::string_view name, std::string_view cls) const {
      if (tag != name) return false;
      if (cls.empty()) return true;
      const auto found = attributes.find("class");
      if (found == attributes.end()) return false;
      std::istringstream classes(found->second);
      for (std::string one; classes >> one;) {
        if (one == cls) return true;
      }
      return false;
    }
    std::string Attribute(const std::string& name) const {
      const auto found = attributes.find(name);
      // Tells an absent attribute from an empty one, and makes a failed comparison readable.
      return found == attributes.end() ? "(none)" : found->second;
    }
  };

  explicit ParsedGuide(const std::string& html)
      : output_(gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size())) {
    // The root is collected first with parent -1, which is where the climbs in Around and Inside
    // stop.
    Collect(output_->root, -1);
  }
  ~ParsedGuide() { gumbo_destroy_output(&kGumboDefaultOptions, output_); }
  // The object owns the parser's output and frees it in the destructor, so a copy would free it
  // twice.
  ParsedGuide(const ParsedGuide&) = delete;
  ParsedGuide& operator=(const ParsedGuide&) = delete;

  // The results are in document order and point into this object, so they are valid only while it
  // lives. A page made as a temporary inside an expression would leave them dangling.
  std::vector<const Element*> All(std::string_view tag, std::string_view cls = "") const {
    std::vector<const Element*> found;
    for (const Element& element : elements_) {
      if (element.Is(tag, cls)) found.push_back(&element);
    }
    return found;
  }

  const Element& At(int index) const { return elements_[static_cast<std::size_t>(index)]; }
  Element& At(int index) { return elements_[static_cast<std::size_t>(index)]; }

  // The nearest element around `element` with that tag and class.
  const Element* Around(const Element& element, std::string_view tag,
                        std::string_view cls = "") const {
    // Starts at the parent, so an element is never its own surrounding, and climbs to the root;
    // null means that no ancestor matches.
    for (int at = element.parent; at >= 0; at = At(at).parent) {
      if (At(at).Is(tag, cls)) return &At(at);
    }
    return nullptr;
  }

  // The elements inside `outer` with that tag and class.
  std::vector<const Element*> Inside(const Element& outer, std::string_view tag,
                                     std::string_view cls = "") const {
    std::vector<const Element*> found;
    // Filters all matches by climbing from each one until `outer` is met. The comparison is by
    // address, so `outer` must come from this same object, and it is not counted as inside itself.
    for (const Element* element : All(tag, cls)) {
      for (int at = element->parent; at >= 0; at = At(at).parent) {
        if (&At(at) == &outer) {
          found.push_back(element);
          break;
        }
      }
    }
    return found;
  }

 private:
  // Adds the element before its children, which gives document order, and returns its text so that
  // the parent can join it to its own. Every element thus holds the text of its whole subtree.
  std::string Collect(const GumboNode* node, int parent) {
    if (node->type != GUMBO_NODE_ELEMENT) {
      // Comments add nothing. The other leaf kinds, such as text and whitespace, share the same
      // text member of the node.
      return node->type == GUMBO_NODE_COMMENT ? "" : node->v.text.text;
    }
    const GumboElement& element = node->v.element;
    const int index = static_cast<int>(elements_.size());
    elements_.push_back({});
    Element& added = elements_.back();
    added.parent = parent;
    // Gumbo keeps no name for a tag it does not know, so the name is cut out of the source text of
    // the tag.
    if (element.tag == GUMBO_TAG_UNKNOWN) {
      GumboStringPiece name = element.original_tag;
      gumbo_tag_from_original_text(&name);
      added.tag.assign(name.data, name.length);
    } else {
      added.tag = gumbo_normalized_tagname(element.tag);
    }
    for (unsigned i = 0; i < element.attributes.length; ++i) {
      const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
      added.attributes[attribute->name] = attribute->value;
    }
    std::string text;
    for (unsigned i = 0; i < element.children.length; ++i) {
      text += Collect(static_cast<const GumboNode*>(element.children.data[i]), index);
    }
    // Goes through the index again, because the calls for the children may have moved the list and
    // left the reference `added` invalid.
    At(index).text = text;
    return text;
  }

  GumboOutput* output_;
  std::vector<Element> elements_;
};

// "--s:60;--d:30" -> {60, 30}
std::pair<int, int> StartAndLength(const ParsedGuide::Element& block) {
  // A part that the style does not give stays -1, so a malformed style cannot pass for a block at
  // 0.
  int start = -1;
  int length = -1;
  std::sscanf(block.Attribute("style").c_str(), "--s:%d;--d:%d", &start, &length);
  return {start, length};
}

// Puts one hostile text into every field that the page shows and checks it twice: the raw HTML
// must hold only escaped forms, and the parsed page must give back the exact text.
TEST(HtmlWriterTest, EveryTextGoesInEscaped) {
  // Each place gets its own copy, told apart by what follows.
  const std::string hostile =
      "<img src=x onerror=alert(1)> \"dq\" 'sq' &lt; </script><script>alert(2)</script>";
  Guide guide;
  DescribedChannel channel{"1", hostile + " id", hostile + " name", {}};
  GuideProgramme programme = Programme(At(21, 6, 0), At(21, 7, 0), hostile + " title");
  programme.desc = hostile + " desc\nsecond line";
  programme.year = hostile + " year";
  programme.categories = {hostile + " cat", "drama"};
  programme.countries = {hostile + " country"};
  channel.programmes.push_back(programme);
  guide.channels.push_back(channel);

  const std::string html = Page(guide);
  const ParsedGuide page(html);
  EXPECT_TRUE(page.All("img").empty());
  // One script and one style are the page's own. A second script would mean that the closing tag
  // inside the hostile text ended something early.
  EXPECT_EQ(page.All("script").size(), 1u);
  EXPECT_EQ(page.All("style").size(), 1u);
  for (const std::string_view raw : {"<img", "'sq'", "\"dq\"", "alert(2)</script>"}) {
    EXPECT_EQ(html.find(raw), std::string::npos) << raw;
  }
  // The text holds a ready-made &lt; on purpose. It must come out as &amp;lt;, or the reader would
  // see a bare < instead of what was written.
  for (const std::string_view escaped : {"&lt;img", "&#39;sq&#39;", "&quot;dq&quot;", "&amp;lt;"}) {
    EXPECT_NE(html.find(escaped), std::string::npos) << escaped;
  }

  const auto names = page.All("h3", "name");
  ASSERT_EQ(names.size(), 1u);
  // The parser decodes the entities, so equality shows that escaping lost or changed nothing.
  EXPECT_EQ(names[0]->text, hostile + " name");
  const auto blocks = page.All("button", "p");
  ASSERT_EQ(blocks.size(), 1u);
  const ParsedGuide::Element& block = *blocks[0];
  const struct {
    const char* attribute;
    std::string value;
  } kAttributes[] = {
      {"data-channel", hostile + " id"},
      {"title", hostile + " title"},
      {"data-desc", hostile + " desc\nsecond line"},
      {"data-year", hostile + " year"},
      {"data-cat", hostile + " cat, drama"},
      {"data-country", hostile + " country"},
  };
  // The categories come joined by a comma and a space, and the line break in the description
  // survives inside the attribute.
  for (const auto& c : kAttributes) EXPECT_EQ(block.Attribute(c.attribute), c.value) << c.attribute;
  ASSERT_EQ(page.Inside(block, "span", "n").size(), 1u);
  EXPECT_EQ(page.Inside(block, "span", "n")[0]->text, hostile + " title");
  // Nothing broke out of its attribute into one of its own.
  for (const auto& [name, value] : block.attributes) {
    EXPECT_TRUE(name.starts_with("data-") || name == "type" || name == "class" || name == "title" ||
                name == "style")
        << name;
  }
  // The only programme begins at 06:00, where the grid begins too, and lasts an hour: start 0,
  // length 60.
  EXPECT_EQ(block.Attribute("style"), "--s:0;--d:60");
}

TEST(HtmlWriterTest, CharactersAPageMayNotHoldAreLeftOut) {
  const struct {
    // Some literals are split after an escape because a hex escape swallows every hex digit behind
    // it: "\x01b" would be one escape, not a control character and the letter b.
    const char* title;
    const char* shown;
  } kCases[] = {
      {"a\x01"
       "b\x7F"
       "c",
       "abc"},  // controls
      {"a\xC2\x85"
       "b",
       "ab"},  // C1 control
      {"a\xEF\xB7\x90"
       "b\xEF\xBF\xBE"
       "c",
       "abc"},               // noncharacters
      {"a\tb\rc", "a\tbc"},  // tab kept, CR left out
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},  // not UTF-8: U+FFFD
      {"\xD0\x97\xD0\xB2\xD1\x91\xD0\xB7\xD0\xB4\xD1\x8B \xE2\x80\x94 \xF0\x9F\x93\xBA",
       "\xD0\x97\xD0\xB2\xD1\x91\xD0\xB7\xD0\xB4\xD1\x8B \xE2\x80\x94 \xF0\x9F\x93\xBA"},
  };
  for (const auto& c : kCases) {
    Guide guide;
    guide.channels.push_back({"1", "1.ntvplus.ru", "One", {Programme(At(21, 6, 0), {}, c.title)}});
    const ParsedGuide page(Page(guide));
    const auto titles = page.All("span", "n");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0]->text, c.shown) << c.title;
    // The title stands both in the text and in an attribute, and the same characters must be left
    // out of both.
    EXPECT_EQ(page.All("button", "p")[0]->Attribute("title"), c.shown) << c.title;
  }
}

TEST(HtmlWriterTest, OneBlockPerProgrammeInTheDayAndRowItStartsIn) {
  // No last day is set on this guide, so the programmes of the early hours of 22 May stand under
  // the 22nd. "Across midnight" starts at 23:30 on the 21st, belongs there, and gets no second
  // block on the next day.
  Guide guide;
  guide.channels.push_back(
      {"1",
       "1.ntvplus.ru",
       "One",
       {Programme(At(21, 6, 0), At(21, 23, 30), "Morning"),
        Programme(At(21, 23, 30), At(22, 1, 0), "Across midnight"),
        Programme(At(22, 1, 0), At(22, 6, 0), "Night"), Programme(At(22, 6, 0), {}, "Saturday")}});
  guide.channels.push_back(
      {"2", "2.ntvplus.ru", "Two", {Programme(At(21, 7, 15), At(21, 8, 0), "Only Friday")}});
  const ParsedGuide page(Page(guide));

  const auto days = page.All("section", "day");
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0]->Attribute("id"), "d20100521");
  EXPECT_EQ(days[1]->Attribute("id"), "d20100522");
  const auto tabs = page.All("a");
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(tabs[0]->Attribute("href"), "#d20100521");
  EXPECT_EQ(tabs[0]->text, "\xD0\xBF\xD1\x82 21.05");  // "пт 21.05"
  EXPECT_EQ(tabs[1]->text, "\xD1\x81\xD0\xB1 22.05");  // "сб 22.05"

  // Channel, start, day, row and title of each block, in page order.
  std::vector<std::string> blocks;
  // The page goes by day, then by channel, then by start. That is why "Only Friday" of the second
  // channel comes before "Night" of the first.
  for (const auto* block : page.All("button", "p")) {
    blocks.push_back(block->Attribute("data-channel") + " " + block->Attribute("data-start") + " " +
                     page.Around(*block, "section", "day")->Attribute("id") + " " +
                     page.Inside(*page.Around(*block, "div", "row"), "h3", "name")[0]->text + " " +
                     page.Inside(*block, "span", "t")[0]->text + " " +
                     page.Inside(*block, "span", "n")[0]->text);
  }
  EXPECT_EQ(blocks, (std::vector<std::string>{
                        "1.ntvplus.ru 20100521060000 +0400 d20100521 One 06:00 Morning",
                        "1.ntvplus.ru 20100521233000 +0400 d20100521 One 23:30 Across midnight",
                        "2.ntvplus.ru 20100521071500 +0400 d20100521 Two 07:15 Only Friday",
                        "1.ntvplus.ru 20100522010000 +0400 d20100522 One 01:00 Night",
                        "1.ntvplus.ru 20100522060000 +0400 d20100522 One 06:00 Saturday",
                    }));
  // Every day has a row for every channel, in the channels' order.
  for (const auto* day : days) {
    std::vector<std::string> rows;
    // Channel Two has nothing on 22 May, and its row is still expected there, which keeps the rows
    // of all days alike.
    for (const auto* name : page.Inside(*day, "h3", "name")) rows.push_back(name->text);
    EXPECT_EQ(rows, (std::vector<std::string>{"One", "Two"})) << day->Attribute("id");
  }
  // What the details show of the time.
  EXPECT_EQ(
      page.All("button", "p")[1]->Attribute("data-time"),
      "\xD0\xBF\xD1\x8F\xD1\x82\xD0\xBD\xD0\xB8\xD1\x86\xD0\xB0, 21 \xD0\xBC\xD0\xB0\xD1\x8F, "
      "23:30\xE2\x80\x93"
      "01:00");  // "пятница, 21 мая, 23:30–01:00"
}

TEST(HtmlWriterTest, WidthsFollowDurationsAndTheLastRunsToTheDaysEnd) {
  // The grid starts at the whole hour of the day's first start, 06:00.
  Guide guide;
  // Each start is counted from 06:00 and not from the first programme: 06:20 is 20, and 08:25 is
  // 145. "Long" then lasts to 23:00, that is 1020 - 145 = 875. "Clipped at midnight" has three
  // real hours but only 60 minutes left on the day's grid.
  guide.channels.push_back({"1",
                            "1.ntvplus.ru",
                            "One",
                            {Programme(At(21, 6, 20), At(21, 6, 50), "Thirty minutes"),
                             Programme(At(21, 6, 50), At(21, 8, 20), "Ninety"),
                             Programme(At(21, 8, 20), At(21, 8, 25), "Five"),
                             Programme(At(21, 8, 25), At(21, 23, 0), "Long"),
                             Programme(At(21, 23, 0), At(22, 2, 0), "Clipped at midnight")}});
  // "Last of all" has no stop: from 22:10, which is 970, it is drawn to the grid's end at 1080,
  // hence 110. The first start of the day is in the other channel, and both rows are measured on
  // the same grid.
  guide.channels.push_back({"2",
                            "2.ntvplus.ru",
                            "Two",
                            {Programme(At(21, 7, 0), At(21, 7, 45), "Short"),
                             Programme(At(21, 22, 10), {}, "Last of all")}});
  // A stop past the next start gives way to it.
  guide.channels.push_back({"3",
                            "3.ntvplus.ru",
                            "Three",
                            {Programme(At(21, 7, 0), At(21, 9, 0), "Stops too late"),
                             Programme(At(21, 8, 0), At(21, 9, 0), "Next")}});
  const ParsedGuide page(Page(guide));
  const struct {
    const char* title;
    int start;
    int length;
  } kCases[] = {
      {"Thirty minutes", 20, 30},
      {"Ninety", 50, 90},
      {"Five", 140, 5},
      {"Long", 145, 875},
      {"Clipped at midnight", 1020, 60},
      {"Short", 60, 45},
      {"Last of all", 970, 110},
      {"Stops too late", 60, 60},
      {"Next", 120, 60},
  };
  // The blocks are matched to the table by position, so the table must follow the page: channel by
  // channel, each in order of time.
  const auto blocks = page.All("button", "p");
  ASSERT_EQ(blocks.size(), std::size(kCases));
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(page.Inside(*blocks[i], "span", "n")[0]->text, kCases[i].title);
    EXPECT_EQ(StartAndLength(*blocks[i]), std::make_pair(kCases[i].start, kCases[i].length))
        << kCases[i].title;
  }
  const auto grids = page.All("div", "grid");
  ASSERT_EQ(grids.size(), 1u);
  // From 06:00 to 24:00 are 18 hours, or 1080 minutes.
  EXPECT_EQ(grids[0]->Attribute("style"), "--len:1080");
  // 06:00 and 24:00 of 21 May 2010 in Moscow, in seconds since 1970.
  const auto day = page.All("section", "day")[0];
  // The two values differ by 64800 seconds, which is 1080 minutes, the same length as the grid's.
  EXPECT_EQ(day->Attribute("data-from"), "1274407200");
  EXPECT_EQ(day->Attribute("data-to"), "1274472000");
  const auto ticks = page.Inside(*page.All("div", "ruler")[0], "span");
  // One tick for each whole hour from 06:00 to 23:00; the end of the grid gets none. The last
  // stands at 17 * 60 = 1020.
  ASSERT_EQ(ticks.size(), 18u);
  EXPECT_EQ(ticks[0]->text, "06:00");
  EXPECT_EQ(ticks[17]->text, "23:00");
  EXPECT_EQ(ticks[17]->Attribute("style"), "--s:1020");
}

TEST(HtmlWriterTest, TheNightTheClocksWentBackKeepsRealDurations) {
  // 31 October 2010 in Moscow: at 03:00 summer time (+0400) the clocks showed 02:00 (+0300).
  const auto october = [](int hour, int minute, int offset) {
    // Builds the time on 1 May and moves it 183 days on, which is 31 October. The offset is given
    // in hours here, and the shift leaves it as it was.
    const ZonedStart may = At(1, hour, minute, offset * 60);
    return ZonedStart{may.instant + date::days{183}, may.offset};
  };
  Guide guide;
  // By the clock the second programme would end before it starts, from 02:30 to 02:15. In real
  // time 02:30 +0400 is 22:30 UTC and 02:15 +0300 is 23:15 UTC, so it lasts 45 minutes. Lengths
  // must come from the instants, never from the local times.
  guide.channels.push_back({"1",
                            "1.ntvplus.ru",
                            "One",
                            {Programme(october(1, 0, 4), october(2, 30, 4), "Summer"),
                             Programme(october(2, 30, 4), october(2, 15, 3), "Across the change"),
                             Programme(october(2, 15, 3), {}, "Winter")}});
  const ParsedGuide page(Page(guide));
  const auto blocks = page.All("button", "p");
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(page.All("section", "day")[0]->Attribute("id"), "d20101031");
  EXPECT_EQ(StartAndLength(*blocks[0]), std::make_pair(0, 90));
  EXPECT_EQ(StartAndLength(*blocks[1]), std::make_pair(90, 45));
  EXPECT_EQ(StartAndLength(*blocks[2]), std::make_pair(135, 24 * 60 - 135));
  EXPECT_EQ(blocks[1]->Attribute("data-start"), "20101031023000 +0400");
  EXPECT_EQ(blocks[2]->Attribute("data-start"), "20101031021500 +0300");
  // The day has 25 real hours, and the grid leaves out the first one, as it begins at 01:00. That
  // leaves 24 hours, or 1440 minutes.
  EXPECT_EQ(page.All("div", "grid")[0]->Attribute("style"), "--len:1440");
  std::vector<std::string> ticks;
  for (const auto* tick : page.Inside(*page.All("div", "ruler")[0], "span")) {
    // Only the first four ticks matter, as they span the change.
    if (ticks.size() < 4) ticks.push_back(tick->text);
  }
  // The ticks are an hour of real time apart, so 02:00 shows twice, first in summer and then in
  // winter time.
  EXPECT_EQ(ticks, (std::vector<std::string>{"01:00", "02:00", "02:00", "03:00"}));
}

TEST(HtmlWriterTest, TheLineOfTheZoneOfItsTimesAndTheMomentItWasMade) {
  Guide guide;
  // The programme only keeps the page from being empty; the line under test depends on the zone
  // and the moment.
  guide.channels.push_back({"1", "1.ntvplus.ru", "One", {Programme(At(21, 6, 0), {}, "A")}});
  const struct {
    const char* zone;
    const char* line;
  } kCases[] = {
      {"Europe/Moscow", "Время: Europe/Moscow (UTC+04:00). Составлено 21 мая 2010 в 10:40."},
      {"America/New_York", "Время: America/New_York (UTC-04:00). Составлено 21 мая 2010 в 02:40."},
      {"Asia/Kathmandu", "Время: Asia/Kathmandu (UTC+05:45). Составлено 21 мая 2010 в 12:25."},
      {"Pacific/Kiritimati",
       "Время: Pacific/Kiritimati (UTC+14:00). Составлено 21 мая 2010 в 20:40."},
  };
  for (const auto& c : kCases) {
    std::string error;
    const std::optional<SiteZone> zone = SiteZone::Named(c.zone, error);
    ASSERT_TRUE(zone) << error;
    // The moment is the same in every case, 06:40 UTC, and only the zone differs. Kathmandu's
    // +05:45 makes it 12:25, and New York's line has to show the summer offset -04:00, the one in
    // force at that moment.
    const ParsedGuide page(HtmlGuide(guide, *zone, At(21, 10, 40).instant));
    const auto lines = page.All("p", "made");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->text, c.line);
    EXPECT_NE(page.Around(*lines[0], "header"), nullptr);
  }
}

TEST(HtmlWriterTest, TheLastDaysNightStaysUnderIt) {
  Guide guide;
  // With the last day set to the 21st, programmes that start in the night after it stay in its
  // section instead of opening one for the 22nd.
  guide.lastDay = date::sys_days{date::year{2010} / date::May / 21};
  guide.channels.push_back(
      {"1",
       "1.ntvplus.ru",
       "One",
       {Programme(At(21, 6, 0), At(21, 23, 30), "Morning"),
        Programme(At(21, 23, 30), At(22, 1, 0), "Across midnight"),
        Programme(At(22, 1, 0), At(22, 5, 20), "Night"), Programme(At(22, 5, 20), {}, "Dawn")}});
  guide.channels.push_back(
      {"2", "2.ntvplus.ru", "Two", {Programme(At(21, 7, 0), At(21, 8, 0), "Only Friday")}});
  const ParsedGuide page(Page(guide));
  const auto days = page.All("section", "day");
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0]->Attribute("id"), "d20100521");
  EXPECT_EQ(page.All("a").size(), 1u);
  // The grid runs on to the whole hour after the night's last start.
  EXPECT_EQ(days[0]->Attribute("data-to"),
            std::to_string(At(22, 6, 0).instant.time_since_epoch().count()));
  // From 06:00 to 06:00 of the next day, a full 1440 minutes. The last start is 05:20, and the
  // grid is drawn on to the next whole hour so that its block has some width.
  EXPECT_EQ(page.All("div", "grid")[0]->Attribute("style"), "--len:1440");
  const auto ticks = page.Inside(*page.All("div", "ruler")[0], "span");
  ASSERT_EQ(ticks.size(), 24u);
  // The ruler passes midnight without a new day: tick 18 is 06:00 plus 18 hours and reads 00:00.
  EXPECT_EQ(ticks[18]->text, "00:00");
  EXPECT_EQ(ticks[23]->text, "05:00");
  const struct {
    const char* title;
    int start;
    int length;
    const char* time;
  } kCases[] = {
      {"Morning", 0, 1050, "пятница, 21 мая, 06:00–23:30"},
      {"Across midnight", 1050, 90, "пятница, 21 мая, 23:30–01:00"},
      {"Night", 1140, 260, "суббота, 22 мая, 01:00–05:20"},
      {"Dawn", 1400, 40, "суббота, 22 мая, 05:20"},
      {"Only Friday", 60, 60, "пятница, 21 мая, 07:00–08:00"},
  };
  const auto blocks = page.All("button", "p");
  ASSERT_EQ(blocks.size(), std::size(kCases));
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(page.Inside(*blocks[i], "span", "n")[0]->text, kCases[i].title);
    // "Dawn" starts 23 hours and 20 minutes after 06:00, at 1400. With no stop it takes the 40
    // minutes up to the grid's end.
    EXPECT_EQ(StartAndLength(*blocks[i]), std::make_pair(kCases[i].start, kCases[i].length))
        << kCases[i].title;
    // The details name the real calendar day of the start, so "Night" says Saturday although its
    // block stands under Friday. With no stop, only the start is shown.
    EXPECT_EQ(blocks[i]->Attribute("data-time"), kCases[i].time) << kCases[i].title;
  }
}

TEST(HtmlWriterTest, APageWithoutProgrammesStillHasItsParts) {
  // An empty guide gives no day sections, but the single input and the single dialog must still be
  // there.
  const ParsedGuide page(Page(Guide{}));
  EXPECT_TRUE(page.All("section", "day").empty());
  EXPECT_EQ(page.All("input").size(), 1u);
  EXPECT_EQ(page.All("dialog").size(), 1u);
}

}  // namespace
}  // namespace tvsched
