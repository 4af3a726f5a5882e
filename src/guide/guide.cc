/*
 * Gathers the pages of a run into per-channel records and turns them into a guide. Writing a day
 * only places its times, stores its texts and appends; sorting, dropping of doubles and pairing of
 * starts with stops wait until Collected(). The result points into the collector's records and
 * describes a programme from them when asked, while Build() copies it into a guide held whole.
 * Take the collected guide after the last write: a later one can move the site texts it points to.
 */
#include "guide/guide.h"

#include <algorithm>

#include "guide/russian_text.h"
#include "util/ascii.h"
#include "util/whole_number.h"

namespace tvsched {

namespace {

// The clock time that opens a text: the whole text, or the part before the first blank.
std::optional<int> LeadingClockMinutes(std::string_view text) {
  // Without a blank, find gives npos and substr keeps the whole text; a leading blank leaves an
  // empty part, which ClockMinutes refuses.
  return ClockMinutes(text.substr(0, text.find(' ')));
}

// "03:00 +0400"
std::string ClockAndOffset(const ZonedStart& start) {
  // The slices rely on the form "YYYYMMDDhhmmss +hhmm": the hour at 8, the minute at 10, and from
  // 14 the blank with the offset, so the seconds drop out.
  const std::string time = XmltvTime(start);
  return time.substr(8, 2) + ":" + time.substr(10, 2) + time.substr(14);
}

}  // namespace

std::optional<int> ClockMinutes(std::string_view text) {
  const std::size_t colon = text.find(':');
  // Exactly two characters must follow the colon: "9:05" has its colon at 1 and size 4 and gives
  // 545, while "9:5" and "09:05:00" fail on size. A text without a colon fails the first test, as
  // npos is neither 1 nor 2.
  if ((colon != 1 && colon != 2) || text.size() != colon + 3) return std::nullopt;
  const std::optional<std::int64_t> hours = WholeNumber(text.substr(0, colon), 0, 23);
  const std::optional<std::int64_t> minutes = WholeNumber(text.substr(colon + 1), 0, 59);
  if (!hours || !minutes) return std::nullopt;
  return static_cast<int>(*hours * 60 + *minutes);
}

bool TakenIntoGuide(const Programme& programme) {
  // The optional is tested for holding a value, so midnight, which is 0 minutes, still counts as a
  // time.
  return ClockMinutes(programme.time) && !OneLineText(programme.title).empty();
}

bool ValidChannelId(std::string_view id) {
  // all_of is true of an empty range, so the empty id needs its own test.
  return !id.empty() && std::all_of(id.begin(), id.end(),
                                    [](char c) { return IsAsciiLetterOrDigit(c) || c == '-'; });
}

std::string XmltvChannelId(const std::string& id) { return id + ".ntvplus.ru"; }

std::size_t GuideSource::totalProgrammes() const {
  std::size_t count = 0;
  for (std::size_t channel = 0; channel < ChannelCount(); ++channel) {
    count += ProgrammeCount(channel);
  }
  return count;
}

GuideTimes Guide::Times(std::size_t channel, std::size_t programme) const {
  const GuideProgramme& described = channels[channel].programmes[programme];
  return {described.start, described.stop};
}

GuideCollector::GuideCollector(SiteZone zone, std::map<std::string, std::string> names, Warn warn)
    : zone_(zone), names_(std::move(names)), warn_(std::move(warn)) {}

void GuideCollector::Write(const DayDate& date, const ChannelEntry&, const ChannelDay& day) {
  Collect(date, day, false);
}

// Call this after the run's own days are written: of two records at one instant the one stored
// first is kept, and a stops-only record kept that way would hide the programme to be shown.
void GuideCollector::WriteFollowingDay(const DayDate& date, const ChannelDay& day) {
  Collect(date, day, true);
}

void GuideCollector::Collect(const DayDate& date, const ChannelDay& day, bool stopsOnly) {
  // Announces name their programme by its index in the schedule, so this table lines them up with
  // the loop below. An index past the end is ignored, and of two announces for one programme the
  // later wins.
  std::vector<const ProgrammeAnnounce*> announces(day.schedule.programmes.size(), nullptr);
  for (const ProgrammeAnnounce& item : day.announces) {
    if (item.programme < announces.size()) announces[item.programme] = &item;
  }
  const std::int32_t page = DayNumber(date);
  // The maximum makes the order in which days are written irrelevant, and the following day never
  // counts as the last.
  if (!stopsOnly) lastDay_ = std::max(lastDay_.value_or(page), page);
  std::deque<Listed>& channel = channels_[day.channelId].programmes;
  ListingClock clock(zone_, date);
  for (std::size_t i = 0; i < day.schedule.programmes.size(); ++i) {
    const Programme& source = day.schedule.programmes[i];
    const std::optional<int> minutes = ClockMinutes(source.time);
    if (!minutes) continue;
    const ZonedStart start = clock.Place(*minutes);  // a programme left out moves the clock too
    if (!TakenIntoGuide(source)) continue;
    Listed listed;
    listed.instant = start.instant;
    listed.page = page;
    listed.offset = static_cast<std::int16_t>(start.offset.count());
    listed.stopsOnly = stopsOnly;
    listed.title = texts_.Keep(source.title);
    listed.time = texts_.Keep(source.time);
    // A stops-only record serves for its start, so it keeps just the title and time that warnings
    // quote; its other texts stay kEmpty.
    if (!stopsOnly) {
      listed.description = texts_.Keep(source.description);
      listed.hd = source.hd;
      if (const ProgrammeAnnounce* announce = announces[i]) {
        listed.announced = true;
        listed.list = texts_.Keep(announce->announce.list);
        listed.brief = texts_.Keep(announce->announce.brief);
        listed.poster = texts_.Keep(announce->announce.poster);
        listed.rating = texts_.Keep(announce->announce.rating);
        listed.votes = texts_.Keep(announce->announce.votes);
        listed.announceUrl = texts_.Keep(announce->url);
      }
    }
    // Growing a deque at its end leaves its elements in place, so pointers to earlier records stay
    // good.
    channel.push_back(listed);
  }
}

void GuideCollector::Write(const DayDate& date, const ChannelEntry&, const SiteDay& day) {
  std::vector<SiteTexts>& texts = channels_[day.channelId].siteTexts;
  ListingClock clock(SiteDayZone(day.zone), date);
  for (const SiteItem& item : day.items) {
    const std::optional<int> minutes = LeadingClockMinutes(item.time);
    if (!minutes) continue;
    // The clock is moved before the test for notes, so that an item without texts still counts in
    // placing the later ones.
    const ZonedStart start = clock.Place(*minutes);
    if (item.notes.empty()) continue;
    SiteTexts site{start.instant, {}};
    for (const std::string& note : item.notes) site.notes.push_back(texts_.Keep(note));
    texts.push_back(std::move(site));
  }
}

const SiteZone& GuideCollector::SiteDayZone(const std::string& name) {
  if (name.empty()) return zone_;
  // The entry starts as the run's zone and is replaced only if the name is known. An unknown name
  // thus stays mapped to the run's zone and is not looked up again. Map entries do not move, so
  // the returned reference outlasts later insertions.
  const auto [found, added] = siteZones_.try_emplace(name, zone_);
  if (added) {
    std::string unknown;
    if (const std::optional<SiteZone> own = SiteZone::Named(name, unknown)) found->second = *own;
  }
  return found->second;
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
  // Stability matters: records at one instant stay in the order written, which decides the one
  // kept below.
  std::stable_sort(listed.begin(), listed.end(),
                   [](const Listed* a, const Listed* b) { return a->instant < b->instant; });
  std::vector<const Listed*> kept;
  for (const Listed* programme : listed) {
    if (kept.empty() || kept.back()->instant != programme->instant) {
      kept.push_back(programme);
      continue;
    }
    const Listed& first = *kept.back();
    const std::string title = OneLineText(texts_.Text(programme->title));
    const std::string firstTitle = OneLineText(texts_.Text(first.title));
    // A stops-only double loses nothing that would be shown, and a title that is equal once folded
    // is the same programme listed twice, so neither is warned of.
    if (programme->stopsOnly || Folded(title) == Folded(firstTitle)) continue;
    const std::string day = DayHeading(DayDateOfNumber(programme->page));
    warn_(channelName + ", " + day + ": \"" + title + "\" at " +
          std::string(texts_.Text(programme->time)) + " starts at the same moment as \"" +
          firstTitle + "\" at " + std::string(texts_.Text(first.time)) +
          (first.page != programme->page ? " of " + DayHeading(DayDateOfNumber(first.page)) : "") +
          " (" + ClockAndOffset(first.start()) + "); it is left out of the guide");
  }
  return kept;
}

CollectedGuide GuideCollector::Collected() const {
  CollectedGuide guide(texts_);
  if (lastDay_) guide.lastDay_ = date::sys_days{date::days{*lastDay_}};
  for (const auto& [id, collected] : channels_) {
    // This also holds for a channel with no programmes at all, such as one known only from site
    // texts. It is passed over before the id check, so without a warning.
    if (std::all_of(collected.programmes.begin(), collected.programmes.end(),
                    [](const Listed& p) { return p.stopsOnly; })) {
      continue;
    }
    if (!ValidChannelId(id)) {
      warn_("the channel id \"" + id +
            "\" cannot name an XMLTV channel; its programmes are left out");
      continue;
    }
    CollectedGuide::Shown shown{{id, XmltvChannelId(id), ChannelName(id)}, {}, {}};
    const std::vector<const Listed*> kept = OneAtAMoment(collected, shown.channel.name);
    // The days whose pages listed a programme; between two of them, a day that is not here had
    // its page lost or listing nothing.
    std::vector<std::int32_t> listing;
    // Days are taken from all records, not just the kept ones, so a page whose programmes were all
    // doubles still counts as present.
    for (const Listed& programme : collected.programmes) listing.push_back(programme.page);
    std::sort(listing.begin(), listing.end());
    listing.erase(std::unique(listing.begin(), listing.end()), listing.end());
    // Counts the listing days from `from` up to but not including `to`. With pages 10, 11 and 13,
    // going from 11 to 13 finds one day where two are needed, so day 12 is missing. The same or
    // the next day, or an earlier page, has no day between to miss.
    const auto noDayMissing = [&](std::int32_t from, std::int32_t to) {
      const auto first = std::lower_bound(listing.begin(), listing.end(), from);
      const auto last = std::lower_bound(listing.begin(), listing.end(), to);
      return to <= from + 1 || last - first == to - from;
    };
    for (std::size_t i = 0; i < kept.size(); ++i) {
      // Not shown itself, but still reached as kept[i + 1] by the programme before it, to which it
      // gives a stop.
      if (kept[i]->stopsOnly) continue;
      const bool stops = i + 1 < kept.size() && noDayMissing(kept[i]->page, kept[i + 1]->page);
      shown.programmes.push_back({kept[i], stops ? kept[i + 1] : nullptr});
    }
    for (const SiteTexts& site : collected.siteTexts) shown.siteTexts.push_back(&site);
    // Programme() searches this list by halves, so it must be in instant order; stability keeps
    // texts of one instant as written.
    std::stable_sort(
        shown.siteTexts.begin(), shown.siteTexts.end(),
        [](const SiteTexts* a, const SiteTexts* b) { return a->instant < b->instant; });
    guide.channels_.push_back(std::move(shown));
  }
  return guide;
}

// Collected() runs anew on each call, so its warnings are repeated too.
Guide GuideCollector::Build() const {
  const CollectedGuide collected = Collected();
  Guide guide;
  guide.lastDay = collected.LastDay();
  for (std::size_t c = 0; c < collected.ChannelCount(); ++c) {
    DescribedChannel channel{collected.Channel(c), {}};
    for (std::size_t p = 0; p < collected.ProgrammeCount(c); ++p) {
      channel.programmes.push_back(collected.Programme(c, p));
    }
    guide.channels.push_back(std::move(channel));
  }
  return guide;
}

GuideTimes CollectedGuide::Times(std::size_t channel, std::size_t programme) const {
  const Timed& timed = channels_[channel].programmes[programme];
  // No next record means that the channel's listing ends here or that a day is missing after it.
  if (!timed.next) return {timed.programme->start(), std::nullopt};
  return {timed.programme->start(), timed.next->start()};
}

GuideProgramme CollectedGuide::Programme(std::size_t channel, std::size_t programme) const {
  const Listed& listed = *channels_[channel].programmes[programme].programme;
  const auto text = [this](TextStore::Id id) { return std::string(texts_->Text(id)); };
  ProgrammeTexts texts;
  texts.title = text(listed.title);
  texts.description = text(listed.description);
  texts.hd = listed.hd;
  // The flag tells an announce whose texts are all empty from no announce at all.
  if (listed.announced) {
    // Filled by position: the brief comes before the list here, unlike in Listed.
    texts.announce = Announce{text(listed.brief), text(listed.list), text(listed.poster),
                              text(listed.rating), text(listed.votes)};
    texts.announceUrl = text(listed.announceUrl);
  }
  const std::vector<const SiteTexts*>& site = channels_[channel].siteTexts;
  using std::chrono::sys_seconds;
  // The two searches bound the site items at exactly this instant; an item even a minute off gives
  // nothing. Their comparisons take the arguments in opposite order, as lower_bound and
  // upper_bound require. With no match the range is empty.
  const auto from = std::lower_bound(
      site.begin(), site.end(), listed.instant,
      [](const SiteTexts* item, sys_seconds instant) { return item->instant < instant; });
  const auto to = std::upper_bound(
      from, site.end(), listed.instant,
      [](sys_seconds instant, const SiteTexts* item) { return instant < item->instant; });
  for (auto item = from; item != to; ++item) {
    for (TextStore::Id note : (*item)->notes) texts.siteNotes.push_back(text(note));
  }
  GuideProgramme described = DescribeProgramme(texts);
  const GuideTimes times = Times(channel, programme);
  // The times are set last because DescribeProgramme builds a new programme from texts alone.
  described.start = times.start;
  described.stop = times.stop;
  return described;
}

}  // namespace tvsched
