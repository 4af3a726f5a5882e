#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace tvsched {

enum ChannelFlag : std::uint32_t {
  OnSite = 1,         // the operator site's channel selector offers the channel in this run
  AnnounceLinks = 2,  // a programme written for the channel in this run had an announce link
  Disabled = 4,       // the user switched the channel off
  NoAnnounces = 8,    // the user switched the channel's announces off
  SiteAnnounces = 16  // a channel site reader wrote announces for the channel in this run
};

struct ChannelEntry {
  std::string name;
  std::uint32_t flags = 0;

  bool Has(std::uint32_t flag) const { return (flags & flag) != 0; }
};

// The channels by id, in byte-wise ascending order of the id texts ("3385" < "33999" < "3408").
class ChannelTable : public std::map<std::string, ChannelEntry> {
 public:
  // The entry for the id, inserted empty when missing. It stays valid while the table exists.
  ChannelEntry& EntryFor(const std::string& id) { return (*this)[id]; }
};

// The most days a run or a grab reads ("days" in the file, and a grab's --days).
inline constexpr std::int32_t kMaxDays = 366;

struct ChannelConfig {
  std::int32_t days = 7;
  bool announcesOff = false;
  ChannelTable channels;
};

}  // namespace tvsched
