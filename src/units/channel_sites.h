#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/channel_config.h"
#include "records/records.h"
#include "schedule/settle.h"
#include "settings/settings.h"
#include "sites/site_catalog.h"
#include "sites/site_day.h"
#include "util/result.h"

namespace tvsched {

// One channel site in use: a channel of a site definition, the first word of the progress line
// while it is read, the site's base address and the setting that may give it (empty: none).
struct ChannelSite {
  std::shared_ptr<const SiteDefinition> definition;
  std::string channelId;
  std::string label;
  std::string base;
  std::string addressSetting;
};
using ChannelSites = std::vector<ChannelSite>;

// The channels of the definitions, in their order, each on the base address that its address
// setting gives, else on the definition's own. A setting whose value is no base address is the
// error.
Result<ChannelSites> ChannelSitesOf(const SiteDefinitions& definitions);

// The definitions in use (see SitesInUse) for the settings' folder, and their channel sites.
struct ChannelSitesInUse {
  SiteDefinitions definitions;
  ChannelSites sites;
};

// Reads the definitions in use and their channel sites (see ChannelSitesOf); the error is the
// first that either gave.
Result<ChannelSitesInUse> ReadChannelSitesInUse(const Settings& settings);

// The channel sites to read on a day, in the order their blocks appear in schedule.new. A site
// is read for its channel only when the operator offers the channel and the user has switched
// neither the channel nor its announces off. A channel missing from the table is added to it,
// empty, and not read.
std::vector<const ChannelSite*> ChannelSitesToRead(const ChannelSites& sites,
                                                   ChannelTable& channels);

// Reads one channel site's day and settles it; `flags` gets SiteAnnounces when it gave items,
// `cuts` what settling cut.
SiteDay ReadChannelSiteDay(const ChannelSite& site, SiteReading& reading, const DayDate& date,
                           std::uint32_t& flags, RecordCuts& cuts);

}  // namespace tvsched
