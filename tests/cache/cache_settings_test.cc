/*
 * Feeds pairs of day and megabyte values through the environment to LoadCacheSettings and compares
 * the numbers it fills in, or the error message it gives. The variables are set and removed within
 * each round, so a case does not see the values of the one before.
 */
#include "cache/cache_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tvsched {
namespace {

// The rows with bad megabytes give 3 days, a valid value, so the error has to come from the second
// variable.
TEST(CacheSettingsTest, DaysAndMegabytesAreWholeNumbersFromOne) {
  const struct {
    const char* days;  // nullptr: not set
    const char* megabytes;
    int expectedDays;
    std::int64_t expectedMegabytes;
    // Where an error is expected the two expected numbers are not looked at; the zeros in those
    // rows only fill the places.
    const char* error;  // nullptr: valid
  } kCases[] = {
      {nullptr, nullptr, 7, 200, nullptr},
      {"1", "1", 1, 1, nullptr},
      {"30", "007", 30, 7, nullptr},
      {"x", nullptr, 0, 0,
       "TVSCHED_CACHE_DAYS must be a whole number of days from 1 on, not \"x\""},
      {"0", nullptr, 0, 0,
       "TVSCHED_CACHE_DAYS must be a whole number of days from 1 on, not \"0\""},
      {"", nullptr, 0, 0, "TVSCHED_CACHE_DAYS must be a whole number of days from 1 on, not \"\""},
      {"-3", nullptr, 0, 0,
       "TVSCHED_CACHE_DAYS must be a whole number of days from 1 on, not \"-3\""},
      {"+3", nullptr, 0, 0,
       "TVSCHED_CACHE_DAYS must be a whole number of days from 1 on, not \"+3\""},
      {"1.5", nullptr, 0, 0,
       "TVSCHED_CACHE_DAYS must be a whole number of days from 1 on, not \"1.5\""},
      {"7 ", nullptr, 0, 0,
       "TVSCHED_CACHE_DAYS must be a whole number of days from 1 on, not \"7 \""},
      {"99999999999", nullptr, 0, 0,
       "TVSCHED_CACHE_DAYS must be a whole number of days from 1 on, not \"99999999999\""},
      {"3", "0", 0, 0, "TVSCHED_CACHE_MB must be a whole number of megabytes from 1 on, not \"0\""},
      {"3", "2G", 0, 0,
       "TVSCHED_CACHE_MB must be a whole number of megabytes from 1 on, not \"2G\""},
      {"3", "99999999999999", 0, 0,
       "TVSCHED_CACHE_MB must be a whole number of megabytes from 1 on, not \"99999999999999\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.days ? c.days : "(not set)") + " days, " +
                 (c.megabytes ? c.megabytes : "(not set)") + " MB");
    if (c.days) setenv("TVSCHED_CACHE_DAYS", c.days, 1);
    if (c.megabytes) setenv("TVSCHED_CACHE_MB", c.megabytes, 1);
    // New objects for each case keep numbers or a message from an earlier round out of the
    // comparison.
    CacheSettings settings;
    std::string error;
    const bool valid = LoadCacheSettings(settings, error);
    // Unset ahead of the checks, since a failing ASSERT_TRUE leaves the test at once.
    unsetenv("TVSCHED_CACHE_DAYS");
    unsetenv("TVSCHED_CACHE_MB");
    if (c.error) {
      EXPECT_FALSE(valid);
      EXPECT_EQ(error, c.error);
    } else {
      ASSERT_TRUE(valid) << error;
      EXPECT_EQ(settings.days, c.expectedDays);
      EXPECT_EQ(settings.maxMegabytes, c.expectedMegabytes);
      // For the default of 200 MB this is 209715200 bytes. The 64-bit operand keeps the product
      // from overflowing for larger limits.
      EXPECT_EQ(settings.maxBytes(), c.expectedMegabytes * 1024 * 1024);
      EXPECT_FALSE(settings.directory.empty());
    }
  }
}

}  // namespace
}  // namespace tvsched
