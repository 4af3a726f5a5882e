#include "net/site_address.h"

#include <gtest/gtest.h>

namespace tvsched {
namespace {

TEST(SiteAddressTest, KeepsTheAddressOnTheBaseSite) {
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

}  // namespace
}  // namespace tvsched
