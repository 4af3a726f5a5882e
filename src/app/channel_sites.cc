#include "app/channel_sites.h"

#include "sites/firstch_reader.h"
#include "sites/hallmark_reader.h"
#include "sites/spti_reader.h"
#include "sites/universal_reader.h"

namespace tvsched {

void ReadChannelSites(RunContext& context, ChannelTable& channels, const Settings& settings) {
  ReadSptiDay(settings.axnSciFiUrl, context, channels.EntryFor("3460"), "AXN SciFi");
  ReadSptiDay(settings.setUrl, context, channels.EntryFor("33999"), "SET");
  ReadUniversalDay(settings.syfyUrl, context, channels.EntryFor("3452"), "SyFy Universal");
  ReadUniversalDay(settings.universalUrl, context, channels.EntryFor("3451"), "Universal");
  ReadHallmarkDay(settings.hallmarkUrl, context, channels.EntryFor("3375"));
  ReadFirstChDay(settings.firstChUrl, context, channels.EntryFor("3385"));
}

}  // namespace tvsched
