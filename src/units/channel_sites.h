#pragma once

#include <string>
#include <vector>

#include "config/channel_config.h"
#include "records/records.h"
#include "schedule/settle.h"
#include "settings/settings.h"
#include "sites/site_day.h"

namespace tvsched {

// One channel site: the channel it gives announces for, the first word of the progress line
// while it is read, its address setting and its family's reader.
struct ChannelSite {
  const char* channelId;
  const char* label;
  std::string Settings::*address;
  SiteDay (*read)(SiteReading&, const std::string& base, const DayDate& date);
};

// The channel sites to read on a day, in the order their blocks appear in schedule.new. A reader
// works for its channel only when the operator offers the channel and the user has switched
// neither the channel nor its announces off. A channel missing from the table is added to it,
// empty, and not read.
std::vector<const ChannelSite*> ChannelSitesToRead(ChannelTable& channels);

// Reads one channel site's day and settles it; `flags` gets SiteAnnounces when it gave items,
// `cuts` what settling cut.
SiteDay ReadChannelSiteDay(const ChannelSite& site, SiteReading& reading, const Settings& settings,
                           const DayDate& date, std::uint32_t& flags, RecordCuts& cuts);

}  // namespace tvsched
