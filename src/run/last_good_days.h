#pragma once

#include <cstddef>
#include <vector>

#include "config/channel_config.h"
#include "guide/guide.h"
#include "run/run_environment.h"
#include "run/run_steps.h"
#include "settings/settings.h"

namespace tvsched {

// The guides keep a channel that fell silent. For each of `units` (whose operator day page was
// lost or not understood), the page cache's last good copy of that day page (the cache never
// keeps a listing that was not understood in place of one that was) is read as the run reads a
// page, with the stored copies of the announces it links, and its programmes go to the guide
// alone: schedule.new shows what the run read. The day after the run's last gives its stops, as
// it does when read. Nothing is asked of the sites. One line says how many programmes were
// kept.
void KeepLastGoodDays(const RunPlan& plan, const std::vector<std::size_t>& units,
                      const Settings& settings, RunEnvironment& env, ChannelConfig& config,
                      GuideCollector& guide);

}  // namespace tvsched
