#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "records/day_date.h"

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

  // Which of the two moments a time that the clocks show twice (when they go back) stands for.
  enum class Pass { First, Second };

  // `minutes` after midnight of `date` plus `extraDays`, as a clock in the zone shows it. A time
  // that the clocks show twice is taken at `pass`; a time that they skip (when they go forward)
  // is read with the offset before the change, so 02:30 on a night that goes from 02:00 +0300
  // to 03:00 +0400 is 03:30 +0400.
  ZonedStart At(const DayDate& date, int extraDays, int minutes, Pass pass = Pass::First) const;

  // Whether the clocks show that time twice.
  bool Repeated(const DayDate& date, int extraDays, int minutes) const;

  const date::time_zone& zone() const { return *zone_; }

 private:
  explicit SiteZone(const date::time_zone* zone) : zone_(zone) {}
  const date::time_zone* zone_;
};

// Places the clock times of one day's listing on the zone's time line, in the order they are
// listed. A time earlier than the one before it belongs to the next day (the listing has run
// past midnight), unless both lie in the hour that the clocks show twice: then it is that
// hour's second pass, and so are the repeated times after it.
class ListingClock {
 public:
  ListingClock(const SiteZone& zone, const DayDate& date) : zone_(zone), date_(date) {}

  ZonedStart Place(int minutes);

 private:
  const SiteZone& zone_;
  DayDate date_;
  int extraDays_ = 0;
  int last_ = -1;
  bool lastRepeated_ = false;
  bool secondPass_ = false;
};

// "20100521060000 +0400": the form of XMLTV times, in the start's own offset.
std::string XmltvTime(const ZonedStart& start);

}  // namespace tvsched
