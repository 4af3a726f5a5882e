/*
 * Turns the clock times of a schedule day into instants with their UTC offsets, and writes those
 * as XMLTV times. ListingClock settles which day and which pass of a repeated hour a time belongs
 * to, then leaves the conversion to SiteZone::At. Its Place must be called once for each time in
 * listed order, since each answer depends on the times before it.
 */
#include "records/site_zone.h"

#include <date/tz.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace tvsched {

std::optional<SiteZone> SiteZone::Named(const std::string& name, std::string& error) {
  try {
    // locate_zone throws on an unknown name, and the zone it returns belongs to the library's
    // database, so the class keeps a plain pointer and never frees it.
    return SiteZone(date::locate_zone(name));
  } catch (const std::runtime_error&) {
    error = "the system's zone database has no zone \"" + name + "\"";
    return std::nullopt;
  }
}

namespace {

// Minutes past 1439 carry over into the next day: 1500 with no extra days is 01:00 of the day
// after.
date::local_seconds ClockTime(const DayDate& day, int extraDays, int minutes) {
  const date::local_days local{date::days{DayNumber(day)}};
  return local + date::days(extraDays) + std::chrono::minutes(minutes);
}

}  // namespace

ZonedStart SiteZone::At(const DayDate& day, int extraDays, int minutes, Pass pass) const {
  using namespace std::chrono;
  const date::local_seconds clock = ClockTime(day, extraDays, minutes);
  const date::local_info info = zone_->get_info(clock);
  // Unique and skipped times take the offset before any change; a repeated time the pass's.
  const seconds offset = info.result == date::local_info::ambiguous && pass == Pass::Second
                             ? info.second.offset
                             : info.first.offset;
  const sys_seconds instant{clock.time_since_epoch() - offset};
  // The offset is looked up again at the instant, because a skipped time was converted with the
  // old one: 02:30 at +0300 is 23:30 UTC, when the zone already stands at +0400.
  return {instant, duration_cast<std::chrono::minutes>(zone_->get_info(instant).offset)};
}

bool SiteZone::Repeated(const DayDate& day, int extraDays, int minutes) const {
  return zone_->get_info(ClockTime(day, extraDays, minutes)).result == date::local_info::ambiguous;
}

ZonedStart ListingClock::Place(int minutes) {
  const bool repeated = zone_.Repeated(date_, extraDays_, minutes);
  // From the start value of -1 the first time never counts as earlier. After 23:30 (1410), 00:15
  // (15) moves to the next day; 02:10 after 02:30 stays on the day if both are repeated, and a
  // further step back then starts a new day.
  if (minutes < last_) {
    if (lastRepeated_ && repeated && !secondPass_) {
      secondPass_ = true;
    } else {
      ++extraDays_;
      secondPass_ = false;
    }
  }
  last_ = minutes;
  // Asked again because the day may have moved on since `repeated` was computed.
  lastRepeated_ = zone_.Repeated(date_, extraDays_, minutes);
  return zone_.At(date_, extraDays_, minutes,
                  secondPass_ ? SiteZone::Pass::Second : SiteZone::Pass::First);
}

std::string XmltvTime(const ZonedStart& start) {
  using namespace std::chrono;
  const auto local = start.clock();
  const auto dayPoint = floor<date::days>(local);
  const date::year_month_day ymd{dayPoint};
  const date::hh_mm_ss<seconds> time{local - dayPoint};
  // The sign is printed apart from the digits, so the parts are taken from absolute values: -210
  // minutes becomes "-0330".
  const int offset = static_cast<int>(start.offset.count()) % (24 * 60);
  const int offsetHours = std::abs(offset) / 60;
  const int offsetMinutes = std::abs(offset) % 60;
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02u%02u%02d%02d%02d %c%02d%02d",
                static_cast<int>(ymd.year()) % 10000, static_cast<unsigned>(ymd.month()) % 13,
                static_cast<unsigned>(ymd.day()) % 32, static_cast<int>(time.hours().count()) % 24,
                static_cast<int>(time.minutes().count()) % 60,
                static_cast<int>(time.seconds().count()) % 60, offset < 0 ? '-' : '+', offsetHours,
                offsetMinutes);
  return text;
}

}  // namespace tvsched
