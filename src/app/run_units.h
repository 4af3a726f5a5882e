#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "app/channel_sites.h"
#include "app/settings.h"
#include "config/channel_config.h"
#include "page/page_loader.h"
#include "schedule/day_date.h"
#include "schedule/records.h"

namespace tvsched {

// One unit of a run's work, read by one loader from start to end: a channel's day from the
// operator's site (its day schedule, then the announces it links), or a channel site's day.
struct RunUnit {
  std::int32_t day = 0;  // the index into the run's days
  std::string channelId;
  const ChannelSite* site = nullptr;  // none for a channel's day from the operator's site
  bool announces = false;             // whether the operator's announces are read
  bool stopsOnly = false;  // the listing of the day after the last, read for the guide's stops
};

// What happened while a unit was read: a page was read, or a page was lost (its address and why).
struct RunEvent {
  bool lost = false;
  std::string url;
  std::string reason;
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
std::vector<RunUnit> PlanRun(ChannelConfig& config, std::int32_t days);

// The units of the day after a run's last: each enabled channel's listing alone, whose first
// programmes give the last ones of the run their stops.
std::vector<RunUnit> PlanFollowingDay(const ChannelConfig& config, std::int32_t day);

// Reads one unit from `pages`, telling `events` of each page read; the pages' losses the
// caller reports there too.
void ReadRunUnit(const RunUnit& unit, const DayDate& date, const Settings& settings,
                 PageSource& pages, const CancelSignal& cancel, const RunEvents& events,
                 RunUnitResult& result);

}  // namespace tvsched
