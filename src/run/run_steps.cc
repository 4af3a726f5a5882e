/*
 * Carries a run from its options to files put in place. ReadConfiguration checks the outputs,
 * locks folders and loads the configuration; the offered channels are marked in it before PlanDays
 * makes units and dates from it, and ReadDays hands each unit's result to the writers in the
 * plan's order. WriteGuides prepares the guides beside their places, and FinalSave commits them
 * after the configuration and the schedule. A function that gives a Step ends the run by returning
 * a Stop with the exit status, and the cancel signal is looked at again before units are read and
 * files are put in place.
 */
#include "run/run_steps.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "config/output_path.h"
#include "guide/html_writer.h"
#include "net/host_politeness.h"
#include "operator/channel_list_reader.h"
#include "run/exit_status.h"
#include "run/version.h"
#include "text/narrow_text.h"
#include "util/descriptor_io.h"
#include "util/url.h"

namespace tvsched {

namespace {

constexpr const char* kSchedulePath = "/tv/lite.xl";
constexpr const char* kNoChannel =
    "the page lists no channel that tvsched can read (the site's pages may have changed; "
    "\"tvsched URL\" shows a page's elements)";

// A line that is a warning when `asWarning`, else an error.
void Tell(Console& console, bool asWarning, const std::string& text) {
  asWarning ? console.Warning(text) : console.Message(text);
}

// The configuration file, as far as can be told before it is read and written: "cannot read
// PATH: ..." or "cannot write PATH: ...".
Status CheckConfigFile(const std::string& path, OutputRule rule) {
  const std::string target = rule == OutputRule::Named ? FollowLinks(path) : path;
  struct stat info;
  // A file that is not there passes this part; whether it can be made is left to CheckOutput.
  if (stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return Fail("cannot read " + path + ": " + std::strerror(EISDIR));
    if (access(target.c_str(), R_OK) != 0) {
      return Fail("cannot read " + path + ": " + std::strerror(errno));
    }
  }
  if (const Status writable = CheckOutput(path, rule); !writable) {
    return Fail("cannot write " + path + ": " + writable.error());
  }
  return {};
}

// Every file that the run will write, checked before any page is asked for; the first problem
// found. Then the folder of the grabber's default configuration is made when it is missing, as
// XMLTV's grabbers do.
Status CheckOutputs(const RunOptions& options, OutputRule configRule) {
  const std::string configFolder = FolderOf(options.configFile);
  // While the folder is missing, the configuration file in it cannot be checked, so that check is
  // left out. The folder is made at the end, once the other outputs have passed, so that a run
  // refused for one of them leaves no new folder behind.
  const bool folderToMake = options.makeConfigFolder && access(configFolder.c_str(), F_OK) != 0;
  if (!folderToMake) {
    if (Status config = CheckConfigFile(options.configFile, configRule); !config) return config;
  }
  std::vector<std::pair<const std::string*, OutputRule>> outputs;
  if (options.scheduleNew) outputs.emplace_back(&options.scheduleFile, OutputRule::Own);
  for (const auto* path : {&options.xmltvFile, &options.htmlFile, &options.outputFile}) {
    // `*path` is the optional and `**path` the string in it, so the pointer kept goes into
    // `options` and no path is copied.
    if (*path) outputs.emplace_back(&**path, OutputRule::Named);
  }
  for (const auto& [path, rule] : outputs) {
    if (const Status writable = CheckOutput(*path, rule); !writable) {
      return Fail("cannot write " + *path + ": " + writable.error());
    }
  }
  if (folderToMake) {
    // Only the folder itself, in a home folder that is there: a HOME that names no folder must
    // not make one (a grab run as root would make the whole chain).
    if (const Status home = CheckOutput(configFolder, OutputRule::Own); !home) {
      return Fail("cannot write " + options.configFile + ": " + home.error());
    }
    // EEXIST is let through: the folder can have been made since the access check above.
    if (mkdir(configFolder.c_str(), 0777) != 0 && errno != EEXIST) {
      return Fail("cannot write " + options.configFile + ": " + std::strerror(errno));
    }
  }
  return {};
}

using Locks = std::vector<std::unique_ptr<FolderLock>>;

// Locks each folder that `paths` are written in (a FIFO or a device is no folder's), once
// however it is named ("sub", "sub//", a link to it), so that two runs never write one folder's
// files at once. A lock that cannot be taken ends the run: it never goes on unlocked.
Step<Locks> LockFolders(const std::vector<std::string>& paths) {
  std::vector<std::string> folders;
  std::vector<std::pair<dev_t, ino_t>> seen;
  for (const std::string& path : paths) {
    if (IsStream(path)) continue;
    const std::string folder = FolderOf(FollowLinks(path));
    struct stat info;
    // Device and inode tell one folder under several names. The text of the path is compared only
    // when stat fails, and a folder that cannot be looked at still goes on to FolderLock::Take.
    if (stat(folder.c_str(), &info) == 0) {
      const std::pair<dev_t, ino_t> identity{info.st_dev, info.st_ino};
      if (std::find(seen.begin(), seen.end(), identity) != seen.end()) continue;
      seen.push_back(identity);
    } else if (std::find(folders.begin(), folders.end(), folder) != folders.end()) {
      continue;
    }
    folders.push_back(folder);
  }
  Locks locks;
  for (const std::string& folder : folders) {
    auto lock = FolderLock::Take(folder);
    // The locks taken before this one are destroyed with the vector on this return.
    if (!lock) return Stop(kExitBusy, lock.error());
    locks.push_back(std::move(*lock));
  }
  return locks;
}

// Tells what happened while a unit was read, as the run shows it.
void ShowEvent(const RunEvent& event, bool grabber, RunProgress& progress, RunLosses& losses) {
  Console& console = progress.console;
  // Lost pages, and the waits of the pages under way, are errors of a run and warnings of a grab.
  const auto tell = [&](const std::string& text) { Tell(console, grabber, text); };
  switch (event.kind) {
    case RunEvent::Kind::PageRead:
      progress.PageRead();
      losses.Read(event.page);
      break;
    case RunEvent::Kind::PageLost:
      if (losses.Lost(event.url)) tell("cannot load " + EncodeUrl(event.url) + ": " + event.reason);
      break;
    case RunEvent::Kind::PageNotAsked:
      // For this event `url` carries the host: NotAsked groups by it, and DownHosts prints it as
      // it stands.
      losses.NotAsked(event.url, event.reason);
      break;
    case RunEvent::Kind::Waiting:
      tell(event.reason);
      break;
    case RunEvent::Kind::Cut:
      console.Warning(event.reason);
      break;
  }
}

// Hands a unit that has been read to the writers.
void WriteUnit(const RunUnit& unit, const DayDate& date, RunUnitResult& result,
               ChannelConfig& config, RunWriters& writers, RunProgress& progress,
               const RunCancel& cancel) {
  // A day read only for the guide's stops goes past the writer list, so it adds nothing to the
  // schedule, to the channel's flags or to the progress.
  if (unit.stopsOnly) {
    if (writers.guide) writers.guide->WriteFollowingDay(date, result.channelDay);
    return;
  }
  ChannelEntry& entry = config.channels.EntryFor(unit.channelId);
  // The flags are added, not assigned, so what one day found stays when a later day finds nothing.
  entry.flags |= result.flags;
  // A site's unit does not raise `done`. Only the operator's channel-days do, and only while no
  // cancel is requested, since the unit may then be incomplete.
  if (unit.site) {
    writers.list.Write(date, entry, result.siteDay);
    return;
  }
  writers.list.Write(date, entry, result.channelDay);
  if (!cancel.requested()) {
    ++progress.done;
    progress.Show();
  }
}

}  // namespace

bool WriteDocument(const MakeDocument& make, const std::optional<std::string>& path,
                   RunEnvironment& env, std::vector<PreparedDocument>* prepared) {
  if (!path) {
    std::FILE* out = env.standardOutput;
    // What was written through the stream goes first.
    int error = EBADF;
    // Without a stream the error stays EBADF. A flush that fails becomes EIO, and the document is
    // then not written at all.
    if (out) {
      error =
          std::fflush(out) != 0 ? EIO : WriteDocumentTo(fileno(out), make, &env.cancel.signal());
    }
    if (error != 0 && !env.cancel.requested()) {
      env.console.Message(std::string("cannot write to standard output: ") + std::strerror(error));
    }
    return error == 0;
  }
  Result<std::unique_ptr<PreparedFile>> file = env.prepareOutput(*path, make);
  Status written = file ? Status() : file.failure();
  // A null file without an error means that the bytes have gone out already, as to a FIFO or a
  // device, so nothing is left to commit.
  if (written && *file) {
    if (prepared) {
      prepared->push_back({*path, std::move(*file)});
    } else {
      written = (*file)->Commit();
    }
  }
  if (!written && !env.cancel.requested()) {
    env.console.Message("cannot write " + *path + ": " + written.error());
  }
  return written.ok();
}

Step<ChannelSites> ReadChannelSites(const Settings& settings) {
  Result<ChannelSitesInUse> read = ReadChannelSitesInUse(settings);
  if (!read) return Stop(kExitBadSetup, read.error());
  return std::move(read->sites);
}

Step<RunConfiguration> ReadConfiguration(const RunOptions& options, Console& console,
                                         bool configureOnly) {
  // One rule serves the check here and ChannelsIni below, so that both treat the path alike.
  const OutputRule rule = options.grabber ? OutputRule::Named : OutputRule::Own;
  if (const Status checked = CheckOutputs(options, rule); !checked) {
    return Stop(kExitBadSetup, checked.error());
  }
  std::vector<std::string> written{options.configFile};
  if (options.outputFile && !configureOnly) written.push_back(*options.outputFile);
  // The locks come after the checks, which may have just made the configuration's folder, and
  // before the loading, so that the file is read with its folder already held.
  Step<Locks> locks = LockFolders(written);
  if (!locks) return locks.failure();
  // The locks move into the result, so the folders are held as long as the configuration is. The
  // warning callback refers to `console`, which must outlive the result too.
  RunConfiguration setup{
      std::move(*locks),
      ChannelsIni(options.configFile, rule,
                  [&console](const std::string& warning) { console.Warning(warning); }),
      {}};
  if (const Status loaded = setup.ini.LoadChannelConfig(setup.config); !loaded) {
    return Stop(kExitBadSetup, "cannot read " + options.configFile + ": " + loaded.error());
  }
  return setup;
}

Step<ChannelNames> ReadOfferedChannels(const Settings& settings, RunEnvironment& env,
                                       ChannelConfig& config) {
  const std::string listUrl = settings.operatorUrl + kSchedulePath;
  // A wait is an error of a run and a warning of a grab, as a lost page is.
  env.loader.SetWaitReport(
      [&](const WaitNotice& notice) { env.console.Warning(WaitLine(notice)); });
  const ChannelListRead list = ReadChannelList(env.loader, listUrl);
  // The report is meant for this read alone, so it is taken off before the loader is used for
  // anything else.
  env.loader.SetWaitReport(nullptr);
  // The store is committed whatever the outcome, ahead of the early returns below.
  env.loader.CommitStore();
  if (list.outcome == LoadOutcome::Cancelled) return Stop(env.cancel.status());
  // A page that loaded but gave no channel ends the run as a lost one does, before `config` is
  // marked: marking from an empty list would treat no channel as offered.
  if (list.outcome != LoadOutcome::Loaded || list.channels.empty()) {
    return Stop(kExitPagesLost,
                "cannot read the channel list at " + EncodeUrl(listUrl) + ": " +
                    (list.outcome != LoadOutcome::Loaded ? list.reason : kNoChannel));
  }
  MarkOfferedChannels(list.channels, config.channels);
  ChannelNames names;
  for (const ChannelListing& listing : list.channels) {
    // A channel without a name gets no entry. When two listings give the same key, the later name
    // stays.
    if (!listing.name.empty()) names[ToNarrowWithoutControls(listing.id)] = listing.name;
  }
  return names;
}

RunPlan PlanDays(const RunOptions& options, ChannelConfig& config, const RunEnvironment& env,
                 const ChannelSites& sites) {
  RunPlan plan;
  // The file keeps its own days; a grabber's --days is for this grab only.
  plan.days = options.days.value_or(config.days);
  const bool followingDay = options.writesGuide() && plan.days > 0;
  plan.units = PlanRun(config, plan.days, sites);
  // These units go to the end of the plan, so every unit of the schedule's own days is written
  // before them.
  if (followingDay) {
    for (RunUnit& unit : PlanFollowingDay(config, plan.days)) plan.units.push_back(std::move(unit));
  }
  // The clock is read once, so a run that goes past midnight still counts its days, and dates its
  // web page, from one moment.
  plan.now = env.now();
  const std::int64_t baseTime = BaseTime(plan.now, env.zone);
  // With 3 days and a guide this is 4, and dates[3] is the following day; with offset 1 they are
  // days 1 to 4 from today. ReadDays uses a unit's `day` as an index into this list. A negative
  // number of days gives no dates, and the sum is made in 64 bits so that the extra day cannot
  // overflow.
  const std::int64_t dates = std::int64_t{std::max(plan.days, 0)} + (followingDay ? 1 : 0);
  for (std::int64_t index = 0; index < dates; ++index) {
    plan.dates.push_back(
        MakeDayDate(baseTime, static_cast<std::int32_t>(options.offset + index), env.zone));
  }
  return plan;
}

std::int32_t FirstSave(ChannelsIni& ini, const ChannelConfig& config) {
  std::int32_t channels = 0;
  ini.SaveChannelConfig(config, &channels);
  return channels;
}

Step<std::unique_ptr<RunWriters>> OpenWriters(const RunOptions& options, RunEnvironment& env,
                                              ChannelNames names) {
  // The list is given writers that live in this same object. On the heap they keep their address
  // when the result is moved to the caller.
  auto writers = std::make_unique<RunWriters>();
  if (options.scheduleNew) {
    auto created = env.createSchedule(options.scheduleFile);
    if (!created) {
      return Stop(kExitBadSetup, "cannot write " + options.scheduleFile + ": " + created.error());
    }
    writers->schedule = std::move(*created);
    // `schedule` has to be set before this line, as the text writer is built on the file it points
    // to.
    writers->list.Add(writers->text.emplace(*writers->schedule));
  }
  if (options.writesGuide()) {
    const auto warn = [&console = env.console](const std::string& text) { console.Warning(text); };
    writers->list.Add(writers->guide.emplace(env.zone, std::move(names), warn));
  }
  return writers;
}

DaysRead ReadDays(const RunPlan& plan, const Settings& settings, const RunOptions& options,
                  RunEnvironment& env, ChannelConfig& config, RunWriters& writers,
                  RunProgress& progress) {
  DaysRead read;
  // The pages of all jobs share one budget of memory, whatever their number and their size,
  // within what the process may map beside the threads that read them.
  const int threads = options.jobs + AheadReader::ReadersFor(options.jobs);
  // Declared before `reader` and so destroyed after it: the reader and the loaders made for it
  // hold this budget's address.
  PageBudget budget(PageBudget::ForThisProcess(threads), env.cancel.signal());
  const AheadReader::MakeLoader budgeted = [&] {
    std::shared_ptr<PageLoader> made = env.makeLoader();
    made->SetBudget(&budget);
    return made;
  };
  const std::vector<RunUnit>& units = plan.units;
  // The callback that reads a unit fills `result` and leaves the configuration, the writers and
  // the progress alone. Those are changed in the loop below, in the plan's order, and must not be
  // touched from the callback, which runs on the jobs' threads.
  AheadReader reader(
      units.size(), options.jobs, 16 * static_cast<std::size_t>(options.jobs), budgeted,
      [&](std::size_t index, PageSource& pages, const RunEvents& events, RunUnitResult& result) {
        const RunUnit& unit = units[index];
        ReadRunUnit(unit, plan.dates[unit.day], settings, pages, env.cancel.signal(), events,
                    result);
      },
      env.makeStore, &budget);
  for (std::size_t index = 0; index < units.size(); ++index) {
    // After a cancel the unit under way is written as far as it came, and nothing after it.
    if (env.cancel.requested()) break;
    const RunUnit& unit = units[index];
    const DayDate& date = plan.dates[unit.day];
    // The label and the heading are set before Take, because the events told during it already
    // show the progress line of this unit.
    progress.label = unit.site ? unit.site->label : "NTV+";
    progress.heading = DayHeading(date);
    RunUnitResult result = reader.Take(index, [&](const RunEvent& event) {
      ShowEvent(event, options.grabber, progress, read.losses);
    });
    if (!unit.site) {
      const bool understood = result.channelDay.schedule.understood;
      // Units of the following day are noted here too, but not counted in `listings`, so noListing
      // speaks of the schedule's own days alone. The index is the unit's place in the plan.
      if (!understood) read.silentUnits.push_back(index);
      if (!unit.stopsOnly) {
        ++read.listings;
        if (understood) ++read.listingsUnderstood;
      }
    }
    WriteUnit(unit, date, result, config, writers, progress, env.cancel);
  }
  return read;
}

int LeaveFilesAsTheyWere(RunConfiguration& setup, RunWriters& writers, const DaysRead& read,
                         std::int32_t pages, const Settings& settings, const RunOptions& options,
                         RunEnvironment& env) {
  // The schedule was opened and the configuration may have been saved by FirstSave, so both are
  // taken back before the line below says that they are as they were.
  if (writers.schedule) writers.schedule->Discard();
  setup.ini.PutBack();
  // Called for its lines; the status it gives is dropped, since this end has its own. With 0
  // programmes the lost pages are told as errors, for a grab too.
  FinalStatus(read.losses, pages, options.grabber, 0, env.console);
  std::vector<std::string> files;
  if (options.scheduleNew) files.push_back(options.scheduleFile);
  files.push_back(options.configFile);
  for (const auto* path : {&options.xmltvFile, &options.htmlFile, &options.outputFile}) {
    if (*path) files.push_back(**path);
  }
  // There is a first one in any case, as the configuration file is always added.
  std::string named = files.front();
  for (std::size_t i = 1; i < files.size(); ++i) {
    // Three files give "a, b and c": at i = 1, 2 < 3 puts a comma, and at i = 2 the last one gets
    // "and".
    named += (i + 1 < files.size() ? ", " : " and ") + files[i];
  }
  std::string line = "no day page of " +
                     HostPoliteness::HostName(HostPoliteness::HostOf(settings.operatorUrl)) +
                     " could be read; " + named +
                     (files.size() == 1 ? " is left as it was" : " are left as they were");
  // A grab to standard output has no file in the list above, so its guide is spoken of apart.
  if (options.grabber && !options.outputFile) line += ", and no guide is written";
  env.console.Message(line);
  return kExitPagesLost;
}

Step<void> FinalSave(RunConfiguration& setup, RunWriters& writers, GuideFiles& guides,
                     const RunLosses& losses, std::int32_t pages, const RunOptions& options,
                     RunEnvironment& env) {
  if (env.cancel.requested()) {
    // Drops the prepared guides without a Commit, so none replaces the guide in its place. The
    // schedule is likewise closed and not committed.
    guides.files.clear();
    if (writers.schedule) writers.schedule->Close();
    FinalStatus(losses, pages, options.grabber, 0, env.console);
    return Stop(env.cancel.status());
  }
  // The user's edits are taken into `config` before it is saved; in the other order the save would
  // write over them.
  if (setup.ini.TakeEditsSinceSave(setup.config)) {
    env.console.Warning(setup.ini.path() +
                        " was changed during the run; the switches in it are kept as they are now");
  }
  setup.ini.SaveChannelConfig(setup.config, nullptr);
  if (writers.schedule) writers.schedule->Commit();
  for (const PreparedDocument& guide : guides.files) {
    // A guide that cannot be placed does not keep the next from its place; the failure is
    // remembered and ends the run after the loop.
    if (const Status placed = guide.file->Commit(); !placed) {
      env.console.Message("cannot write " + guide.path + ": " + placed.error());
      guides.failed = true;
    }
  }
  // `failed` may also come from WriteGuides. Either way the reason was told when it happened, so
  // the stop has no message.
  if (guides.failed) return Stop(kExitInternalError);
  return {};
}

GuideFiles WriteGuides(const GuideCollector& collector, const RunPlan& plan,
                       const Settings& settings, const RunOptions& options, RunEnvironment& env) {
  GuideFiles guides;
  if (env.cancel.requested()) return guides;
  // Each programme is described as it is written: the guide is never held whole.
  const CollectedGuide guide = collector.Collected();
  guides.programmes = guide.totalProgrammes();
  const auto leftAsItWas = [&](const std::string& path) {
    env.console.Message("the guide has no programme; " + path + " is left as it was");
  };
  const auto write = [&](const MakeDocument& make, const std::optional<std::string>& path) {
    if (!env.cancel.requested() && !WriteDocument(make, path, env, &guides.files)) {
      // The cancel is asked again after the write, as a document cut short by it is no failure of
      // the guide. A failure noted for an earlier document stays.
      guides.failed = guides.failed || !env.cancel.requested();
    }
  };
  if (options.grabber || options.xmltvFile) {
    const std::optional<std::string> path =
        options.grabber ? options.outputFile : options.xmltvFile;
    if (guides.programmes == 0 && !options.grabber) {
      // Without a grab the outer condition holds only when `xmltvFile` is set, so `*path` has a
      // value here.
      leftAsItWas(*path);
    } else {
      const XmltvCategories categories{settings.russianCategories, settings.englishCategories};
      write(
          [&](const ByteSink& sink) {
            return WriteXmltv(guide, SourceOf(settings), categories, sink);
          },
          path);
    }
  }
  if (options.htmlFile) {
    if (guides.programmes == 0) {
      leftAsItWas(*options.htmlFile);
    } else {
      // sys_seconds counts from 1970, as `plan.now` does, so the number is taken over as it is.
      const std::chrono::sys_seconds made{std::chrono::seconds{plan.now}};
      write([&](const ByteSink& sink) { return WriteHtmlGuide(guide, env.zone, made, sink); },
            options.htmlFile);
    }
  }
  return guides;
}

int FinalStatus(const RunLosses& losses, std::int32_t pages, bool grabber, std::size_t programmes,
                Console& console) {
  // A site that has changed is an error of a grab too: it stays so until tvsched reads it again.
  for (const std::string& line : losses.NotUnderstood()) console.Message(line);
  const int understood = losses.notUnderstood() > 0 ? kExitPagesLost : kExitOk;
  // NotAsked raises `lost` with each page, so when nothing is lost there is no host down to tell
  // of either.
  if (losses.lost == 0) return understood;
  // For 3 lost pages and none that was not understood, a grab with programmes gives warnings and
  // kExitOk; a grab without programmes, or a plain run, gives errors and kExitPagesLost. Pages not
  // understood set the status in each case.
  const bool warnOnly = grabber && programmes > 0;
  for (const std::string& line : losses.DownHosts()) Tell(console, warnOnly, line);
  Tell(console, warnOnly,
       std::to_string(losses.lost) + " of " + std::to_string(pages) + " pages could not be loaded");
  return warnOnly ? understood : kExitPagesLost;
}

XmltvSource SourceOf(const Settings& settings) {
  return {"tvsched/" + VersionNumber(), "NTV+", settings.operatorUrl};
}

}  // namespace tvsched
