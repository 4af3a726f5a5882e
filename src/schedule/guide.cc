/*
 * Builds a programme guide from the channel days and site days that a run writes. Clock times on a
 * page become instants in the site's zone, and these instants are the key that joins site notes to
 * programmes, sorts them and removes duplicates. A channel's own day must be written before the
 * site day that adds to it, since notes without a matching programme are dropped. Build works on
 * copies, so it can be called again after further writes.
 */
#include "schedule/guide.h"

#include <algorithm>
#include <set>

namespace tvsched {

namespace {

constexpr std::string_view kYear = "\xD0\x93\xD0\xBE\xD0\xB4: ";           // "Год: "
constexpr std::string_view kGenre = "\xD0\x96\xD0\xB0\xD0\xBD\xD1\x80: ";  // "Жанр: "
constexpr std::string_view kCountry =
    "\xD0\xA1\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB0: ";  // "Страна: "

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Each line break or tab inside the text becomes one blank; runs of blanks are not shortened.
std::string OneLine(std::string_view text) {
  std::string line(Trimmed(text));
  for (char& c : line) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return line;
}

// Blank parts add nothing, so `desc` never gets an empty line from a missing text, and the line
// break goes only between parts.
void AppendPart(std::string& desc, std::string_view part) {
  part = Trimmed(part);
  if (part.empty()) return;
  if (!desc.empty()) desc += '\n';
  desc += part;
}

std::vector<std::string> Items(std::string_view list) {
  std::vector<std::string> items;
  std::size_t start = 0;
  // The `<=` lets an empty list through once; it yields one empty item, which is dropped, as are
  // the gaps in "a,,b".
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view item = Trimmed(list.substr(start, end - start));
    if (!item.empty()) items.emplace_back(item);
    start = end + 1;
  }
  return items;
}

// Takes the year, genres and countries out of an announce's list text; the rest goes to `desc`.
void ReadAnnounceList(std::string_view list, GuideProgramme& programme, std::string& rest) {
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find('\n', start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view line = Trimmed(list.substr(start, end - start));
    start = end + 1;
    if (line.starts_with(kYear)) {
      const std::string_view year = Trimmed(line.substr(kYear.size()));
      // Only four digits count as a year. Any other text after the label falls through to `rest`,
      // so that it still shows in the description.
      if (year.size() == 4 &&
          std::all_of(year.begin(), year.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        programme.year = std::string(year);
        continue;
      }
    } else if (line.starts_with(kGenre)) {
      for (std::string& item : Items(line.substr(kGenre.size()))) {
        programme.categories.push_back(std::move(item));
      }
      continue;
    } else if (line.starts_with(kCountry)) {
      for (std::string& item : Items(line.substr(kCountry.size()))) {
        programme.countries.push_back(std::move(item));
      }
      continue;
    }
    AppendPart(rest, line);
  }
}

// The clock time that opens a text: the whole text, or the part before the first blank.
std::optional<int> LeadingClockMinutes(std::string_view text) {
  // Without a blank, find gives npos and substr takes the whole text. "21:30 repeat" gives 1290.
  return ClockMinutes(text.substr(0, text.find(' ')));
}

}  // namespace

std::optional<int> ClockMinutes(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon != 1 && colon != 2) return std::nullopt;
  // Exactly two characters must follow the colon, so "9:5" and "9:050" are refused.
  if (text.size() != colon + 3) return std::nullopt;
  int value[2] = {0, 0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == colon) continue;
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    // Digits before the colon build the hours, those after it the minutes: "9:05" gives 9 and 5,
    // so 545. A second colon fails the digit test above.
    int& part = value[i < colon ? 0 : 1];
    part = part * 10 + (text[i] - '0');
  }
  if (value[0] > 23 || value[1] > 59) return std::nullopt;
  return value[0] * 60 + value[1];
}

