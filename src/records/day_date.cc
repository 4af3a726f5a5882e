/*
 * Turns a moment into a calendar day by the zone's clocks, and converts such days to and from day
 * numbers and text. BaseTime gives the anchor from which MakeDayDate steps in days of 86400
 * seconds. The ways of making a DayDate meet in DayDateOf, which fills in the month name, so
 * DayHeading can print the fields as they stand. Nothing is kept between calls.
 */
#include "records/day_date.h"

#include <date/tz.h>

#include <chrono>
#include <cstdio>

#include "records/site_zone.h"
#include "util/whole_number.h"

namespace tvsched {

namespace {
constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};
}  // namespace

std::int64_t BaseTime(std::int64_t now, const SiteZone& zone) {
  using namespace std::chrono;
  const sys_seconds instant{seconds{now}};
  // The offset of the moment stays, as the daylight-saving flag of a broken-down time would.
  const seconds offset = zone.zone().get_info(instant).offset;
  const sys_seconds clock = instant + offset;
  const sys_seconds midnight = date::floor<date::days>(clock);
  const seconds intoTheHour = (clock - midnight) % hours{1};
  // Subtracting the offset turns local midday back into UTC. With an offset of two hours, 22:30:15
  // UTC is 00:30:15 on the next local day, and the result is 10:30:15 UTC of that day.
  return (midnight + hours{12} + intoTheHour - offset).time_since_epoch().count();
}

DayDate MakeDayDate(std::int64_t baseTime, std::int32_t index, const SiteZone& zone) {
  using namespace std::chrono;
  const sys_seconds instant{seconds{baseTime + static_cast<std::int64_t>(index) * 86400}};
  // The offset is looked up for the target instant, not reused from the base time, so a day beyond
  // a clock change gets its own.
  return DayDateOf(date::year_month_day{
      date::floor<date::days>(instant + zone.zone().get_info(instant).offset)});
}

DayDate DayDateOf(const date::year_month_day& ymd) {
  DayDate day;
  day.day = static_cast<unsigned>(ymd.day());
  day.month = static_cast<unsigned>(ymd.month());
  // Maps 1 to 0 and 12 to 11; the remainder keeps the index inside the table even for month 0.
  day.monthName = kMonthNames[(day.month + 11) % 12];
  day.year = static_cast<std::uint32_t>(static_cast<int>(ymd.year()));
  return day;
}

std::int32_t DayNumber(const DayDate& day) {
  const date::sys_days days{date::year(static_cast<int>(day.year)) / date::month(day.month) /
                            date::day(day.day)};
  return days.time_since_epoch().count();
}

DayDate DayDateOfNumber(std::int32_t days) {
  return DayDateOf(date::year_month_day{date::sys_days{date::days{days}}});
}

std::optional<DayDate> DayDateNamed(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const std::optional<std::int64_t> year = WholeNumber(text.substr(0, 4), 0, 9999);
  const std::optional<std::int64_t> month = WholeNumber(text.substr(5, 2), 1, 12);
  const std::optional<std::int64_t> day = WholeNumber(text.substr(8, 2), 1, 31);
  if (!year || !month || !day) return std::nullopt;
  const date::year_month_day ymd{date::year(static_cast<int>(*year)),
                                 date::month(static_cast<unsigned>(*month)),
                                 date::day(static_cast<unsigned>(*day))};
  // The ranges above still admit 2010-02-30, which this calendar check turns away.
  if (!ymd.ok()) return std::nullopt;
  return DayDateOf(ymd);
}

std::string DayHeading(const DayDate& date) {
  char text[64];
  std::snprintf(text, sizeof text, "%u %s %u", date.day, date.monthName, date.year);
  return text;
}

std::string OperatorDateText(const DayDate& date) {
  char text[64];
  std::snprintf(text, sizeof text, "%02u.%2u.%u", date.day, date.month, date.year);
  return text;
}

}  // namespace tvsched
