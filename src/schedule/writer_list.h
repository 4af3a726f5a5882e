#pragma once

#include <vector>

#include "schedule/schedule_writer.h"

namespace tvsched {

// Hands every record to each of several writers, in the order they were added.
class WriterList final : public ScheduleWriter {
 public:
  void Add(ScheduleWriter& writer) { writers_.push_back(&writer); }

  void Write(const DayDate& date, const ChannelEntry& channel, const ChannelDay& day) override {
    for (ScheduleWriter* writer : writers_) writer->Write(date, channel, day);
  }
  void Write(const DayDate& date, const ChannelEntry& channel, const SiteDay& day) override {
    for (ScheduleWriter* writer : writers_) writer->Write(date, channel, day);
  }

 private:
  std::vector<ScheduleWriter*> writers_;
};

}  // namespace tvsched
