#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "schedule/day_date.h"

namespace date {
class time_zone;
}

namespace tvsched {

// A moment of the sites' schedules: the instant, and the UTC offset of the sites' zone then.
struct ZonedStart {
  std::chrono::sys_seconds instant;
  std::chrono::minutes offset;

  // What the zone's clocks showed then, written as a UTC time.
  std::chrono::sys_seconds clock() const { return instant + offset; }
};

// The zone the sites' times are in, from the system's zone database.
class SiteZone {
 public:
  // None, with `error` set, when the system knows no zone of that name.
  static std::optional<SiteZone> Named(const std::string& name, std::string& error);

  // `minutes` after midnight of `date` plus `extraDays`, as a clock in the zone shows it. A time
  // that the clocks skipped or showed twice is taken as its earliest instant.
  ZonedStart At(const DayDate& date, int extraDays, int minutes) const;

 private:
  explicit SiteZone(const date::time_zone* zone) : zone_(zone) {}
  const date::time_zone* zone_;
};

// "20100521060000 +0400": the form of XMLTV times, in the start's own offset.
std::string XmltvTime(const ZonedStart& start);

}  // namespace tvsched
