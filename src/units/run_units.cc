/*
 * Plans the units of a run and reads one unit into its records. A unit with a site gives a site
 * day; any other gives a channel's day schedule and, where wanted, the announces its programmes
 * link to. Both ways report page reads through `events` and gather what settling cut in one
 * RecordCuts, so a unit ends with at most one Cut event.
 */
#include "units/run_units.h"

#include <malloc.h>

#include <utility>

#include "net/site_address.h"
#include "operator/announce_reader.h"
#include "operator/day_schedule_reader.h"
#include "schedule/settle.h"
#include "text/narrow_text.h"
#include "util/url.h"

namespace tvsched {

namespace {

constexpr const char* kSchedulePath = "/tv/lite.xl";

RunEvent PageReadEvent(const PageRead& page) { return {RunEvent::Kind::PageRead, {}, {}, page}; }

// The operator announces of one channel-day's programmes, until a cancel.
void ReadOperatorAnnounces(PageSource& pages, const CancelSignal& cancel,
                           const std::string& baseUrl, const DayDate& date, const RunEvents& events,
                           RunUnitResult& result, RecordCuts& cuts) {
  ChannelDay& day = result.channelDay;
  const std::vector<Programme>& programmes = day.schedule.programmes;
  // Every announce page is known now: the source may load them while they are read.
  std::vector<std::optional<PageRequest>> requests(programmes.size());
  for (std::size_t i = 0; i < programmes.size(); ++i) {
    // A programme without a link, or whose link gives no address, keeps an empty request, which
    // the second loop skips.
    if (programmes[i].link.empty()) continue;
    const auto address = SiteAddress(baseUrl, ToNarrow(programmes[i].link));
    if (!address) continue;
    // The page stands for this programme: its channel, day, time and title.
    requests[i] = PageRequest{*address, CodePage::Utf8, true,
                              day.channelId + "\n" + DayHeading(date) + "\n" + programmes[i].time +
                                  "\n" + programmes[i].title,
                              PageKind::Announce};
    pages.Expect(*requests[i]);
  }
  for (std::size_t i = 0; i < programmes.size(); ++i) {
    // A cancel stops before the next page; the announces read so far are kept and still settled.
    if (cancel.requested()) break;
    if (!requests[i]) continue;
    KeptRead<Announce> read = ReadAnnounce(pages, *requests[i]);
    events(PageReadEvent(read.Told(*requests[i])));
    // The index ties the announce to its programme, with gaps for those skipped: if only
    // programmes 0 and 2 have pages, the entries carry 0 and 2. The programmes must therefore keep
    // their order from here on.
    day.announces.push_back({i, std::move(read.records), requests[i]->url});
  }
  SettleAnnounces(day, &cuts);
}

}  // namespace

// The number of tries is named only from the second on: 3 tries and 20 seconds give "(3 tries);
// trying again in 20 s".
std::string WaitLine(const WaitNotice& notice) {
  if (notice.own) {
    return "cannot load " + EncodeUrl(notice.url) + " yet: " + notice.reason +
           (notice.tries > 1 ? " (" + std::to_string(notice.tries) + " tries)" : "") +
           "; trying again in " + std::to_string(notice.seconds) + " s";
  }
  return "waiting " + std::to_string(notice.seconds) + " s for " + notice.host + ": " +
         notice.reason + " at " + EncodeUrl(notice.url);
}

// Two days with channels A and B and one site S give A, B, S, then A, B, S again. The units point
// into `sites`, which must outlive them. The config is not const because choosing the sites may
// add channels to its table.
std::vector<RunUnit> PlanRun(ChannelConfig& config, std::int32_t days, const ChannelSites& sites) {
  std::vector<RunUnit> units;
  // Compares by value across signedness, so a negative `days` plans nothing instead of turning
  // into a huge count.
  for (std::size_t day = 0; std::cmp_less(day, days); ++day) {
    for (const auto& [id, entry] : config.channels) {
      if (!entry.Has(OnSite) || entry.Has(Disabled)) continue;
      units.push_back({day, id, nullptr, !config.announcesOff && !entry.Has(NoAnnounces)});
    }
    // The general switch drops the site units of every day; a channel's own switch is checked in
    // ChannelSitesToRead.
    if (config.announcesOff) continue;
    for (const ChannelSite* site : ChannelSitesToRead(sites, config.channels)) {
      units.push_back({day, site->channelId, site, false});
    }
  }
  return units;
}

std::vector<RunUnit> PlanFollowingDay(const ChannelConfig& config, std::int32_t day) {
  std::vector<RunUnit> units;
  for (const auto& [id, entry] : config.channels) {
    if (entry.Has(OnSite) && !entry.Has(Disabled))
      units.push_back({static_cast<std::size_t>(day), id, nullptr, false, true});
  }
  return units;
}

void ReadRunUnit(const RunUnit& unit, const DayDate& date, const Settings& settings,
                 PageSource& pages, const CancelSignal& cancel, const RunEvents& events,
                 RunUnitResult& result) {
  RecordCuts cuts;
  if (unit.site) {
    SiteReading reading{pages, cancel, [&](const PageRead& page) { events(PageReadEvent(page)); }};
    result.siteDay = ReadChannelSiteDay(*unit.site, reading, date, result.flags, cuts);
  } else {
    const std::string url = settings.operatorUrl + kSchedulePath + "?channel=" + unit.channelId +
                            "&day=" + OperatorDateText(date);
    KeptRead<DaySchedule> read = ReadDaySchedule(pages, url);
    events(PageReadEvent(read.Told(PageAt(url))));
    // The record is filled and settled before the announces are read, since ReadOperatorAnnounces
    // takes the channel and the programmes from it and numbers the announces by the settled list.
    result.channelDay = {unit.channelId, std::move(read.records), {}};
    ChannelEntry settled;
    SettleProgrammes(result.channelDay.schedule, settled, &cuts);
    result.flags |= settled.flags;
    if (unit.announces)
      ReadOperatorAnnounces(pages, cancel, settings.operatorUrl, date, events, result, cuts);
  }
  const std::string cut = CutsText(cuts);
  if (!cut.empty()) {
    const std::string name = unit.site ? unit.site->label : "channel " + unit.channelId;
    events({RunEvent::Kind::Cut, {}, DayHeading(date) + ", " + name + ": " + cut});
    // What the day dropped was in many small pieces, which the C library would keep for this
    // thread alone: it goes back to the system.
    malloc_trim(0);
  }
}

}  // namespace tvsched
