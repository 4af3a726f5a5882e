#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "config/channel_config.h"
#include "page/page_loader.h"
#include "records/day_date.h"
#include "records/records.h"
#include "settings/settings.h"
#include "units/channel_sites.h"

namespace tvsched {

// One unit of a run's work, read by one loader from start to end: a channel's day from the
// operator's site (its day schedule, then the announces it links), or a channel site's day.
struct RunUnit {
  std::size_t day = 0;  // the index into the run's days
  std::string channelId;
  const ChannelSite* site = nullptr;  // none for a channel's day from the operator's site
  bool announces = false;             // whether the operator's announces are read
  bool stopsOnly = false;  // the listing of the day after the last, read for the guide's stops
};

// What happened while a unit was read, for the run to show in the units' order.
struct RunEvent {
  enum class Kind {
    PageRead,      // `page` was read
    PageLost,      // `url` was lost, `reason` says why (also when it was lost before in the run)
    PageNotAsked,  // a page of the host `url` was not asked for: the host is down, for `reason`
    Waiting,       // a try waits for long: `reason` is the line that says so
    Cut,           // the records were cut to their bounds: `reason` is the line that says so
  };
  Kind kind = Kind::PageRead;
  std::string url;
  std::string reason;
  PageRead page{};
};
using RunEvents = std::function<void(const RunEvent&)>;

// What reading a unit gave: the record and the status flags it sets.
struct RunUnitResult {
  std::uint32_t flags = 0;
  ChannelDay channelDay;
  SiteDay siteDay;
};

// The units of a run in the order of the schedule: per day, each enabled channel, then the
// channel sites.
std::vector<RunUnit> PlanRun(ChannelConfig& config, std::int32_t days, const ChannelSites& sites);

// The line that tells of a long wait before a try.
std::string WaitLine(const WaitNotice& notice);
// The units of the day after a run's last: each enabled channel's listing alone, whose first
// programmes give the last ones of the run their stops.
std::vector<RunUnit> PlanFollowingDay(const ChannelConfig& config, std::int32_t day);

// Reads one unit from `pages`, telling `events` of each page read; the pages' losses the
// caller reports there too.
void ReadRunUnit(const RunUnit& unit, const DayDate& date, const Settings& settings,
                 PageSource& pages, const CancelSignal& cancel, const RunEvents& events,
                 RunUnitResult& result);

}  // namespace tvsched
