#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tvsched {

// What the readers give: the pages' own texts (UTF-8), nothing converted. A record of a page
// says whether the page was understood: whether it held what every page of its kind holds when
// the site's markup is the one its reader reads (its landmarks). A page that did not load is not.

// The most that one channel-day keeps of what a page gives (see settle.h): a hostile page must
// not make the run, or the guides it writes, hold more.
inline constexpr std::size_t kMaxProgrammesPerDay = 2000;
inline constexpr std::size_t kMaxTitleCharacters = 1000;
inline constexpr std::size_t kMaxTextBytes = 64 * 1024;  // a description, an announce text

// One OPTION of the operator's channel selector.
struct ChannelListing {
  std::string id;
  std::string name;  // empty when the option has no text
};

// One programme of an operator day schedule page.
struct Programme {
  std::string time;
  std::string link;  // the announce link's href, as the engine reports it
  std::string title;
  std::string description;
  int list = 0;     // 0: the "row2" blocks; 1: the "row2 lastrow" block
  bool hd = false;  // the block shows the HD mark (an IMG whose file name starts with "hd")
};

// An operator day schedule page: its title and its programmes, those of list 0 first.
struct DaySchedule {
  std::string pageTitle;
  std::vector<Programme> programmes;
  // The schedule block held its data block, and that held a programme with a time or no DIV at
  // all (a day with nothing on).
  bool understood = false;
};

// The two texts of an operator announce page, and what stands beside them.
struct Announce {
  std::string brief;
  std::string list;
  std::string poster{};     // the src of the brief's first IMG, as written
  std::string rating{};     // the text of the DIV id "rating" ("8.4")
  std::string votes{};      // the text of the SPAN class "votes" ("(312 голосов)")
  bool understood = false;  // the page held the brief block, after the list
};

// The announce of one programme of a day schedule.
struct ProgrammeAnnounce {
  std::size_t programme;  // its index in DaySchedule::programmes
  Announce announce;
  std::string url{};  // the announce page's address, as it was asked for
};

// What the operator's site gave for one channel and day.
struct ChannelDay {
  std::string channelId;
  DaySchedule schedule;
  std::vector<ProgrammeAnnounce> announces;  // in programme order
};

// One telecast of a channel site's day.
struct SiteItem {
  std::string time;
  std::string title;
  std::vector<std::string> notes;  // the texts to show under it, none empty
};

enum class SiteItemForm {
  TitleAndNotes,  // "TIME TITLE", then each note
  TimeAndText,    // First Channel: a time text that holds the title, then one page text
};

// What a channel site gave for one channel and day.
struct SiteDay {
  std::string channelId;
  SiteItemForm form = SiteItemForm::TitleAndNotes;
  std::vector<SiteItem> items;
  std::string zone{};  // the zone of the items' times when it is not the sites' zone, by name
};

}  // namespace tvsched
