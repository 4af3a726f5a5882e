#pragma once

#include "run/run_environment.h"
#include "run/run_options.h"
#include "settings/settings.h"

namespace tvsched {

// The main job: reads the operator's channel list, rewrites the channel configuration, reads
// every enabled channel and day, writes schedule.new (and the guides when asked for), and saves
// the configuration once more with status columns. Returns the exit status.
int GenerateSchedule(const Settings& settings, const RunOptions& options, RunEnvironment& env);

// A grabber's --configure: reads the channel list and writes the configuration file as a run's
// first save would, every offered channel on. Returns the exit status.
int ConfigureGrabber(const Settings& settings, const RunOptions& options, RunEnvironment& env);

// A grabber's --list-channels: the offered channels as an XMLTV document on standard output.
int ListChannels(const Settings& settings, RunEnvironment& env);

}  // namespace tvsched
