#pragma once

#include <string>
#include <string_view>

#include "app/schedule_file.h"
#include "config/channel_config.h"
#include "operator/day_schedule_reader.h"

namespace tvsched {

// ". (Анонс gmt+3) " in CP1251: the mark of every announce block heading.
inline constexpr std::string_view kAnnounceMarker = ". (\xC0\xED\xEE\xED\xF1 gmt+3) ";

// The rights notice that opens schedule.new, in CP1251.
inline constexpr std::string_view kCreditLine =
    "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0 \xEF\xE5\xF0\xE5\xE4\xE0\xF7 (c) "
    "\xCD\xD2\xC2-\xCF\xCB\xDE\xD1";

void WriteCredit(ScheduleFile& out);

// Writes one channel-day's programmes under "HEADING. PAGE TITLE". A programme without a time is
// passed over; one with the same time as the programme written just before it is removed from
// its list. Sets AnnounceLinks when a written programme has a link. No programme, no block.
void WriteProgrammeBlock(ScheduleFile& out, ProgramLists& lists, const std::string& pageTitle,
                         const std::string& heading, ChannelEntry& entry);

// "\nHEADING. (Анонс gmt+3) TITLE\n"
void WriteAnnounceHeading(ScheduleFile& out, const std::string& heading, std::string_view title);

// "TIME BRIEF\n*** LIST\n"
void WriteOperatorAnnounce(ScheduleFile& out, const std::string& time, const std::string& brief,
                           const std::string& list);

}  // namespace tvsched
