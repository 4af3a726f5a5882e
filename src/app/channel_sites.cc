#include "app/channel_sites.h"

namespace tvsched {

void ReadChannelSites(RunContext& context, ChannelTable& channels, const Settings& settings) {
  (void)context;
  (void)channels;
  (void)settings;
}

}  // namespace tvsched
