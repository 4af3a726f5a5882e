/*
 * Checks how base addresses are validated and how settings are read from environment variables.
 * The first test calls the address check directly; the second sets one variable at a time and
 * loads all the settings. Variables belong to the whole process, so each is removed before the
 * next is set, or its bad value would fail the later loads.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tvsched {
namespace {

// One slash after the host is dropped, but a second one, a path or a user is refused. Ports 0 and
// 70000 lie outside 1 to 65535.
TEST(SettingsTest, BaseAddresses) {
  const struct {
    const char* value;
    const char* address;  // nullptr: not valid
  } kCases[] = {
      {"http://www.ntvplus.ru", "http://www.ntvplus.ru"},
      {"https://host/", "https://host"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://[::1]:81/", "http://[::1]:81"},
      {"http://host//", nullptr},
      {"http://host/path", nullptr},
      {"http://user@host", nullptr},
      {"http://host:0", nullptr},
      {"http://host:70000", nullptr},
      {"http://", nullptr},
      {"ftp://host", nullptr},
      {"host", nullptr},
      {"", nullptr},
  };
  for (const auto& c : kCases) {
    const auto address = BaseAddress(c.value);
    if (c.address) {
      ASSERT_TRUE(address) << c.value;
      EXPECT_EQ(*address, c.address);
    } else {
      EXPECT_FALSE(address) << c.value;
    }
  }
}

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

  // A valid value goes through the same clean-up as above and loses its last slash. No transfer
  // time is set here, so 300 is the value used without one.
  setenv("TVSCHED_OPERATOR_URL", "http://127.0.0.1:9/", 1);
  const auto settings = LoadSettings(error);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->operatorUrl, "http://127.0.0.1:9");
  EXPECT_EQ(settings->network.timeouts.transferSeconds, 300);
  unsetenv("TVSCHED_OPERATOR_URL");
}

}  // namespace
}  // namespace tvsched
