/*
 * Turns site definitions into a flat list of channel sites, picks the ones a run reads and reads
 * one site's day. The pointers that ChannelSitesToRead returns lead into the list it was given, so
 * that list must outlive them and not grow meanwhile.
 */
#include "units/channel_sites.h"

#include "schedule/settle.h"

namespace tvsched {

namespace {

bool SiteReaderOn(const ChannelEntry& entry) {
  return entry.Has(OnSite) && !entry.Has(Disabled) && !entry.Has(NoAnnounces);
}

}  // namespace

Result<ChannelSites> ChannelSitesOf(const SiteDefinitions& definitions) {
  ChannelSites sites;
  for (const std::shared_ptr<const SiteDefinition>& definition : definitions) {
    for (const SiteChannel& channel : definition->channels) {
      std::string base = channel.address;
      if (!channel.addressSetting.empty()) {
        // A value that is set replaces the definition's address and an unset one leaves it; a
        // failure here ends the whole list, not this channel alone.
        Result<std::optional<std::string>> set = SiteAddressSetting(channel.addressSetting);
        if (!set) return set.failure();
        if (*set) base = **set;
      }
      // The shared pointer keeps the definition alive for as long as the site is held.
      sites.push_back(
          {definition, channel.id, channel.label, std::move(base), channel.addressSetting});
    }
  }
  return sites;
}

Result<ChannelSitesInUse> ReadChannelSitesInUse(const Settings& settings) {
  Result<SiteDefinitions> definitions =
      SitesInUse({settings.sitesFolder, settings.sitesFolderNamed});
  if (!definitions) return definitions.failure();
  Result<ChannelSites> sites = ChannelSitesOf(*definitions);
  if (!sites) return sites.failure();
  return ChannelSitesInUse{std::move(*definitions), std::move(*sites)};
}

std::vector<const ChannelSite*> ChannelSitesToRead(const ChannelSites& sites,
                                                   ChannelTable& channels) {
  std::vector<const ChannelSite*> read;
  for (const ChannelSite& site : sites) {
    if (SiteReaderOn(channels.EntryFor(site.channelId))) read.push_back(&site);
  }
  return read;
}

SiteDay ReadChannelSiteDay(const ChannelSite& site, SiteReading& reading, const DayDate& date,
                           std::uint32_t& flags, RecordCuts& cuts) {
  SiteDay day = ReadSiteDay(*site.definition, reading, site.base, date);
  day.channelId = site.channelId;
  // Settling writes its flags into a blank entry, and they are then OR-ed in, so bits already set
  // in `flags` stay.
  ChannelEntry settled;
  SettleSiteDay(day, settled, &cuts);
  flags |= settled.flags;
  return day;
}

}  // namespace tvsched
