/*
 * Turns a moment into calendar days in the process's local time zone and writes them as text.
 * BaseTime moves the moment to midday, MakeDayDate counts whole days from there, and the two text
 * functions format the result.
 */
#include "schedule/day_date.h"

#include <cstdio>

namespace tvsched {

namespace {
constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};
}  // namespace

std::int64_t BaseTime(std::int64_t now) {
  // localtime_r is not required to read the TZ setting itself.
  tzset();
  const std::time_t t = static_cast<std::time_t>(now);
  std::tm local{};
  localtime_r(&t, &local);
  local.tm_hour = 12;  // minutes, seconds, date and the daylight-saving flag stay as they are
  return static_cast<std::int64_t>(std::mktime(&local));
}

// Steps are 86400 seconds, so the base should be near noon: a one-hour clock change then moves the
// result to 11:00 or 13:00, still on the intended day.
DayDate MakeDayDate(std::int64_t baseTime, std::int32_t index) {
  const std::time_t t =
      static_cast<std::time_t>(baseTime + static_cast<std::int64_t>(index) * 86400);
  std::tm local{};
  localtime_r(&t, &local);
  DayDate date;
  date.day = static_cast<std::uint32_t>(local.tm_mday);
  date.month = static_cast<std::uint32_t>(local.tm_mon + 1);
  date.monthName = kMonthNames[local.tm_mon];
  date.year = static_cast<std::uint32_t>(local.tm_year + 1900);
  return date;
}

std::string DayHeading(const DayDate& date) {
  char text[64];
  std::snprintf(text, sizeof text, "%u %s %u", date.day, date.monthName, date.year);
  return text;
}

std::string OperatorDateText(const DayDate& date) {
  char text[64];
  // The month is padded with a blank, not a zero: 5 March 2010 gives "05. 3.2010".
  std::snprintf(text, sizeof text, "%02u.%2u.%u", date.day, date.month, date.year);
  return text;
}

}  // namespace tvsched
