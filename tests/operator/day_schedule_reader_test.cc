/*
 * Reads small guide pages and checks the schedule that comes out: ReadPage parses the HTML, walks
 * it with a fresh visitor and takes the schedule once the walk is over, and Describe turns one
 * list's programmes into a string that a table row can hold. One test compares the title and both
 * lists; the other checks the flag that tells a page with the known markup from one without it.
 * Both run tables of cases and attach the case name to a failure, because the checks let the loop
 * go on.
 */
#include "operator/day_schedule_reader.h"

#include <gtest/gtest.h>

#include "html/html_engine.h"

namespace tvsched {
namespace {

DaySchedule ReadPage(const std::string& html) {
  DayScheduleVisitor visitor;
  Walk(ParseHtml(html), visitor);
  return visitor.TakeSchedule();
}

// The programmes of one list; those of list 0 must all come before those of list 1.
std::string Describe(const DaySchedule& schedule, int list) {
  std::string text;
  int lastList = 0;
  for (const Programme& e : schedule.programmes) {
    // Checked before the filter, so a call judges the order of the whole schedule, whichever list
    // it describes. Lists 0, 0, 1 pass; lists 0, 1, 0 fail at the third programme.
    EXPECT_GE(e.list, lastList);
    lastList = e.list;
    if (e.list != list) continue;
    // The three bars are written even between empty fields, so a missing time, link or description
    // shows: a programme with just a title gives [||No time|]. The HD part is added only when the
    // flag is set.
    text += "[" + e.time + "|" + e.link + "|" + e.title + "|" + e.description +
            (e.hd ? "|HD" : "") + "]";
  }
  return text;
}

TEST(DayScheduleReaderTest, ReadsTheGuideBlock) {
  // A row holds the page, its title and the text of Describe for list 0 and for list 1. In the
  // image case hd.gif comes before a programme is open and marks none, HD_1080.png and hd.png mark
  // theirs in either letter case, and /hd/sd.gif does not count, because the file name is compared
  // and not the directory.
  const struct {
    const char* name;
    const char* html;
    const char* title;
    const char* list0;
    const char* list1;
  } kCases[] = {
      {"title before the data block, then programmes",
       "<p>before</p><div id=tvguide><h1></h1><h1>Title</h1><h2>later</h2><div class=data>"
       "<div class=row2><div class=program><div class=time>06:00</div>"
       "<div class=content><a href=/a/1.xl>News</a> more<i>last</i></div></div>"
       "<div class=program><div class=content>No time</div></div></div></div></div>",
       "Title", "[06:00|about:/a/1.xl|News|last][||No time|]", ""},
      {"a lastrow block before the row2 blocks lands in list 1",
       "<div id=tvguide><div class=data><div class='row2 lastrow'><div class=program>"
       "<div class=time>23:00</div><div class=content>Late</div></div></div>"
       "<div class=row2><div class=program><div class=time>07:00</div>"
       "<div class=content>Early</div></div></div></div></div>",
       "", "[07:00||Early|]", "[23:00||Late|]"},
      {"blocks outside an open programme change only where texts go",
       "<div id=tvguide><div class=data><div class=time>lost</div><div class=program>x</div>"
       "<div class=row2><div class=time>lost too</div><div class='row2 x'>"
       "<div class=program><div class=time>1</div><div class=time>2</div>"
       "<div class=content>T</div></div></div></div></div></div>",
       "", "[2||T|]", ""},
      {"the walk ends at the first node after the guide block",
       "<div><div id=tvguide><div class=data><div class=row2><div class=program>"
       "<div class=time>08:00</div></div></div></div></div>"
       "<div class=program><div class=time>09:00</div></div></div>",
       "", "[08:00|||]", ""},
      {"an image whose file name starts with hd marks its programme, and no other",
       "<div id=tvguide><div class=data><img src=/img/hd.gif><div class=row2>"
       "<div class=program><div class=time>1</div><div class=icons><img src=/img/HD_1080.png>"
       "</div></div><div class=program><div class=time>2</div><img src=/img/logo.gif>"
       "<img src=/hd/sd.gif><img></div><div class=program><div class=time>3</div>"
       "<img src=hd.png></div></div></div></div>",
       "", "[1||||HD][2|||][3||||HD]", ""},
      {"a guide inside the guide is one more DIV",
       "<div id=tvguide>T<div id=tvguide class=data><div class=row2><div class=program>"
       "<div class=time>10:00</div></div></div></div></div>",
       "T", "[10:00|||]", ""},
  };
  for (const auto& c : kCases) {
    const DaySchedule read = ReadPage(c.html);
    EXPECT_EQ(read.pageTitle, c.title) << c.name;
    EXPECT_EQ(Describe(read, 0), c.list0) << c.name;
    EXPECT_EQ(Describe(read, 1), c.list1) << c.name;
  }
}

TEST(DayScheduleReaderTest, KnowsAPageByItsLandmarks) {
  // A guide whose data block holds no DIV is an understood day without programmes. Once the block
  // holds a DIV, the row, programme and time blocks are expected under it, and renaming one of
  // them makes the flag false, so a changed page is not taken for an empty day.
  const struct {
    const char* name;
    const char* html;
    bool understood;
  } kCases[] = {
      {"a day as the site writes it",
       "<div id=tvguide><h1>T</h1><div class=data><div class=row2><div class=program>"
       "<div class=time>06:00</div><div class=content>News</div></div></div></div></div>",
       true},
      {"a day with nothing on: the data block holds no DIV",
       "<div id=tvguide><h1>T</h1><div class=data></div></div>", true},
      {"a day with nothing on but a note",
       "<div id=tvguide><h1>T</h1><div class=data><p>No programmes</p></div></div>", true},
      {"the programme and time blocks renamed",
       "<div id=tvguide><h1>T</h1><div class=data><div class=row2><div class=item>"
       "<div class=start>06:00</div><div class=content>News</div></div></div></div></div>",
       false},
      {"the time block renamed",
       "<div id=tvguide><h1>T</h1><div class=data><div class=row2><div class=program>"
       "<div class=start>06:00</div><div class=content>News</div></div></div></div></div>",
       false},
      {"the row blocks renamed",
       "<div id=tvguide><h1>T</h1><div class=data><div class=line><div class=program>"
       "<div class=time>06:00</div><div class=content>News</div></div></div></div></div>",
       false},
      {"the data block renamed",
       "<div id=tvguide><h1>T</h1><div class=list><div class=row2><div class=program>"
       "<div class=time>06:00</div><div class=content>News</div></div></div></div></div>",
       false},
      {"the guide block renamed", "<div id=guide><h1>T</h1><div class=data></div></div>", false},
      {"another page", "<p>Not found</p>", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ReadPage(c.html).understood, c.understood) << c.name;
  }
}

}  // namespace
}  // namespace tvsched
