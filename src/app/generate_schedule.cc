#include "app/generate_schedule.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "app/ahead_reader.h"
#include "app/cancel.h"
#include "app/channel_sites.h"
#include "app/command_line.h"
#include "app/exit_status.h"
#include "app/run_losses.h"
#include "app/run_progress.h"
#include "app/run_units.h"
#include "config/channels_ini.h"
#include "config/folder_lock.h"
#include "config/output_path.h"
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

// The product is taken in 64 bits, where two 32-bit factors cannot overflow, and then clamped: 14
// days of 200 channels give 2800, while 100000 days of 30000 channels give INT_MAX instead of
// 3000000000.
std::int32_t ChannelDays(std::int32_t days, std::int32_t channels) {
  const long long total = static_cast<long long>(days) * channels;
  return total > INT_MAX ? INT_MAX : total < INT_MIN ? INT_MIN : static_cast<std::int32_t>(total);
}

// The configuration file, as far as can be told before it is read and written: "cannot read
// PATH: ..." or "cannot write PATH: ...", or empty.
std::string CheckConfigFile(const std::string& path, OutputRule rule) {
  const std::string target = rule == OutputRule::Named ? FollowLinks(path) : path;
  struct stat info;
  if (stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return "cannot read " + path + ": " + std::strerror(EISDIR);
    if (access(target.c_str(), R_OK) != 0) {
      return "cannot read " + path + ": " + std::strerror(errno);
    }
  }
  const std::string error = CheckOutput(path, rule);
  return error.empty() ? "" : "cannot write " + path + ": " + error;
}

// Every file that the run will write, checked before any page is asked for: a mistyped folder
// must not cost a whole run. The first problem found, or empty. Then the folder of the grabber's
// default configuration is made when it is missing, as XMLTV's grabbers do.
std::string CheckOutputs(const RunOptions& options, OutputRule configRule) {
  const std::string configFolder = FolderOf(options.configFile);
  const bool folderToMake = options.makeConfigFolder && access(configFolder.c_str(), F_OK) != 0;
  if (!folderToMake) {
    if (std::string error = CheckConfigFile(options.configFile, configRule); !error.empty()) {
      return error;
    }
  }
  if (options.scheduleNew) {
    if (std::string error = CheckOutput(kScheduleFile, OutputRule::Own); !error.empty()) {
      return std::string("cannot write ") + kScheduleFile + ": " + error;
    }
  }
  for (const auto* path : {&options.xmltvFile, &options.htmlFile, &options.outputFile}) {
    if (!*path) continue;
    if (std::string error = CheckOutput(**path, OutputRule::Named); !error.empty()) {
      return "cannot write " + **path + ": " + error;
    }
  }
  if (folderToMake) {
    std::error_code code;
    std::filesystem::create_directories(configFolder, code);
    if (code) return "cannot write " + options.configFile + ": " + code.message();
  }
  return {};
}

using Locks = std::vector<std::unique_ptr<FolderLock>>;

