#pragma once

#include <string_view>

#include "schedule/schedule_file.h"
#include "schedule/schedule_writer.h"

namespace tvsched {

// ". (Анонс gmt+3) " in CP1251: the mark of every announce block heading.
inline constexpr std::string_view kAnnounceMarker = ". (\xC0\xED\xEE\xED\xF1 gmt+3) ";

// The rights notice that opens schedule.new, in CP1251.
inline constexpr std::string_view kCreditLine =
    "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0 \xEF\xE5\xF0\xE5\xE4\xE0\xF7 (c) "
    "\xCD\xD2\xC2-\xCF\xCB\xDE\xD1";

// Writes schedule.new: the credit line first; then, for each channel-day, the programme block
// ("DAY. PAGE TITLE", then "TIME TITLE" lines, each with its description on the next line when
// it has one) and the operator's announce block; for each channel site day its announce block.
// A block without lines is left out. Texts are written in CP1251.
class TextWriter final : public ScheduleWriter {
 public:
  explicit TextWriter(ScheduleFile& out);

  void Write(const DayDate& date, const ChannelEntry& channel, const ChannelDay& day) override;
  void Write(const DayDate& date, const ChannelEntry& channel, const SiteDay& day) override;

 private:
  ScheduleFile& out_;
};

}  // namespace tvsched
