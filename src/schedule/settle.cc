#include "schedule/settle.h"

#include <algorithm>

#include "page/narrow_text.h"

namespace tvsched {

void SettleProgrammes(DaySchedule& schedule, ChannelEntry& channel) {
  std::vector<Programme> kept;
  std::string lastTime;
  int lastList = -1;
  for (Programme& programme : schedule.programmes) {
    if (programme.list != lastList) {
      lastList = programme.list;
      lastTime.clear();
    }
    if (programme.time.empty()) continue;
    std::string time = ToNarrow(programme.time);
    if (time == lastTime) continue;
    lastTime = std::move(time);
    if (!programme.link.empty()) channel.flags |= AnnounceLinks;
    kept.push_back(std::move(programme));
  }
  schedule.programmes = std::move(kept);
}

void SettleAnnounces(ChannelDay& day) {
  std::erase_if(day.announces, [](const ProgrammeAnnounce& a) { return a.announce.brief.empty(); });
}

void SettleSiteDay(SiteDay& day, ChannelEntry& channel) {
  std::erase_if(day.items, [](const SiteItem& item) {
    return item.time.empty() || (item.title.empty() && item.notes.empty());
  });
  if (!day.items.empty()) channel.flags |= SiteAnnounces;
}

}  // namespace tvsched
