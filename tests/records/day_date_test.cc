/*
 * Checks how the start of a run becomes calendar days: a start time gives a base around midday in
 * the sites' zone, base and index give a date, and the date gives a heading or the operator's
 * text. The start times are local to the machine, so a guard sets TZ for the process before they
 * are computed and puts it back when its scope ends. The sites' zone is passed as a value of its
 * own.
 */
#include "records/day_date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "records/site_zone.h"

namespace tvsched {
namespace {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // The old value is copied before setenv, which may change or free the text that getenv points
    // to.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    // localtime_r need not look at TZ by itself, so the C library is told of the change here.
    tzset();
  }
  ~ScopedTimeZone() {
    if (saved_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", saved_.c_str(), 1);
    tzset();
  }

 private:
  std::string saved_;
};

std::int64_t LocalTime(int year, int month, int day, int hour, int minute) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  // A negative value leaves it to mktime to find out whether daylight saving holds: 00:30 on 21
  // May 2010 in Moscow, then four hours ahead of UTC, is 20:30 UTC on the 20th.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

SiteZone Zone(const char* name) {
  std::string error;
  // The result is dereferenced unchecked, so the name has to be one that Named knows.
  return *SiteZone::Named(name, error);
}

TEST(DayDateTest, DaysFromTheStartOfARun) {
  const struct {
    const char* machine;  // the machine's zone, in which the run starts at the time below
    const char* sites;    // the sites' zone
    int year, month, day, hour, minute;
    int index;
    const char* heading;
  } kCases[] = {
      // The machine in the sites' zone: today is the machine's.
      {"Europe/Moscow", "Europe/Moscow", 2010, 5, 21, 0, 30, 0, "21 May 2010"},
      {"Europe/Moscow", "Europe/Moscow", 2010, 5, 21, 23, 59, 1, "22 May 2010"},
      {"Europe/Moscow", "Europe/Moscow", 2010, 12, 31, 10, 0, 1, "1 January 2011"},
      {"Europe/Moscow", "Europe/Moscow", 2010, 12, 31, 10, 0, 0, "31 December 2010"},
      // Both daylight-saving changes inside the generated days, started early and late.
      {"Europe/Berlin", "Europe/Berlin", 2010, 3, 27, 0, 30, 1, "28 March 2010"},
      {"Europe/Berlin", "Europe/Berlin", 2010, 3, 27, 23, 50, 2, "29 March 2010"},
      {"Europe/Berlin", "Europe/Berlin", 2010, 10, 30, 0, 10, 1, "31 October 2010"},
      {"Europe/Berlin", "Europe/Berlin", 2010, 10, 30, 23, 59, 2, "1 November 2010"},
      {"Europe/Berlin", "Europe/Berlin", 2010, 3, 28, 1, 30, 0, "28 March 2010"},
      {"Europe/Berlin", "Europe/Berlin", 2010, 10, 31, 2, 30, 6, "6 November 2010"},
      {"America/New_York", "America/New_York", 2010, 3, 13, 0, 5, 7, "20 March 2010"},
      // Elsewhere: today is the sites'. 02:00 in Vladivostok is 19:00 of the day before in
      // Moscow; 22:30 UTC is 02:30 of the next day there (in summer) or 01:30 (in winter).
      {"Asia/Vladivostok", "Europe/Moscow", 2010, 5, 22, 2, 0, 0, "21 May 2010"},
      {"UTC", "Europe/Moscow", 2010, 5, 21, 22, 30, 0, "22 May 2010"},
      {"UTC", "Europe/Moscow", 2010, 12, 31, 22, 30, 0, "1 January 2011"},
      {"UTC", "Europe/Moscow", 2010, 5, 21, 19, 59, 0, "21 May 2010"},
      {"Europe/Moscow", "America/New_York", 2010, 3, 14, 5, 0, 0, "13 March 2010"},
  };
  for (const auto& c : kCases) {
    ScopedTimeZone zone(c.machine);
    const SiteZone sites = Zone(c.sites);
    // LocalTime reads the zone that the guard above has set, so the guard must come first. In the
    // last case 05:00 on 14 March in Moscow is 02:00 UTC and 21:00 on the 13th in New York, hence
    // 13 March.
    const std::int64_t base = BaseTime(LocalTime(c.year, c.month, c.day, c.hour, c.minute), sites);
    EXPECT_EQ(DayHeading(MakeDayDate(base, c.index, sites)), c.heading)
        << c.machine << " " << c.sites << " " << c.day << "." << c.month << " " << c.hour << ":"
        << c.minute;
  }
}

TEST(DayDateTest, TheBaseIsMiddayWithTheMinutesOfTheStart) {
  ScopedTimeZone zone("Europe/Moscow");
  // A base near midday leaves room for a clock change: 24 hours after 12:30 on 27 March 2010 in
  // Berlin is 13:30 on the 28th, still the next date.
  const std::int64_t base = BaseTime(LocalTime(2010, 5, 21, 0, 30), Zone("Europe/Moscow"));
  const std::time_t t = static_cast<std::time_t>(base);
  std::tm local{};
  localtime_r(&t, &local);
  EXPECT_EQ(local.tm_hour, 12);
  EXPECT_EQ(local.tm_min, 30);
  EXPECT_EQ(local.tm_mday, 21);
}

TEST(DayDateTest, ADateNamedByItsNumbers) {
  const std::optional<DayDate> day = DayDateNamed("2010-03-05");
  ASSERT_TRUE(day);
  EXPECT_EQ(DayHeading(*day), "5 March 2010");
  EXPECT_EQ(DayHeading(*DayDateNamed("2012-02-29")), "29 February 2012");
  // Digits and dashes must stand exactly as in 2010-03-05, and the day must exist: 2011 is no leap
  // year. The last text has the right length, but a sign in place of a digit.
  for (const char* text : {"2010-3-05", "2010-03-5", "2011-02-29", "2010-13-01", "2010-00-10",
                           "20100305", "2010-03-05 ", "2010/03/05", "+010-03-05"}) {
    EXPECT_FALSE(DayDateNamed(text)) << text;
  }
}

TEST(DayDateTest, DateTexts) {
  const struct {
    DayDate date;
    const char* heading;
    // The day is padded with a zero and the month with a space: 7 March gives "07. 3.2010".
    const char* operatorText;
  } kCases[] = {
      {{21, 5, "May", 2010}, "21 May 2010", "21. 5.2010"},
      {{3, 12, "December", 2010}, "3 December 2010", "03.12.2010"},
      {{7, 3, "March", 2010}, "7 March 2010", "07. 3.2010"},
      {{1, 6, "June", 2010}, "1 June 2010", "01. 6.2010"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(DayHeading(c.date), c.heading);
    EXPECT_EQ(OperatorDateText(c.date), c.operatorText);
  }
}

}  // namespace
}  // namespace tvsched
