#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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
  using WriteFile = std::function<Status(const std::string& path, const MakeDocument& make)>;

  // Files: schedule.new as it is written (ScheduleFile::Create), and the guides, each replaced
  // whole (config/output_path's WriteOutput) by the bytes of a document as it is made; a grab's
  // document goes to `standardOutput` when no file is named.
  CreateSchedule createSchedule;
  WriteFile writeOutput;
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
};

// The real pieces: ScheduleFile::Create, and config's WriteOutput for the guides.
RunEnvironment::CreateSchedule CreateScheduleFile();
RunEnvironment::WriteFile ReplaceOutput();

// The system's clock.
std::function<std::int64_t()> SystemClock();

}  // namespace tvsched
