#pragma once

#include <optional>
#include <string>

#include "app/ahead_reader.h"
#include "app/console.h"
#include "app/settings.h"
#include "page/page_loader.h"

namespace tvsched {

// What a run writes, and where.
struct RunOptions {
  std::string configFile = "channels.ini";
  bool makeConfigFolder = false;         // the folder of the grabber's default configuration
  bool scheduleNew = true;               // write schedule.new in the working directory
  std::optional<std::string> xmltvFile;  // also write the guide as XMLTV there
  std::optional<std::string> htmlFile;   // also write the guide as a web page there
  // A grabber's run: the configuration is a file the user named, the guide goes to `outputFile`
  // or standard output, and lost pages are warnings when the guide has programmes.
  bool grabber = false;
  std::optional<std::string> outputFile;
  std::optional<int> days;  // instead of the configuration's
  int offset = 0;           // the first day, counted from today
  int jobs = 1;             // how many pages are read at a time
};

// The main job: reads the operator's channel list, rewrites the channel configuration, reads
// every enabled channel and day, writes schedule.new (and the guides when asked for), and saves
// the configuration once more with status columns. Returns the exit status.
// `loader` reads the channel list; `makeLoader` makes the loader of each job, `makeStore` the
// door to the page cache of each thread that reads the units (see AheadReader).
int GenerateSchedule(const Settings& settings, PageLoader& loader,
                     const AheadReader::MakeLoader& makeLoader,
                     const AheadReader::MakeStore& makeStore, const RunOptions& options,
                     Console& console);

// A grabber's --configure: reads the channel list and writes the configuration file as a run's
// first save would, every offered channel on. Returns the exit status.
int ConfigureGrabber(const Settings& settings, PageLoader& loader, const RunOptions& options,
                     Console& console);

// A grabber's --list-channels: the offered channels as an XMLTV document on standard output.
int ListChannels(const Settings& settings, PageLoader& loader, Console& console);

}  // namespace tvsched
