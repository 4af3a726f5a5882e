#pragma once

#include "app/run_progress.h"
#include "app/settings.h"
#include "config/channel_config.h"
#include "schedule/schedule_writer.h"
#include "sites/site_day.h"

namespace tvsched {

// The channel site readers of one day, in the order their blocks appear in schedule.new. A
// reader works for its channel only when the operator offers the channel and the user has
// switched neither the channel nor its announces off.
void ReadChannelSites(SiteReading& reading, RunProgress& progress, ChannelTable& channels,
                      const Settings& settings, const DayDate& date, ScheduleWriter& writer);

}  // namespace tvsched
