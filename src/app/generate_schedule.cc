#include "app/generate_schedule.h"

#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "app/ahead_reader.h"
#include "app/cancel.h"
#include "app/channel_sites.h"
#include "app/command_line.h"
#include "app/console.h"
#include "app/exit_status.h"
#include "app/run_progress.h"
#include "app/run_units.h"
#include "config/atomic_file.h"
#include "config/channels_ini.h"
#include "operator/channel_list_reader.h"
#include "page/curl_http_client.h"
#include "page/narrow_text.h"
#include "schedule/day_date.h"
#include "schedule/guide.h"
#include "schedule/html_writer.h"
#include "schedule/schedule_file.h"
#include "schedule/text_writer.h"
#include "schedule/writer_list.h"
#include "schedule/xmltv_writer.h"

namespace tvsched {

namespace {

constexpr const char* kSchedulePath = "/tv/lite.xl";
constexpr const char* kScheduleFile = "schedule.new";

bool Cancelled() { return ProcessCancel().requested(); }

std::int32_t ChannelDays(std::int32_t days, std::int32_t channels) {
  const long long total = static_cast<long long>(days) * channels;
  return total > INT_MAX ? INT_MAX : total < INT_MIN ? INT_MIN : static_cast<std::int32_t>(total);
}

// The folder of a file the program writes, made when missing; false when it cannot be.
bool MakeFolderOf(const std::string& path, std::string& error) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) return true;
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (!code) return true;
  error = code.message();
  return false;
}

// Reads the channel list into the configuration. Until it has come, nothing is touched: a run
// that cannot reach the operator must not empty the user's files. Gives the page's channel names
// by id, or none with the exit status in `status`.
std::optional<std::map<std::string, std::string>> ReadOfferedChannels(const Settings& settings,
                                                                      PageLoader& loader,
                                                                      Console& console,
                                                                      ChannelConfig& config,
                                                                      int& status) {
  const std::string listUrl = settings.operatorUrl + kSchedulePath;
  const ChannelListRead list = ReadChannelList(loader, listUrl);
  if (list.outcome == LoadOutcome::Cancelled) {
    status = kExitOk;
    return std::nullopt;
  }
  if (list.outcome != LoadOutcome::Loaded || list.channels.empty()) {
    console.Message(
        "cannot read the channel list at " + EncodeUrl(listUrl) + ": " +
        (list.outcome != LoadOutcome::Loaded ? list.reason : "the page lists no channel"));
    status = kExitPagesLost;
    return std::nullopt;
  }
  MarkOfferedChannels(list.channels, config.channels);
  std::map<std::string, std::string> names;
  for (const ChannelListing& listing : list.channels) {
    if (!listing.name.empty()) names[ToNarrow(listing.id)] = listing.name;
  }
  return names;
}

// Writes the guide to `path` (standard output when empty) in one piece; false when it cannot.
bool WriteGuide(const std::string& document, const std::optional<std::string>& path,
                Console& console) {
  if (!path) {
    std::fwrite(document.data(), 1, document.size(), stdout);
    return std::fflush(stdout) == 0;
  }
  std::string error;
  if (MakeFolderOf(*path, error)) error = WriteFileAtomically(*path, document);
  if (error.empty()) return true;
  console.Message("cannot write " + *path + ": " + error);
  return false;
}

// Writes the guide as the options ask: as XMLTV (a run's --xmltv file, or a grab's document) and
// as a web page. A file is only ever replaced by a guide with programmes; a grab's document is
// written even without. False when a file could not be written.
bool WriteGuides(const GuideCollector& guide, const Settings& settings, const RunOptions& options,
                 Console& console, std::size_t& programmes) {
  const Guide built = guide.Build();
  programmes = built.programmeCount();
  bool written = true;
  const auto leftAsItWas = [&](const std::string& path) {
    console.Message("the guide has no programme; " + path + " is left as it was");
  };
  if (options.grabber || options.xmltvFile) {
    const std::optional<std::string> path =
        options.grabber ? options.outputFile : options.xmltvFile;
    const XmltvSource source{"tvsched/" + VersionNumber(), "NTV+", settings.operatorUrl};
    if (programmes == 0 && !options.grabber) {
      leftAsItWas(*path);
    } else {
      written = WriteGuide(XmltvDocument(built, source), path, console);
    }
  }
  if (options.htmlFile) {
    if (programmes == 0) {
      leftAsItWas(*options.htmlFile);
    } else {
      written = WriteGuide(HtmlGuide(built), options.htmlFile, console) && written;
    }
  }
  return written;
}

}  // namespace