bool ValidChannelId(std::string_view id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

std::string XmltvChannelId(const std::string& id) { return id + ".ntvplus.ru"; }

std::size_t Guide::programmeCount() const {
  std::size_t count = 0;
  for (const GuideChannel& channel : channels) count += channel.programmes.size();
  return count;
}

GuideCollector::GuideCollector(SiteZone zone, std::map<std::string, std::string> names, Warn warn)
    : zone_(zone), names_(std::move(names)), warn_(std::move(warn)) {}

void GuideCollector::Write(const DayDate& date, const ChannelEntry&, const ChannelDay& day) {
  // Announces by programme index, pointing into `day`, so valid only during this call. An index
  // out of range is ignored, and the last announce for a programme wins.
  std::vector<const Announce*> announces(day.schedule.programmes.size(), nullptr);
  for (const ProgrammeAnnounce& item : day.announces) {
    if (item.programme < announces.size()) announces[item.programme] = &item.announce;
  }
  std::vector<Collected>& channel = programmes_[day.channelId];
  int extraDays = 0;
  int last = -1;
  for (std::size_t i = 0; i < day.schedule.programmes.size(); ++i) {
    const Programme& source = day.schedule.programmes[i];
    const std::optional<int> minutes = ClockMinutes(source.time);
    if (!minutes) continue;
    // 23:30 followed by 0:15 is 1410 then 15, so the second falls on the next day. An equal time
    // does not move the day on.
    if (*minutes < last) ++extraDays;  // the listing has run past midnight
    last = *minutes;
    Collected collected;
    GuideProgramme& programme = collected.programme;
    programme.title = OneLine(source.title);
    // Left out only after the time was counted, so an untitled programme can still carry the
    // listing past midnight.
    if (programme.title.empty()) continue;
    programme.start = zone_.At(date, extraDays, *minutes);
    AppendPart(programme.desc, source.description);
    if (const Announce* announce = announces[i]) {
      AppendPart(programme.desc, announce->brief);
      std::string rest;
      ReadAnnounceList(announce->list, programme, rest);
      AppendPart(programme.desc, rest);
    }
    channel.push_back(std::move(collected));
  }
}

void GuideCollector::Write(const DayDate& date, const ChannelEntry&, const SiteDay& day) {
  // Looked up with find, because operator[] would create an entry for a channel that has no
  // programmes.
  const auto found = programmes_.find(day.channelId);
  if (found == programmes_.end()) return;
  // The site's listing has its own midnight count, as its items need not match the operator's
  // programmes one to one.
  int extraDays = 0;
  int last = -1;
  for (const SiteItem& item : day.items) {
    const std::optional<int> minutes = LeadingClockMinutes(item.time);
    if (!minutes) continue;
    if (*minutes < last) ++extraDays;
    last = *minutes;
    const auto instant = zone_.At(date, extraDays, *minutes).instant;
    for (Collected& collected : found->second) {
      if (collected.programme.start.instant != instant) continue;
      for (const std::string& note : item.notes) AppendPart(collected.siteTexts, note);
      // Only the first programme at this instant gets the notes. It is also the one that Build
      // keeps among duplicates, so the notes are not lost with the others.
      break;
    }
  }
}

Guide GuideCollector::Build() const {
  Guide guide;
  for (const auto& [id, collected] : programmes_) {
    // Comes before the id check, so a channel with nothing to show causes no warning.
    if (collected.empty()) continue;
    if (!ValidChannelId(id)) {
      warn_("the channel id \"" + id +
            "\" cannot name an XMLTV channel; its programmes are left out");
      continue;
    }
    GuideChannel channel;
    channel.id = id;
    channel.xmltvId = XmltvChannelId(id);
    const auto name = names_.find(id);
    channel.name =
        name != names_.end() && !OneLine(name->second).empty() ? OneLine(name->second) : id;
    for (const Collected& item : collected) {
      GuideProgramme programme = item.programme;
      // Site texts are kept apart until here, so they come after the operator's own description,
      // and a second Build does not add them twice.
      AppendPart(programme.desc, item.siteTexts);
      channel.programmes.push_back(std::move(programme));
    }
    // The sort must be stable: among programmes with the same start, the one written first stays
    // first, and the removal below keeps it.
    std::stable_sort(channel.programmes.begin(), channel.programmes.end(),
                     [](const GuideProgramme& a, const GuideProgramme& b) {
                       return a.start.instant < b.start.instant;
                     });
    const auto same = [](const GuideProgramme& a, const GuideProgramme& b) {
      return a.start.instant == b.start.instant;
    };
    channel.programmes.erase(
        std::unique(channel.programmes.begin(), channel.programmes.end(), same),
        channel.programmes.end());
    // Runs after duplicates are gone, so no programme stops at its own start. The last one has no
    // successor and keeps an empty stop.
    for (std::size_t i = 0; i + 1 < channel.programmes.size(); ++i) {
      channel.programmes[i].stop = channel.programmes[i + 1].start;
    }
    guide.channels.push_back(std::move(channel));
  }
  return guide;
}

}  // namespace tvsched
