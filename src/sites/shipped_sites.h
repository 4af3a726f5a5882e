#pragma once

#include <span>
#include <string_view>

namespace tvsched {

// The site definitions the program comes with (sites/*.toml, compiled in as they are), so that
// it is whole without them on disk.
extern const std::string_view kSptiSite;
extern const std::string_view kUniversalSite;
extern const std::string_view kHallmarkSite;
extern const std::string_view kFirstChSite;

struct ShippedSite {
  std::string_view key;  // its file's name without ".toml"
  std::string_view text;
};

// In the order their blocks appear in schedule.new.
std::span<const ShippedSite> ShippedSites();

}  // namespace tvsched
