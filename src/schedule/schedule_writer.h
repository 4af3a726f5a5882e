#pragma once

#include "config/channel_config.h"
#include "records/day_date.h"
#include "records/records.h"

namespace tvsched {

// Where a run's records go, in the order of the run: per day, each channel's day from the
// operator's site, then the channel sites' days.
class ScheduleWriter {
 public:
  virtual ~ScheduleWriter() = default;
  virtual void Write(const DayDate& date, const ChannelEntry& channel, const ChannelDay& day) = 0;
  virtual void Write(const DayDate& date, const ChannelEntry& channel, const SiteDay& day) = 0;
};

}  // namespace tvsched
