#pragma once

#include "config/channel_config.h"
#include "schedule/records.h"

namespace tvsched {

// What a day's records keep before they are written, and what they tell of the channel.

// Drops the programmes without a time, and each one whose time is that of the programme kept
// just before it in its list (times compared as schedule.new shows them). Marks the channel
// with AnnounceLinks when a kept programme has a link.
void SettleProgrammes(DaySchedule& schedule, ChannelEntry& channel);

// Drops the announces without a brief.
void SettleAnnounces(ChannelDay& day);

// Drops the items without a time or anything to say. Marks the channel with SiteAnnounces when
// an item is left.
void SettleSiteDay(SiteDay& day, ChannelEntry& channel);

}  // namespace tvsched
