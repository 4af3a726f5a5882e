#include "records/day_date.h"

#include <date/tz.h>

#include <chrono>
#include <cstdio>

#include "records/site_zone.h"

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
  return (midnight + hours{12} + intoTheHour - offset).time_since_epoch().count();
}

DayDate MakeDayDate(std::int64_t baseTime, std::int32_t index, const SiteZone& zone) {
  using namespace std::chrono;
  const sys_seconds instant{seconds{baseTime + static_cast<std::int64_t>(index) * 86400}};
  const date::year_month_day ymd{
      date::floor<date::days>(instant + zone.zone().get_info(instant).offset)};
  DayDate date;
  date.day = static_cast<unsigned>(ymd.day());
  date.month = static_cast<unsigned>(ymd.month());
  date.monthName = kMonthNames[(date.month + 11) % 12];
  date.year = static_cast<std::uint32_t>(static_cast<int>(ymd.year()));
  return date;
}

std::optional<DayDate> DayDateNamed(std::string_view text) {
  const auto digits = [&](std::size_t at, std::size_t count) -> std::optional<unsigned> {
    unsigned number = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      number = number * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return number;
  };
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = digits(0, 4);
  const auto month = digits(5, 2);
  const auto day = digits(8, 2);
  if (!year || !month || !day) return std::nullopt;
  const date::year_month_day ymd{date::year(static_cast<int>(*year)), date::month(*month),
                                 date::day(*day)};
  if (!ymd.ok()) return std::nullopt;
  return DayDate{*day, *month, kMonthNames[*month - 1], *year};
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