int GenerateSchedule(const Settings& settings, PageLoader& loader,
                     const AheadReader::MakeLoader& makeLoader,
                     const AheadReader::MakeStore& makeStore, const RunOptions& options) {
  Console console(options.grabber ? stderr : stdout, options.quiet);
  std::string error;
  if (options.scheduleNew && !ScheduleFile::CanReplace(kScheduleFile, error)) {
    console.Message(std::string("cannot write ") + kScheduleFile + ": " + error);
    return kExitBadSetup;
  }
  ChannelsIni ini(options.configFile);
  ChannelConfig config;
  ini.LoadChannelConfig(config);
  // The file keeps its own days; a grabber's --days is for this grab only.
  const std::int32_t days = options.days.value_or(config.days);

  int status = kExitOk;
  auto names = ReadOfferedChannels(settings, loader, console, config, status);
  loader.CommitStore();
  if (!names) return status;
  std::int32_t lost = 0;

  std::int32_t channelsToRead = 0;
  if (!MakeFolderOf(options.configFile, error)) {
    console.Message("cannot write " + options.configFile + ": " + error);
    return kExitBadSetup;
  }
  ini.SaveChannelConfig(config, &channelsToRead);

  WriterList writers;
  std::unique_ptr<ScheduleFile> out;
  std::optional<TextWriter> textWriter;
  if (options.scheduleNew) {
    out = ScheduleFile::Create(kScheduleFile, error);
    if (!out) {
      console.Message(std::string("cannot write ") + kScheduleFile + ": " + error);
      return kExitBadSetup;
    }
    writers.Add(textWriter.emplace(*out));
  }
  const auto warn = [&](const std::string& warning) { console.Warning(warning); };
  std::optional<GuideCollector> guide;
  if (options.xmltvFile || options.htmlFile || options.grabber) {
    writers.Add(guide.emplace(*settings.siteZone, std::move(*names), warn));
  }

  const std::int64_t baseTime = BaseTime(std::time(nullptr));
  std::vector<DayDate> dates;
  for (std::int32_t index = 0; index < days; ++index) {
    dates.push_back(MakeDayDate(baseTime, options.offset + index));
  }
  RunProgress progress{console, "NTV+", "", 0, 0, 0};
  progress.pages = 1;  // the channel list
  progress.total = ChannelDays(days, channelsToRead);

  // The units are read ahead on the jobs' threads; here they are counted, shown and written in
  // the order of the schedule, as if read one after another.
  const std::vector<RunUnit> units = PlanRun(config, days);
  {
    AheadReader reader(
        units.size(), options.jobs, 4 * static_cast<std::size_t>(options.jobs), makeLoader,
        [&](std::size_t index, PageSource& pages, const RunEvents& events, RunUnitResult& result) {
          const RunUnit& unit = units[index];
          ReadRunUnit(unit, dates[unit.day], settings, pages, ProcessCancel(), events, result);
        },
        makeStore);
    for (std::size_t index = 0; index < units.size(); ++index) {
      // After a cancel the unit under way is written as far as it came, and nothing after it.
      if (Cancelled()) break;
      const RunUnit& unit = units[index];
      const DayDate& date = dates[unit.day];
      progress.label = unit.site ? unit.site->label : "NTV+";
      progress.heading = DayHeading(date);
      RunUnitResult result = reader.Take(index, [&](const RunEvent& event) {
        if (!event.lost) {
          progress.PageRead();
          return;
        }
        ++lost;
        const std::string text = "cannot load " + EncodeUrl(event.url) + ": " + event.reason;
        options.grabber ? console.Warning(text) : console.Message(text);
      });
      ChannelEntry& entry = config.channels.EntryFor(unit.channelId);
      entry.flags |= result.flags;
      if (unit.site) {
        writers.Write(date, entry, result.siteDay);
      } else {
        writers.Write(date, entry, result.channelDay);
        if (!Cancelled()) {
          ++progress.done;
          progress.Show();
        }
      }
    }
  }

  console.EndLine();
  if (!Cancelled()) ini.SaveChannelConfig(config, nullptr);
  if (out) out->Close();

  bool guideWritten = true;
  std::size_t programmes = 0;
  if (guide && !Cancelled())
    guideWritten = WriteGuides(*guide, settings, options, console, programmes);
  if (options.grabber && Cancelled()) return kExitSecondSignal;
  if (!guideWritten) return kExitInternalError;
  if (lost == 0) return kExitOk;
  const std::string count =
      std::to_string(lost) + " of " + std::to_string(progress.pages) + " pages could not be loaded";
  if (options.grabber && programmes > 0) {
    console.Warning(count);
    return kExitOk;
  }
  console.Message(count);
  return Cancelled() ? kExitOk : kExitPagesLost;
}

int ConfigureGrabber(const Settings& settings, PageLoader& loader, const std::string& configFile) {
  Console console(stderr);
  ChannelsIni ini(configFile);
  ChannelConfig config;
  ini.LoadChannelConfig(config);
  int status = kExitOk;
  if (!ReadOfferedChannels(settings, loader, console, config, status)) return status;
  std::string error;
  if (!MakeFolderOf(configFile, error)) {
    console.Message("cannot write " + configFile + ": " + error);
    return kExitBadSetup;
  }
  std::int32_t channels = 0;
  ini.SaveChannelConfig(config, &channels);
  std::fprintf(stderr,
               "tvsched: wrote %s with the %d channels that the operator offers and you have "
               "not switched off, %d days a grab.\n"
               "Put \"-\" in a channel's first column to switch it off, in its second to switch "
               "its announces off; \"days N\" in the first line sets how many days a grab takes.\n",
               configFile.c_str(), channels, config.days);
  return kExitOk;
}

}  // namespace tvsched
