#pragma once

#include <date/date.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace tvsched {

// The calendar date of one generated day.
struct DayDate {
  std::uint32_t day = 0;    // 1 to 31
  std::uint32_t month = 0;  // 1 (January) to 12
  const char* monthName = "";
  std::uint32_t year = 0;
};

class SiteZone;

// Today at midday by the clocks of the sites' zone, with the minutes and seconds of `now`: the
// sites' today, wherever the machine is. Days are counted from it in whole multiples of 86400
// seconds, so that a daylight-saving change between today and a later day moves the sum an hour
// off midday but never into a neighbouring day.
std::int64_t BaseTime(std::int64_t now, const SiteZone& zone);

// Day `index` after the base time's day (0 is today), by the clocks of the zone.
DayDate MakeDayDate(std::int64_t baseTime, std::int32_t index, const SiteZone& zone);

// The DayDate of a calendar date.
DayDate DayDateOf(const date::year_month_day& ymd);

// The days from 1970-01-01 to the date (negative before it), and the date that many days after
// 1970-01-01.
std::int32_t DayNumber(const DayDate& day);
DayDate DayDateOfNumber(std::int32_t days);

// The date that "2010-05-21" names (four digits of the year, two of the month and of the day),
// or none.
std::optional<DayDate> DayDateNamed(std::string_view text);

// "21 May 2010": the heading of the day's blocks in schedule.new.
std::string DayHeading(const DayDate& date);

// "21. 5.2010", "03.12.2010": the day parameter of the operator's schedule page.
std::string OperatorDateText(const DayDate& date);

}  // namespace tvsched
