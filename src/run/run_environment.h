#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "config/atomic_file.h"
#include "page/page_loader.h"
#include "records/site_zone.h"
#include "run/cancel.h"
#include "run/console.h"
#include "schedule/schedule_file.h"
#include "units/ahead_reader.h"
#include "util/byte_sink.h"
#include "util/result.h"

namespace tvsched {

// Everything a run reaches outside itself. The program builds it over the process (the working
// folder, the system clock, stdout and stderr, the signals, libcurl); a test builds one over a
// temporary folder, a fixed time, captured streams, a cancel of its own and a scripted client.
// channels.ini is read and written by ChannelsIni at the path the options give.
struct RunEnvironment {
  using CreateSchedule = std::function<Result<std::unique_ptr<ScheduleFile>>(const std::string&)>;
  using PrepareFile = std::function<Result<std::unique_ptr<PreparedFile>>(
      const std::string& path, const MakeDocument& make)>;

  // Files: schedule.new as it is written (ScheduleFile::Create), and the guides, each written
  // whole beside its place by the bytes of a document as it is made, and put there at the end of
  // the run (config/output_path's PrepareOutput; a FIFO or a device is written at once); a grab's
  // document goes to `standardOutput` when no file is named (none when the program was started
  // with its standard output closed).
  CreateSchedule createSchedule;
  PrepareFile prepareOutput;
  std::FILE* standardOutput;

  // The clock: the time now, in seconds since 1970, and the zone the sites' days are counted in.
  std::function<std::int64_t()> now;
  const SiteZone& zone;

  Console& console;  // the progress line, warnings and errors
  RunCancel& cancel;

  // The pages: the loader of the channel list; the loader of each job and the door to the page
  // cache of each reading thread (see AheadReader).
  PageLoader& loader;
  AheadReader::MakeLoader makeLoader;
  AheadReader::MakeStore makeStore;
  // Opens the page cache for the loaders, once the run's files have been checked and its folders
  // locked: a run that stops before touches nothing, not even the cache's folder. None: no cache.
  std::function<void()> openCache = nullptr;
};

// The real pieces: ScheduleFile::Create, and config's PrepareOutput for the guides, whose waits
// for a FIFO's reader end at a request of `cancel`.
RunEnvironment::CreateSchedule CreateScheduleFile();
RunEnvironment::PrepareFile PrepareOutputs(const CancelSignal& cancel);

// The system's clock.
std::function<std::int64_t()> SystemClock();

}  // namespace tvsched
