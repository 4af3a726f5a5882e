#pragma once

#include "app/settings.h"
#include "page/page_loader.h"

namespace tvsched {

// The main job: reads the operator's channel list, rewrites channels.ini, writes schedule.new
// for every enabled channel and day, and saves channels.ini once more with status columns.
// Returns the exit status.
int GenerateSchedule(const Settings& settings, PageLoader& loader);

}  // namespace tvsched
