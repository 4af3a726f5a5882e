#include "app/generate_schedule.h"

#include <climits>
#include <cstdio>
#include <ctime>

#include "app/cancel.h"
#include "app/channel_sites.h"
#include "app/console.h"
#include "app/exit_status.h"
#include "app/run_progress.h"
#include "config/channels_ini.h"
#include "operator/announce_reader.h"
#include "operator/channel_list_reader.h"
#include "operator/day_schedule_reader.h"
#include "page/curl_http_client.h"
#include "page/narrow_text.h"
#include "page/site_address.h"
#include "schedule/day_date.h"
#include "schedule/schedule_file.h"
#include "schedule/settle.h"
#include "schedule/text_writer.h"

namespace tvsched {

namespace {

constexpr const char* kSchedulePath = "/tv/lite.xl";
constexpr const char* kScheduleFile = "schedule.new";

bool Cancelled() { return ProcessCancel().requested(); }

// The operator announces of one channel-day's programmes, until a cancel.
void ReadOperatorAnnounces(PageLoader& loader, RunProgress& progress, const std::string& baseUrl,
                           ChannelDay& day) {
  const std::vector<Programme>& programmes = day.schedule.programmes;
  for (std::size_t i = 0; i < programmes.size(); ++i) {
    if (Cancelled()) break;
    if (programmes[i].link.empty()) continue;
    const auto address = SiteAddress(baseUrl, ToNarrow(programmes[i].link));
    if (!address) continue;
    day.announces.push_back({i, ReadAnnounce(loader, *address)});
    progress.PageRead();
  }
  SettleAnnounces(day);
}

ChannelDay ReadChannelDay(PageLoader& loader, RunProgress& progress, const Settings& settings,
                          const std::string& id, ChannelEntry& entry, const std::string& dateText,
                          bool announcesOff) {
  const std::string url =
      settings.operatorUrl + kSchedulePath + "?channel=" + id + "&day=" + dateText;
  ChannelDay day{id, ReadDaySchedule(loader, url), {}};
  progress.PageRead();
  SettleProgrammes(day.schedule, entry);
  if (!announcesOff && !entry.Has(NoAnnounces)) {
    ReadOperatorAnnounces(loader, progress, settings.operatorUrl, day);
  }
  return day;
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
  const std::string listUrl = settings.operatorUrl + kSchedulePath;
  const ChannelListRead list = ReadChannelList(loader, listUrl);
  if (list.outcome == LoadOutcome::Cancelled) return kExitOk;
  if (list.outcome != LoadOutcome::Loaded || list.channels.empty()) {
    console.Message("cannot read the channel list at " + EncodeUrl(listUrl) + ": " +
                    (list.outcome != LoadOutcome::Loaded ? list.reason
                                                         : "the page lists no channel"));
    return kExitPagesLost;
  }
  MarkOfferedChannels(list.channels, config.channels);
  std::int32_t lost = 0;
  loader.SetLossReport([&](const std::string& url, const std::string& reason) {
    ++lost;
    console.Message("cannot load " + EncodeUrl(url) + ": " + reason);
  });

  std::int32_t channelsToRead = 0;
  ini.SaveChannelConfig(config, &channelsToRead);

  const auto out = ScheduleFile::Create(kScheduleFile, error);
  if (!out) {
    console.Message(std::string("cannot write ") + kScheduleFile + ": " + error);
    return kExitBadSetup;
  }
  TextWriter writer(*out);

  const std::int64_t baseTime = BaseTime(std::time(nullptr));
  RunProgress progress{console, "NTV+", "", 0, 0, 0};
  progress.pages = 1;  // the channel list
  progress.total = ChannelDays(config.days, channelsToRead);
  SiteReading reading{loader, ProcessCancel(), [&] { progress.PageRead(); }};

  for (std::int32_t index = 0; index < config.days; ++index) {
    if (Cancelled()) break;
    const DayDate date = MakeDayDate(baseTime, index);
    const std::string dateText = OperatorDateText(date);
    progress.label = "NTV+";
    progress.heading = DayHeading(date);
    for (auto& [id, entry] : config.channels) {
      if (!entry.Has(OnSite) || entry.Has(Disabled)) continue;
      const ChannelDay day =
          ReadChannelDay(loader, progress, settings, id, entry, dateText, config.announcesOff);
      writer.Write(date, entry, day);
      if (!Cancelled()) {
        ++progress.done;
        progress.Show();
      }
    }
    if (!config.announcesOff) {
      ReadChannelSites(reading, progress, config.channels, settings, date, writer);
    }
  }

  console.EndLine();
  if (!Cancelled()) ini.SaveChannelConfig(config, nullptr);
  out->Close();
  if (lost == 0) return kExitOk;
  console.Message(std::to_string(lost) + " of " + std::to_string(progress.pages) +
                  " pages could not be loaded");
  return Cancelled() ? kExitOk : kExitPagesLost;
}

}  // namespace tvsched
