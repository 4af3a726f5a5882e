/*
 * Runs the program's three jobs: the full schedule run, a grabber's configuration and its channel
 * list. Each job is a chain of steps that return either a value or a RunStop; the first failure
 * ends the chain, and Stopped turns it into a message and an exit status. The configuration read
 * at the start is passed through the steps, which fill and use it, so their order matters.
 */
#include "run/generate_schedule.h"

#include <climits>
#include <string>

#include "guide/guide.h"
#include "guide/xmltv_writer.h"
#include "run/exit_status.h"
#include "run/last_good_days.h"
#include "run/run_steps.h"

namespace tvsched {

namespace {

// Multiplied in 64 bits and clamped, since two 32-bit factors can overflow: 2000000 days of 2000
// channels give 2147483647 instead of 4000000000.
std::int32_t ChannelDays(std::int32_t days, std::int32_t channels) {
  const long long total = static_cast<long long>(days) * channels;
  return total > INT_MAX ? INT_MAX : total < INT_MIN ? INT_MIN : static_cast<std::int32_t>(total);
}

// The status of a run that ended at a step, after the step's message.
int Stopped(const RunStop& stop, Console& console) {
  if (!stop.message.empty()) console.Message(stop.message);
  return stop.status;
}

// The order of a run: settings and configuration, the channel list, the plan, the first save, the
// writers, the days, the guides, the final save. A failure up to the opening of the writers
// returns before any day is read.
Step<int> RunSteps(const Settings& settings, const RunOptions& options, RunEnvironment& env) {
  const Step<ChannelSites> sites = ReadChannelSites(settings);
  if (!sites) return sites.failure();
  Step<RunConfiguration> setup = ReadConfiguration(options, env.console);
  if (!setup) return setup.failure();
  if (env.openCache) env.openCache();
  Step<ChannelNames> names = ReadOfferedChannels(settings, env, setup->config);
  if (!names) {
    setup->ini.TellWarnings();
    return names.failure();
  }
  // Planned before any file is touched, so that a plan too large for the memory ends the run
  // with the files as they were.
  const RunPlan plan = PlanDays(options, setup->config, env, *sites);
  const std::int32_t channels = FirstSave(setup->ini, setup->config);
  // The names are moved into the writers here, so `names` must not be read after this line.
  // `opened` owns the writers and has to outlive the reference taken below.
  Step<std::unique_ptr<RunWriters>> opened = OpenWriters(options, env, std::move(*names));
  if (!opened) return opened.failure();
  RunWriters& writers = **opened;
  // The channel list is the run's first page.
  RunProgress progress{env.console, "NTV+", "", 0, ChannelDays(plan.days, channels), 1};
  const DaysRead read = ReadDays(plan, settings, options, env, setup->config, writers, progress);
  env.console.EndLine();
  // A canceled run is not treated as one that found no listing; it goes on to the final save with
  // what it has read.
  if (read.noListing() && !env.cancel.requested()) {
    return LeaveFilesAsTheyWere(*setup, writers, read, progress.pages, settings, options, env);
  }
  // The guides are written beside their places, and put there with schedule.new.
  GuideFiles guides;
  // After a cancel, or when no guide was asked for, `guides` stays empty and is still handed to
  // the final save.
  if (writers.guide && !env.cancel.requested()) {
    if (settings.keepLastGood) {
      // Must come before WriteGuides, because the kept days are added to the same collector that
      // the guides are written from.
      KeepLastGoodDays(plan, read.silentUnits, settings, env, setup->config, *writers.guide);
    }
    guides = WriteGuides(*writers.guide, plan, settings, options, env);
  }
  if (Step<void> saved =
          FinalSave(*setup, writers, guides, read.losses, progress.pages, options, env);
      !saved) {
    return saved.failure();
  }
  return FinalStatus(read.losses, progress.pages, options.grabber, guides.programmes, env.console);
}

}  // namespace

int GenerateSchedule(const Settings& settings, const RunOptions& options, RunEnvironment& env) {
  const Step<int> status = RunSteps(settings, options, env);
  return status ? *status : Stopped(status.error(), env.console);
}

int ConfigureGrabber(const Settings& settings, const RunOptions& options, RunEnvironment& env) {
  Step<RunConfiguration> setup = ReadConfiguration(options, env.console, true);
  if (!setup) return Stopped(setup.error(), env.console);
  setup->ini.WriteToStreams(true);
  // The names themselves are not needed here; the call is made for the channels it enters in the
  // configuration, which is saved next.
  if (const auto names = ReadOfferedChannels(settings, env, setup->config); !names) {
    setup->ini.TellWarnings();
    return Stopped(names.error(), env.console);
  }
  std::int32_t channels = 0;
  // The save also counts the channels, and that count goes into the message below.
  if (!setup->ini.SaveChannelConfig(setup->config, &channels)) return kExitInternalError;
  env.console.Message(
      "wrote " + options.configFile + " with the " + std::to_string(channels) +
      " channels that the operator offers and you have not switched off, " +
      std::to_string(setup->config.days) +
      " days a grab.\nPut \"-\" in a channel's first column to switch it off, in its second to "
      "switch its announces off; \"days N\" in the first line sets how many days a grab takes.");
  return kExitOk;
}

int ListChannels(const Settings& settings, RunEnvironment& env) {
  // Starts empty, so the list holds only the channels that ReadOfferedChannels enters, with
  // nothing from a configuration file.
  ChannelConfig config;
  const Step<ChannelNames> names = ReadOfferedChannels(settings, env, config);
  if (!names) return Stopped(names.error(), env.console);
  Guide guide;
  for (const auto& [id, entry] : config.channels) {
    if (!ValidChannelId(id)) continue;
    const auto name = names->find(id);
    // A channel without an entry among the names is shown under its id.
    guide.channels.push_back(
        {id, XmltvChannelId(id), name != names->end() ? name->second : id, {}});
  }
  // Captures the guide and settings by reference, so it may only be called while this function
  // runs.
  const auto make = [&](const ByteSink& sink) {
    return WriteXmltv(guide, SourceOf(settings), {}, sink);
  };
  return WriteDocument(make, std::nullopt, env) ? kExitOk : kExitInternalError;
}

}  // namespace tvsched
