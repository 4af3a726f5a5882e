/*
 * Checks how settings are read from environment variables: each test sets some, calls
 * LoadSettings, and looks at either the loaded values or the message that explains a refusal. The
 * environment belongs to the whole process, so variables are unset again before the next load.
 * Cases for defaults also rely on the variables not being set when the tests start. The last test
 * reads only the help text.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tvsched {
namespace {

// Each variable is removed before the next is set, so a message can come only from the one under
// test.
TEST(SettingsTest, AnInvalidValueNamesItsVariable) {
  setenv("TVSCHED_SET_URL", "http://set.example/x", 1);
  std::string error;
  EXPECT_FALSE(LoadSettings(error));
  EXPECT_EQ(
      error,
      "TVSCHED_SET_URL must be \"http://\" or \"https://\" followed by a host and an optional "
      "port, not \"http://set.example/x\"");
  unsetenv("TVSCHED_SET_URL");

  setenv("TVSCHED_STALL_TIMEOUT", "0", 1);
  EXPECT_FALSE(LoadSettings(error));
  EXPECT_EQ(error, "TVSCHED_STALL_TIMEOUT must be a whole number of seconds, 1 or more, not \"0\"");
  unsetenv("TVSCHED_STALL_TIMEOUT");

  // A lone trailing slash is accepted and removed, whereas the path "/x" above was refused.
  setenv("TVSCHED_OPERATOR_URL", "http://127.0.0.1:9/", 1);
  const auto settings = LoadSettings(error);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->operatorUrl, "http://127.0.0.1:9");
  // Nothing here sets the transfer limit, so 300 is its default.
  EXPECT_EQ(settings->network.timeouts.transferSeconds, 300);
  unsetenv("TVSCHED_OPERATOR_URL");
}

// Digits only: signs, blanks, fractions and units are refused, and leading zeros are allowed, so
// "007" is 7. A variable set to an empty string is an error, not a request for the default.
TEST(SettingsTest, CacheDaysAndMegabytesAreWholeNumbersFromOne) {
  const struct {
    const char* days;  // nullptr: not set
    const char* megabytes;
    int expectedDays;
    // The upper limit matters in bytes too: 99999999999999 fits in 64 bits, but multiplied by 1024
    // * 1024 it is about 1.05e20, beyond the largest value of about 9.2e18.
    std::int64_t expectedMegabytes;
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
    std::string error;
    const auto loaded = LoadSettings(error);
    const bool valid = loaded.has_value();
    // Unset before any check, because a failing ASSERT_TRUE leaves the test at once and would let
    // these values leak into later tests.
    unsetenv("TVSCHED_CACHE_DAYS");
    unsetenv("TVSCHED_CACHE_MB");
    if (c.error) {
      EXPECT_FALSE(valid);
      EXPECT_EQ(error, c.error);
    } else {
      ASSERT_TRUE(valid) << error;
      const CacheSettings& settings = loaded->cache;
      EXPECT_EQ(settings.days, c.expectedDays);
      EXPECT_EQ(settings.maxMegabytes, c.expectedMegabytes);
      // The default of 200 megabytes gives 209715200 bytes; the product is computed in 64 bits.
      EXPECT_EQ(settings.maxBytes(), c.expectedMegabytes * 1024 * 1024);
      EXPECT_FALSE(settings.directory.empty());
    }
  }
}

// Only the exact lower-case words count, so "No" is refused rather than read as "no". Unset means
// the days are kept.
TEST(SettingsTest, KeepingTheLastGoodDaysIsYesOrNo) {
  const struct {
    const char* value;  // none: unset
    bool keeps;
    const char* error;
  } kCases[] = {
      {nullptr, true, nullptr},
      {"yes", true, nullptr},
      {"no", false, nullptr},
      {"0", false, "TVSCHED_KEEP_LAST_GOOD must be yes or no, not \"0\""},
      {"No", false, "TVSCHED_KEEP_LAST_GOOD must be yes or no, not \"No\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    if (c.value) setenv("TVSCHED_KEEP_LAST_GOOD", c.value, 1);
    std::string error;
    const auto loaded = LoadSettings(error);
    unsetenv("TVSCHED_KEEP_LAST_GOOD");
    if (c.error) {
      EXPECT_FALSE(loaded);
      EXPECT_EQ(error, c.error);
    } else {
      ASSERT_TRUE(loaded) << error;
      EXPECT_EQ(loaded->keepLastGood, c.keeps);
    }
  }
}

// One variable sets two flags: "both" or no variable turns on both, "ru" or "en" just its own.
// Matching is exact, and a list such as "ru,en" is not another way to write "both".
TEST(SettingsTest, TheGuidesCategoryLanguages) {
  const struct {
    const char* value;  // nullptr: not set
    bool russian;
    bool english;
    bool valid;
  } kCases[] = {
      {nullptr, true, true, true},    {"both", true, true, true},  {"ru", true, false, true},
      {"en", false, true, true},      {"RU", false, false, false}, {"", false, false, false},
      {"ru,en", false, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value ? c.value : "(not set)");
    if (c.value) setenv("TVSCHED_GUIDE_CATEGORIES", c.value, 1);
    std::string error;
    const auto loaded = LoadSettings(error);
    unsetenv("TVSCHED_GUIDE_CATEGORIES");
    if (!c.valid) {
      EXPECT_FALSE(loaded);
      // Building this string needs a value that is not null, which holds because the unset case is
      // a valid one.
      EXPECT_EQ(error, "TVSCHED_GUIDE_CATEGORIES must be ru, en or both, not \"" +
                           std::string(c.value) + "\"");
      // There are no settings to look at after a refusal, so the flag checks below must be
      // skipped.
      continue;
    }
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->russianCategories, c.russian);
    EXPECT_EQ(loaded->englishCategories, c.english);
  }
}

// The samples include column spacing and line breaks, so a change to the help's layout fails here
// as well as a changed default. The retry pause is one sample wrapped over three lines.
TEST(SettingsTest, HelpListsEverySettingWithItsDefault) {
  const std::string text = SettingsText();
  for (const char* line : {
           "  TVSCHED_OPERATOR_URL      the operator's site (http://www.ntvplus.ru)\n",
           "  TVSCHED_JOBS              pages of each site read at a time, 1 to 16 (4)\n",
           "  TVSCHED_RETRY_PAUSE       seconds before a page's second try, doubled for\n"
           "                            each further one up to 30 (longer when the site\n"
           "                            asks); 0 for none (0.5)\n",
       }) {
    // A search, not a comparison of the whole text, so other settings can be added without
    // touching this test.
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace tvsched
