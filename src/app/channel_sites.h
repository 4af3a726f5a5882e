#pragma once

#include "app/run_context.h"
#include "app/settings.h"
#include "config/channel_config.h"

namespace tvsched {

// The channel site readers of one day, in the order their blocks appear in schedule.new.
void ReadChannelSites(RunContext& context, ChannelTable& channels, const Settings& settings);

}  // namespace tvsched
