#include "units/channel_sites.h"

#include "schedule/settle.h"
#include "sites/firstch_reader.h"
#include "sites/hallmark_reader.h"
#include "sites/spti_reader.h"
#include "sites/universal_reader.h"

namespace tvsched {

namespace {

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

std::vector<const ChannelSite*> ChannelSitesToRead(ChannelTable& channels) {
  std::vector<const ChannelSite*> sites;
  for (const ChannelSite& site : kChannelSites) {
    if (SiteReaderOn(channels.EntryFor(site.channelId))) sites.push_back(&site);
  }
  return sites;
}

SiteDay ReadChannelSiteDay(const ChannelSite& site, SiteReading& reading, const Settings& settings,
                           const DayDate& date, std::uint32_t& flags, RecordCuts& cuts) {
  SiteDay day = site.read(reading, settings.*site.address, date);
  day.channelId = site.channelId;
  ChannelEntry settled;
  SettleSiteDay(day, settled, &cuts);
  flags |= settled.flags;
  return day;
}

}  // namespace tvsched
