#include "guide/guide.h"

#include <date/date.h>

#include <algorithm>

#include "guide/russian_text.h"
#include "util/ascii.h"
#include "util/whole_number.h"

namespace tvsched {

namespace {

// The clock time that opens a text: the whole text, or the part before the first blank.
std::optional<int> LeadingClockMinutes(std::string_view text) {
  return ClockMinutes(text.substr(0, text.find(' ')));
}

long long DayNumber(const DayDate& day) {
  const date::sys_days days{date::year(static_cast<int>(day.year)) / date::month(day.month) /
                            date::day(day.day)};
  return days.time_since_epoch().count();
}

// "03:00 +0400"
std::string ClockAndOffset(const ZonedStart& start) {
  const std::string time = XmltvTime(start);
  return time.substr(8, 2) + ":" + time.substr(10, 2) + time.substr(14);
}

}  // namespace

std::optional<int> ClockMinutes(std::string_view text) {
  const std::size_t colon = text.find(':');
  if ((colon != 1 && colon != 2) || text.size() != colon + 3) return std::nullopt;
  const std::optional<std::int64_t> hours = WholeNumber(text.substr(0, colon), 0, 23);
  const std::optional<std::int64_t> minutes = WholeNumber(text.substr(colon + 1), 0, 59);
  if (!hours || !minutes) return std::nullopt;
  return static_cast<int>(*hours * 60 + *minutes);
}

bool ValidChannelId(std::string_view id) {
  return !id.empty() && std::all_of(id.begin(), id.end(),
                                    [](char c) { return IsAsciiLetterOrDigit(c) || c == '-'; });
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
  Collect(date, day, false);
}

void GuideCollector::WriteFollowingDay(const DayDate& date, const ChannelDay& day) {
  Collect(date, day, true);
}

void GuideCollector::Collect(const DayDate& date, const ChannelDay& day, bool stopsOnly) {
  std::vector<const ProgrammeAnnounce*> announces(day.schedule.programmes.size(), nullptr);
  for (const ProgrammeAnnounce& item : day.announces) {
    if (item.programme < announces.size()) announces[item.programme] = &item;
  }
  std::vector<Listed>& channel = channels_[day.channelId].programmes;
  ListingClock clock(zone_, date);
  for (std::size_t i = 0; i < day.schedule.programmes.size(); ++i) {
    const Programme& source = day.schedule.programmes[i];
    const std::optional<int> minutes = ClockMinutes(source.time);
    if (!minutes) continue;
    const ZonedStart start = clock.Place(*minutes);
    if (OneLineText(source.title).empty()) continue;
    Listed listed{start, DayNumber(date), DayHeading(date), source.time, stopsOnly, {}};
    listed.texts.title = source.title;
    if (!stopsOnly) {
      listed.texts.description = source.description;
      listed.texts.hd = source.hd;
      if (const ProgrammeAnnounce* announce = announces[i]) {
        listed.texts.announce = announce->announce;
        listed.texts.announceUrl = announce->url;
      }
    }
    channel.push_back(std::move(listed));
  }
}

void GuideCollector::Write(const DayDate& date, const ChannelEntry&, const SiteDay& day) {
  std::vector<SiteTexts>& texts = channels_[day.channelId].siteTexts;
  ListingClock clock(zone_, date);
  for (const SiteItem& item : day.items) {
    const std::optional<int> minutes = LeadingClockMinutes(item.time);
    if (!minutes) continue;
    const ZonedStart start = clock.Place(*minutes);
    if (!item.notes.empty()) texts.push_back({start.instant, item.notes});
  }
}

std::string GuideCollector::ChannelName(const std::string& id) const {
  const auto name = names_.find(id);
  const std::string text = name != names_.end() ? OneLineText(name->second) : "";
  return text.empty() ? id : text;
}

std::vector<const GuideCollector::Listed*> GuideCollector::OneAtAMoment(
    const Channel& collected, const std::string& channelName) const {
  std::vector<const Listed*> listed;
  for (const Listed& programme : collected.programmes) listed.push_back(&programme);
  std::stable_sort(listed.begin(), listed.end(), [](const Listed* a, const Listed* b) {
    return a->start.instant < b->start.instant;
  });
  std::vector<const Listed*> kept;
  for (const Listed* programme : listed) {
    if (kept.empty() || kept.back()->start.instant != programme->start.instant) {
      kept.push_back(programme);
      continue;
    }
    const Listed& first = *kept.back();
    const std::string title = OneLineText(programme->texts.title);
    if (programme->stopsOnly || Folded(title) == Folded(OneLineText(first.texts.title))) continue;
    warn_(channelName + ", " + programme->day + ": \"" + title + "\" at " + programme->time +
          " starts at the same moment as \"" + OneLineText(first.texts.title) + "\" at " +
          first.time + (first.day != programme->day ? " of " + first.day : "") + " (" +
          ClockAndOffset(first.start) + "); it is left out of the guide");
  }
  return kept;
}

void GuideCollector::TimeProgrammes(const std::vector<const Listed*>& kept,
                                    const Channel& collected,
                                    std::vector<GuideProgramme>& programmes,
                                    std::vector<ProgrammeTexts>& texts) {
  // The days whose pages listed a programme; between two of them, a day that is not here had its
  // page lost or listing nothing.
  std::vector<long long> listing;
  for (const Listed& programme : collected.programmes) listing.push_back(programme.page);
  std::sort(listing.begin(), listing.end());
  listing.erase(std::unique(listing.begin(), listing.end()), listing.end());
  const auto noDayMissing = [&](long long from, long long to) {
    const auto first = std::lower_bound(listing.begin(), listing.end(), from);
    const auto last = std::lower_bound(listing.begin(), listing.end(), to);
    return to <= from + 1 || last - first == to - from;
  };
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (kept[i]->stopsOnly) continue;
    GuideProgramme programme;
    programme.start = kept[i]->start;
    if (i + 1 < kept.size() && noDayMissing(kept[i]->page, kept[i + 1]->page)) {
      programme.stop = kept[i + 1]->start;
    }
    programmes.push_back(std::move(programme));
    texts.push_back(kept[i]->texts);
  }
  for (const SiteTexts& site : collected.siteTexts) {
    const auto at = std::lower_bound(
        programmes.begin(), programmes.end(), site.instant,
        [](const GuideProgramme& p, std::chrono::sys_seconds t) { return p.start.instant < t; });
    if (at == programmes.end() || at->start.instant != site.instant) continue;
    std::vector<std::string>& notes =
        texts[static_cast<std::size_t>(at - programmes.begin())].siteNotes;
    notes.insert(notes.end(), site.notes.begin(), site.notes.end());
  }
}

Guide GuideCollector::Build() const {
  Guide guide;
  for (const auto& [id, collected] : channels_) {
    if (std::all_of(collected.programmes.begin(), collected.programmes.end(),
                    [](const Listed& p) { return p.stopsOnly; })) {
      continue;
    }
    if (!ValidChannelId(id)) {
      warn_("the channel id \"" + id +
            "\" cannot name an XMLTV channel; its programmes are left out");
      continue;
    }
    GuideChannel channel{id, XmltvChannelId(id), ChannelName(id), {}};
    std::vector<GuideProgramme> programmes;
    std::vector<ProgrammeTexts> texts;
    TimeProgrammes(OneAtAMoment(collected, channel.name), collected, programmes, texts);
    for (std::size_t i = 0; i < programmes.size(); ++i) {
      GuideProgramme described = DescribeProgramme(texts[i]);
      described.start = programmes[i].start;
      described.stop = programmes[i].stop;
      channel.programmes.push_back(std::move(described));
    }
    guide.channels.push_back(std::move(channel));
  }
  return guide;
}

}  // namespace tvsched
