/*
 * Checks how a link from a page is put on the base site and how the base address itself is read.
 * Both functions give an optional string, empty when the input is refused, and the tables write
 * that as nullptr.
 */
#include "net/site_address.h"

#include <gtest/gtest.h>

namespace tvsched {
namespace {

TEST(SiteAddressTest, KeepsTheAddressOnTheBaseSite) {
  // The expected addresses are the base followed by the link without its first six characters, the
  // length of "about:"; "http:/" is as long, hence "/evil.host/x". The rest has to be empty or
  // start with "/" or "?": "@" would turn "base:81" into user data, and "." would make the host
  // name longer.
  const struct {
    const char* link;
    const char* address;  // nullptr: passed over
  } kCases[] = {
      {"about:/tv/announce/1.xl", "http://base:81/tv/announce/1.xl"},
      {"about:?id=5", "http://base:81?id=5"},
      {"about:", "http://base:81"},
      {"about://evil.host/x", "http://base:81//evil.host/x"},  // a path on the base host
      {"http://evil.host/x", "http://base:81/evil.host/x"},
      {"about:@evil.host/x", nullptr},
      {"about:.evil.host/x", nullptr},
      {"javascript:x", nullptr},
      {"about", nullptr},
      {"", nullptr},
  };
  for (const auto& c : kCases) {
    const auto address = SiteAddress("http://base:81", c.link);
    if (c.address) {
      ASSERT_TRUE(address) << c.link;
      EXPECT_EQ(*address, c.address) << c.link;
    } else {
      EXPECT_FALSE(address) << c.link;
    }
  }
}

TEST(BaseAddressTest, SchemeHostAndPortOnly) {
  // One slash at the end is dropped, a second one counts as a path. Ports 0 and 70000 lie outside
  // 1 to 65535.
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

}  // namespace
}  // namespace tvsched
