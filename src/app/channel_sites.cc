/*
 * Walks a fixed table of channel sites for one day and sends what each gives to the schedule
 * writer. A row ties a channel id to its label, its address setting and a reader, so its place in
 * the table is its place in the output. Each row goes through the same steps: look up the entry,
 * skip it if off, read, settle, write.
 */
#include "app/channel_sites.h"

#include "schedule/settle.h"
#include "sites/firstch_reader.h"
#include "sites/hallmark_reader.h"
#include "sites/spti_reader.h"
#include "sites/universal_reader.h"

namespace tvsched {

namespace {

struct ChannelSite {
  const char* channelId;
  const char* label;  // the first word of the progress line
  // A member pointer lets the constant table name the setting; the address itself comes from the
  // Settings of the call.
  std::string Settings::*address;
  SiteDay (*read)(SiteReading&, const std::string& base, const DayDate& date);
};

constexpr ChannelSite kChannelSites[] = {
    {"3460", "AXN SciFi", &Settings::axnSciFiUrl, ReadSiteDay<SptiFamily>},
    {"33999", "SET", &Settings::setUrl, ReadSiteDay<SptiFamily>},
    {"3452", "SyFy Universal", &Settings::syfyUrl, ReadSiteDay<UniversalFamily>},
    {"3451", "Universal", &Settings::universalUrl, ReadSiteDay<UniversalFamily>},
    {"3375", "Hallmark", &Settings::hallmarkUrl, ReadSiteDay<HallmarkFamily>},
    {"3385", "First Channel", &Settings::firstChUrl, ReadSiteDay<FirstChFamily>},
};

bool SiteReaderOn(const ChannelEntry& entry) {
  return entry.Has(OnSite) && !entry.Has(Disabled) && !entry.Has(NoAnnounces);
}

}  // namespace

void ReadChannelSites(SiteReading& reading, RunProgress& progress, ChannelTable& channels,
                      const Settings& settings, const DayDate& date, ScheduleWriter& writer) {
  for (const ChannelSite& site : kChannelSites) {
    ChannelEntry& entry = channels.EntryFor(site.channelId);
    if (!SiteReaderOn(entry)) continue;
    progress.label = site.label;
    SiteDay day = site.read(reading, settings.*site.address, date);
    day.channelId = site.channelId;
    SettleSiteDay(day, entry);
    writer.Write(date, entry, day);
  }
}

}  // namespace tvsched
