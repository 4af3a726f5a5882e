#pragma once

#include <cstddef>
#include <string>

#include "config/channel_config.h"
#include "records/records.h"

namespace tvsched {

// What a day's records keep before they are written, and what they tell of the channel. Each
// keeps the records within their bounds (records.h): the first kMaxProgrammesPerDay programmes
// or items, titles cut to kMaxTitleCharacters characters and other texts to kMaxTextBytes, at the
// end of a word (of a character, in a run without blanks); `cuts`, when given, counts what was
// cut.

struct RecordCuts {
  std::size_t programmes = 0;  // programmes or items kept, when some were dropped
  std::size_t dropped = 0;     // beyond them
  std::size_t titles = 0;      // titles cut
  std::size_t texts = 0;       // descriptions and announce texts cut
};

// Drops the programmes without a time, and each one whose time is that of the programme kept
// just before it in its list (times compared as schedule.new shows them). Marks the channel
// with AnnounceLinks when a kept programme has a link.
void SettleProgrammes(DaySchedule& schedule, ChannelEntry& channel, RecordCuts* cuts = nullptr);

// Drops the announces without a brief.
void SettleAnnounces(ChannelDay& day, RecordCuts* cuts = nullptr);

// Drops the items without a time or anything to say. Marks the channel with SiteAnnounces when
// an item is left.
void SettleSiteDay(SiteDay& day, ChannelEntry& channel, RecordCuts* cuts = nullptr);

// "only the first 2000 of 300000 programmes kept, 1 title cut to 1000 characters", or empty
// when nothing was cut.
std::string CutsText(const RecordCuts& cuts);

}  // namespace tvsched
