#include "app/generate_schedule.h"

#include <climits>
#include <cstdio>
#include <ctime>

#include "app/cancel.h"
#include "app/channel_sites.h"
#include "app/console.h"
#include "app/day_date.h"
#include "app/exit_status.h"
#include "app/run_context.h"
#include "app/schedule_file.h"
#include "app/schedule_writer.h"
#include "config/channels_ini.h"
#include "operator/announce_reader.h"
#include "operator/channel_list_reader.h"
#include "operator/day_schedule_reader.h"
#include "page/curl_http_client.h"
#include "page/site_address.h"

namespace tvsched {

namespace {

constexpr const char* kSchedulePath = "/tv/lite.xl";
constexpr const char* kScheduleFile = "schedule.new";

bool Cancelled() { return ProcessCancel().requested(); }

// The operator announces of one channel-day, for the programmes still in the lists.
void ReadOperatorAnnounces(RunContext& context, const std::string& baseUrl,
                           const ProgramLists& lists, const std::string& pageTitle) {
  bool headingWritten = false;
  for (const ProgramList& list : lists) {
    for (const ProgramEntry& program : list) {
      if (Cancelled()) break;
      if (program.time.empty() || program.link.empty()) continue;
      const auto address = SiteAddress(baseUrl, program.link);
      if (!address) continue;
      std::string briefText, listText;
      ReadAnnounce(context.loader, *address, briefText, listText);
      ++*context.pages;
      ShowProgress(context);
      if (briefText.empty()) continue;
      if (!headingWritten) {
        WriteAnnounceHeading(context.out, *context.heading, pageTitle);
        headingWritten = true;
      }
      WriteOperatorAnnounce(context.out, program.time, briefText, listText);
    }
  }
}

void ReadChannelDay(RunContext& context, const Settings& settings, const std::string& id,
                    ChannelEntry& entry, const std::string& dateText, bool announcesOff,
                    std::int32_t& done) {
  const std::string url =
      settings.operatorUrl + kSchedulePath + "?channel=" + id + "&day=" + dateText;
  ProgramLists lists;
  std::string pageTitle;
  ReadDaySchedule(context.loader, url, lists, pageTitle);
  ++*context.pages;
  ShowProgress(context);
  WriteProgrammeBlock(context.out, lists, pageTitle, *context.heading, entry);
  if (!announcesOff && !entry.Has(NoAnnounces)) {
    ReadOperatorAnnounces(context, settings.operatorUrl, lists, pageTitle);
  }
  if (!Cancelled()) {
    ++done;
    ShowProgress(context);
  }
}

std::int32_t ChannelDays(std::int32_t days, std::int32_t channels) {
  const long long total = static_cast<long long>(days) * channels;
  return total > INT_MAX ? INT_MAX : total < INT_MIN ? INT_MIN : static_cast<std::int32_t>(total);
}

}  // namespace

int GenerateSchedule(const Settings& settings, PageLoader& loader) {
  Console console;
  std::string error;
  if (!ScheduleFile::CanReplace(kScheduleFile, error)) {
    console.Message(std::string("cannot write ") + kScheduleFile + ": " + error);
    return kExitBadSetup;
  }
  ChannelsIni ini;
  ChannelConfig config;
  ini.LoadChannelConfig(config);

  // Until the channel list has come, nothing is touched: a run that cannot reach the operator
  // must not empty the user's files.
  std::int32_t pages = 0;
  const std::string listUrl = settings.operatorUrl + kSchedulePath;
  const ChannelListRead list = ReadChannelList(loader, listUrl, config.channels);
  if (list.outcome == LoadOutcome::Cancelled) return kExitOk;
  if (list.outcome != LoadOutcome::Loaded || list.channels == 0) {
    console.Message("cannot read the channel list at " + EncodeUrl(listUrl) + ": " +
                    (list.outcome != LoadOutcome::Loaded ? list.reason
                                                         : "the page lists no channel"));
    return kExitPagesLost;
  }
  std::int32_t lost = 0;
  loader.SetLossReport([&](const std::string& url, const std::string& reason) {
    ++lost;
    console.Message("cannot load " + EncodeUrl(url) + ": " + reason);
  });
  ++pages;

  std::int32_t channelsToRead = 0;
  ini.SaveChannelConfig(config, &channelsToRead);

  const auto out = ScheduleFile::Create(kScheduleFile, error);
  if (!out) {
    console.Message(std::string("cannot write ") + kScheduleFile + ": " + error);
    return kExitBadSetup;
  }
  WriteCredit(*out);

  const std::int64_t baseTime = BaseTime(std::time(nullptr));
  std::int32_t done = 0;
  const std::int32_t total = ChannelDays(config.days, channelsToRead);

  for (std::int32_t day = 0; day < config.days; ++day) {
    if (Cancelled()) break;
    const DayDate date = MakeDayDate(baseTime, day);
    const std::string dateText = OperatorDateText(date);
    const std::string heading = DayHeading(date);
    RunContext context{*out, &date, &heading, "NTV+", &done, &total, &pages, loader, console,
                       ProcessCancel()};
    for (auto& [id, entry] : config.channels) {
      if (!entry.Has(OnSite) || entry.Has(Disabled)) continue;
      ReadChannelDay(context, settings, id, entry, dateText, config.announcesOff, done);
    }
    if (!config.announcesOff) ReadChannelSites(context, config.channels, settings);
  }

  console.EndLine();
  if (!Cancelled()) ini.SaveChannelConfig(config, nullptr);
  out->Close();
  if (lost == 0) return kExitOk;
  console.Message(std::to_string(lost) + " of " + std::to_string(pages) +
                  " pages could not be loaded");
  return Cancelled() ? kExitOk : kExitPagesLost;
}

}  // namespace tvsched
