#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/channel_config.h"
#include "config/channels_ini.h"
#include "config/folder_lock.h"
#include "guide/guide.h"
#include "guide/xmltv_writer.h"
#include "records/day_date.h"
#include "run/run_environment.h"
#include "run/run_losses.h"
#include "run/run_options.h"
#include "run/run_progress.h"
#include "schedule/schedule_file.h"
#include "schedule/text_writer.h"
#include "schedule/writer_list.h"
#include "settings/settings.h"
#include "units/run_units.h"
#include "util/result.h"

// The steps of a run, in their order. GenerateSchedule goes through them; each does one job and
// gives what the next needs, or why the run ends there.
namespace tvsched {

// A run that ends before its end: the exit status, and the message that says why (empty when
// it was told already, or for a cancel, which the signal handler tells).
struct RunStop {
  int status = 0;
  std::string message;
};
template <typename T>
using Step = Result<T, RunStop>;

inline Failure<RunStop> Stop(int status, std::string message = {}) {
  return {{status, std::move(message)}};
}

// The run's configuration, read before any page is asked for, with the folders of its files
// locked.
struct RunConfiguration {
  std::vector<std::unique_ptr<FolderLock>> locks;
  ChannelsIni ini;
  ChannelConfig config;
};

// The channel sites of the definitions in use (the user's folder's and the built-in ones),
// read before anything else: a definition that does not read ends the run at once.
Step<ChannelSites> ReadChannelSites(const Settings& settings);

// Checks every file that the run will write, so that a mistyped folder does not cost a whole
// run, makes the folder of the grabber's default configuration, locks the folders of the
// configuration and of a grab's output (of the configuration alone for `configureOnly`), and
// loads the configuration file.
Step<RunConfiguration> ReadConfiguration(const RunOptions& options, Console& console,
                                         bool configureOnly = false);

// The names of the offered channels in the page's own text, by channel id.
using ChannelNames = std::map<std::string, std::string>;

// Reads the operator's channel list and marks the channels it offers in `config`. Until it has
// come, nothing is touched: a run that cannot reach the operator must not empty the user's
// files.
Step<ChannelNames> ReadOfferedChannels(const Settings& settings, RunEnvironment& env,
                                       ChannelConfig& config);

// The units of a run and the days they read: the sites' days, counted in their zone from today;
// a guide also reads the listings of the day after the last, for the stops of the last
// programmes.
struct RunPlan {
  std::int32_t days = 0;
  std::vector<RunUnit> units;
  std::vector<DayDate> dates;
  std::int64_t now = 0;  // the moment the days are counted from, which the web page is made at
};
RunPlan PlanDays(const RunOptions& options, ChannelConfig& config, const RunEnvironment& env,
                 const ChannelSites& sites);

// The first save of the configuration, without status columns. Gives the number of channels
// the run reads each day (none when the file could not be written).
std::int32_t FirstSave(ChannelsIni& ini, const ChannelConfig& config);

// What the records of the run go to: schedule.new, and the guide's collector when a guide is
// written.
struct RunWriters {
  WriterList list;
  std::unique_ptr<ScheduleFile> schedule;
  std::optional<TextWriter> text;
  std::optional<GuideCollector> guide;
};
Step<std::unique_ptr<RunWriters>> OpenWriters(const RunOptions& options, RunEnvironment& env,
                                              ChannelNames names);

// What reading the days gave: the pages lost and not understood, and the units whose operator
// day page was not understood or did not load.
struct DaysRead {
  RunLosses losses;
  // The operator's day pages of the schedule's days (not those read for the guide's stops).
  std::size_t listings = 0;
  std::size_t listingsUnderstood = 0;
  std::vector<std::size_t> silentUnits;

  // Not one of the operator's day pages of the schedule gave one.
  bool noListing() const { return listings > 0 && listingsUnderstood == 0; }
};

// Reads the units on the jobs' threads and hands each to the writers in the schedule's order,
// showing the progress page by page as if they were read one after another.
DaysRead ReadDays(const RunPlan& plan, const Settings& settings, const RunOptions& options,
                  RunEnvironment& env, ChannelConfig& config, RunWriters& writers,
                  RunProgress& progress);

// The end of a run that read none of the operator's day pages (all lost or not understood): as
// after a channel list that did not come, schedule.new, the configuration and the guides stay as
// they were (neither is made), and the lines say why. Gives the status.
int LeaveFilesAsTheyWere(RunConfiguration& setup, RunWriters& writers, const DaysRead& read,
                         std::int32_t pages, const Settings& settings, const RunOptions& options,
                         RunEnvironment& env);

// A document written beside its place, to be put there by FinalSave: the path the user named,
// and the file.
struct PreparedDocument {
  std::string path;
  std::unique_ptr<PreparedFile> file;
};

// The guides as WriteGuides leaves them: their files written beside their places; a FIFO, a
// device and a grab's standard output are written already.
struct GuideFiles {
  std::size_t programmes = 0;
  std::vector<PreparedDocument> files;
  bool failed = false;  // one could not be written, and was told
};

// Writes the guide as the options ask: as XMLTV (a run's --xmltv file, or a grab's document) and
// as a web page, made at the plan's moment; each document goes out as it is made. A file is only
// ever replaced by a guide with programmes; a grab's document is written even without. A file
// that cannot be written is told. A cancel ends the writing, and nothing more is written.
GuideFiles WriteGuides(const GuideCollector& guide, const RunPlan& plan, const Settings& settings,
                       const RunOptions& options, RunEnvironment& env);

// The end of the files: after a cancel the last whole schedule and the guides stay, what this
// run wrote is kept beside them, and the lost pages are told; else the configuration is saved
// again, with its status columns and the switches the user changed during the run, and
// schedule.new and the guides' files are put in place, one after another. A guide that could not
// be written, or put in place, ends the run with status 1.
Step<void> FinalSave(RunConfiguration& setup, RunWriters& writers, GuideFiles& guides,
                     const RunLosses& losses, std::int32_t pages, const RunOptions& options,
                     RunEnvironment& env);

// The status of a run by its lost pages and the pages it did not understand, after the lines
// that tell the pages not understood per host and kind of page, name the hosts that were down
// and count the pages lost.
int FinalStatus(const RunLosses& losses, std::int32_t pages, bool grabber, std::size_t programmes,
                Console& console);

// Writes the document that `make` makes to `path`, or to the standard output when none, as it is
// made: a FIFO, a device and the standard output at once; a regular file beside its place, given
// to `prepared` to be put in place later, or at once without `prepared`. False, after the message
// that says why, when it cannot (and without one after a cancel).
bool WriteDocument(const MakeDocument& make, const std::optional<std::string>& path,
                   RunEnvironment& env, std::vector<PreparedDocument>* prepared = nullptr);

// The guide's source: this program, the operator and its site.
XmltvSource SourceOf(const Settings& settings);

}  // namespace tvsched