// Locks each folder that `paths` are written in (a FIFO or a device is no folder's), so that
// two runs never write one folder's files at once. False, with the status, when another run
// holds one; a lock that cannot be made at all is warned of and gone without.
bool LockFolders(const std::vector<std::string>& paths, Console& console, Locks& locks,
                 int& status) {
  std::vector<std::string> folders;
  for (const std::string& path : paths) {
    if (IsStream(path)) continue;
    const std::string folder = FolderOf(FollowLinks(path));
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  for (const std::string& folder : folders) {
    std::string error;
    bool busy = false;
    if (auto lock = FolderLock::Take(folder, error, busy)) {
      locks.push_back(std::move(lock));
    } else if (busy) {
      console.Message(error);
      status = kExitBusy;
      return false;
    } else {
      console.Warning(error);
    }
  }
  return true;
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
  // A wait is an error of a run and a warning of a grab, as a lost page is.
  loader.SetWaitReport([&](const WaitNotice& notice) { console.Warning(WaitLine(notice)); });
  const ChannelListRead list = ReadChannelList(loader, listUrl);
  loader.SetWaitReport(nullptr);
  loader.CommitStore();
  if (list.outcome == LoadOutcome::Cancelled) {
    status = CanceledStatus();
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
    if (!listing.name.empty()) names[ToNarrowWithoutControls(listing.id)] = listing.name;
  }
  return names;
}

// Writes the guide to `path` (standard output when none) in one piece; false when it cannot.
bool WriteGuide(const std::string& document, const std::optional<std::string>& path,
                Console& console) {
  if (!path) {
    std::fwrite(document.data(), 1, document.size(), stdout);
    return std::fflush(stdout) == 0;
  }
  const std::string error = WriteOutput(*path, document);
  if (error.empty()) return true;
  console.Message("cannot write " + *path + ": " + error);
  return false;
}

XmltvSource SourceOf(const Settings& settings) {
  return {"tvsched/" + VersionNumber(), "NTV+", settings.operatorUrl};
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
    if (programmes == 0 && !options.grabber) {
      leftAsItWas(*path);
    } else {
      written = WriteGuide(XmltvDocument(built, SourceOf(settings)), path, console);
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

// Reads the units on the jobs' threads and hands each to the writers in the schedule's order,
// showing the progress page by page as if they were read one after another. Gives the pages lost.
RunLosses ReadAndWrite(const std::vector<RunUnit>& units, const std::vector<DayDate>& dates,
                       const Settings& settings, const AheadReader::MakeLoader& makeLoader,
                       const AheadReader::MakeStore& makeStore, const RunOptions& options,
                       ChannelConfig& config, ScheduleWriter& writers, GuideCollector* guide,
                       RunProgress& progress, Console& console) {
  RunLosses losses;
  // Lost pages, and the waits of the pages under way, are errors of a run and warnings of a grab.
  const auto tell = [&](const std::string& text) {
    options.grabber ? console.Warning(text) : console.Message(text);
  };
  // The pages of all jobs share one budget of memory, whatever their number and their size.
  PageBudget budget(PageBudget::kRunBytes, ProcessCancel());
  const AheadReader::MakeLoader budgeted = [&] {
    std::shared_ptr<PageLoader> made = makeLoader();
    made->SetBudget(&budget);
    return made;
  };
  AheadReader reader(
      units.size(), options.jobs, 16 * static_cast<std::size_t>(options.jobs), budgeted,
      [&](std::size_t index, PageSource& pages, const RunEvents& events, RunUnitResult& result) {
        const RunUnit& unit = units[index];
        ReadRunUnit(unit, dates[unit.day], settings, pages, ProcessCancel(), events, result);
      },
      makeStore, &budget);
  for (std::size_t index = 0; index < units.size(); ++index) {
    // After a cancel the unit under way is written as far as it came, and nothing after it.
    if (Cancelled()) break;
    const RunUnit& unit = units[index];
    const DayDate& date = dates[unit.day];
    progress.label = unit.site ? unit.site->label : "NTV+";
    progress.heading = DayHeading(date);
    RunUnitResult result = reader.Take(index, [&](const RunEvent& event) {
      switch (event.kind) {
        case RunEvent::Kind::PageRead:
          progress.PageRead();
          break;
        case RunEvent::Kind::PageLost:
          if (losses.Lost(event.url)) {
            tell("cannot load " + EncodeUrl(event.url) + ": " + event.reason);
          }
          break;
        case RunEvent::Kind::PageNotAsked:
          losses.NotAsked(event.url, event.reason);
          break;
        case RunEvent::Kind::Waiting:
          tell(event.reason);
          break;
        case RunEvent::Kind::Cut:
          console.Warning(event.reason);
          break;
      }
    });
    if (unit.stopsOnly) {
      if (guide) guide->WriteFollowingDay(date, result.channelDay);
      continue;
    }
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
  return losses;
}

// The status of a run by its lost pages, after the lines that name the hosts that were down and
// count the pages.
int FinalStatus(const RunLosses& losses, std::int32_t pages, bool grabber, std::size_t programmes,
                Console& console) {
  if (losses.lost == 0) return kExitOk;
  const bool warnOnly = grabber && programmes > 0;
  const auto tell = [&](const std::string& text) {
    warnOnly ? console.Warning(text) : console.Message(text);
  };
  for (const std::string& line : losses.DownHosts()) tell(line);
  tell(std::to_string(losses.lost) + " of " + std::to_string(pages) + " pages could not be loaded");
  return warnOnly ? kExitOk : kExitPagesLost;
}

}  // namespace

int GenerateSchedule(const Settings& settings, PageLoader& loader,
                     const AheadReader::MakeLoader& makeLoader,
                     const AheadReader::MakeStore& makeStore, const RunOptions& options,
                     Console& console) {
  const OutputRule configRule = options.grabber ? OutputRule::Named : OutputRule::Own;
  if (std::string error = CheckOutputs(options, configRule); !error.empty()) {
    console.Message(error);
    return kExitBadSetup;
  }
  int status = kExitOk;
  Locks locks;
  std::vector<std::string> written{options.configFile};
  if (options.outputFile) written.push_back(*options.outputFile);
  if (!LockFolders(written, console, locks, status)) return status;

  const auto warn = [&](const std::string& warning) { console.Warning(warning); };
  ChannelsIni ini(options.configFile, configRule, warn);
  ChannelConfig config;
  if (std::string error; !ini.LoadChannelConfig(config, error)) {
    console.Message("cannot read " + options.configFile + ": " + error);
    return kExitBadSetup;
  }
  // The file keeps its own days; a grabber's --days is for this grab only.
  const std::int32_t days = options.days.value_or(config.days);

  auto names = ReadOfferedChannels(settings, loader, console, config, status);
  if (!names) return status;
  // Planned before any file is touched, so that a plan too large for the memory ends the run
  // with the files as they were. The days are the sites' days, counted in their zone; a guide
  // also reads the listings of the day after the last, for the stops of the last programmes.
  const bool writesGuide = options.xmltvFile || options.htmlFile || options.grabber;
  const bool followingDay = writesGuide && days > 0;
  std::vector<RunUnit> units = PlanRun(config, days);
  if (followingDay) {
    for (RunUnit& unit : PlanFollowingDay(config, days)) units.push_back(std::move(unit));
  }
  const SiteZone& zone = *settings.siteZone;
  const std::int64_t baseTime = BaseTime(std::time(nullptr), zone);
  std::vector<DayDate> dates;
  const std::int64_t datesToRead = std::int64_t{std::max(days, 0)} + (followingDay ? 1 : 0);
  for (std::int64_t index = 0; index < datesToRead; ++index) {
    dates.push_back(MakeDayDate(baseTime, static_cast<std::int32_t>(options.offset + index), zone));
  }

  std::int32_t channelsToRead = 0;
  ini.SaveChannelConfig(config, &channelsToRead);

  WriterList writers;
  std::unique_ptr<ScheduleFile> out;
  std::optional<TextWriter> textWriter;
  if (options.scheduleNew) {
    std::string error;
    out = ScheduleFile::Create(kScheduleFile, error);
    if (!out) {
      console.Message(std::string("cannot write ") + kScheduleFile + ": " + error);
      return kExitBadSetup;
    }
    writers.Add(textWriter.emplace(*out));
  }
  std::optional<GuideCollector> guide;
  if (writesGuide) writers.Add(guide.emplace(*settings.siteZone, std::move(*names), warn));

  RunProgress progress{console, "NTV+", "", 0, 0, 0};
  progress.pages = 1;  // the channel list
  progress.total = ChannelDays(days, channelsToRead);
  const RunLosses lost =
      ReadAndWrite(units, dates, settings, makeLoader, makeStore, options, config, writers,
                   guide ? &*guide : nullptr, progress, console);
  console.EndLine();
  if (Cancelled()) {
    // The last whole schedule stays; what this run wrote is kept beside it.
    if (out) out->Close();
    FinalStatus(lost, progress.pages, options.grabber, 0, console);
    return CanceledStatus();
  }
  if (ini.TakeEditsSinceSave(config)) {
    console.Warning(ini.path() +
                    " was changed during the run; the switches in it are kept as they are now");
  }
  ini.SaveChannelConfig(config, nullptr);
  if (out) out->Commit();

  std::size_t programmes = 0;
  if (guide) {
    if (Cancelled()) return CanceledStatus();
    if (!WriteGuides(*guide, settings, options, console, programmes)) return kExitInternalError;
  }
  return FinalStatus(lost, progress.pages, options.grabber, programmes, console);
}

int ConfigureGrabber(const Settings& settings, PageLoader& loader, const RunOptions& options,
                     Console& console) {
  const std::string& configFile = options.configFile;
  if (std::string error = CheckOutputs(options, OutputRule::Named); !error.empty()) {
    console.Message(error);
    return kExitBadSetup;
  }
  int status = kExitOk;
  Locks locks;
  if (!LockFolders({configFile}, console, locks, status)) return status;
  ChannelsIni ini(configFile, OutputRule::Named,
                  [&](const std::string& warning) { console.Warning(warning); });
  ini.WriteToStreams(true);
  ChannelConfig config;
  if (std::string error; !ini.LoadChannelConfig(config, error)) {
    console.Message("cannot read " + configFile + ": " + error);
    return kExitBadSetup;
  }
  if (!ReadOfferedChannels(settings, loader, console, config, status)) return status;
  std::int32_t channels = 0;
  if (!ini.SaveChannelConfig(config, &channels)) return kExitInternalError;
  std::fprintf(stderr,
               "tvsched: wrote %s with the %d channels that the operator offers and you have "
               "not switched off, %d days a grab.\n"
               "Put \"-\" in a channel's first column to switch it off, in its second to switch "
               "its announces off; \"days N\" in the first line sets how many days a grab takes.\n",
               configFile.c_str(), channels, config.days);
  return kExitOk;
}

int ListChannels(const Settings& settings, PageLoader& loader, Console& console) {
  ChannelConfig config;
  int status = kExitOk;
  const auto names = ReadOfferedChannels(settings, loader, console, config, status);
  if (!names) return status;
  Guide guide;
  for (const auto& [id, entry] : config.channels) {
    if (!ValidChannelId(id)) continue;
    const auto name = names->find(id);
    guide.channels.push_back(
        {id, XmltvChannelId(id), name != names->end() ? name->second : id, {}});
  }
  const std::string document = XmltvDocument(guide, SourceOf(settings));
  std::fwrite(document.data(), 1, document.size(), stdout);
  return std::fflush(stdout) == 0 ? kExitOk : kExitInternalError;
}

}  // namespace tvsched
