#pragma once

#include <cstdint>
#include <string>

#include "config/channel_config.h"
#include "page/node_recursion.h"
#include "page/page_loader.h"

namespace tvsched {

// Reads the channel selector (SELECT named "channel"): each OPTION's value is a channel id that
// the site offers, and the text after it the channel's name.
class SelectorNodeRecurser : public BaseNodeRecurser {
 public:
  explicit SelectorNodeRecurser(ChannelTable& table) : table(table) {}
  bool Visit(const DomNode& node, std::int32_t depth) override;

 private:
  std::int32_t selectDepth = 0;
  ChannelTable& table;
  std::string currentId;

 public:
  int options = 0;  // the channels met
};

// What became of the channel list page.
struct ChannelListRead {
  LoadOutcome outcome;
  std::string reason;  // why it did not load
  int channels = 0;    // the channels it offers
};

// Marks the channels the page offers with OnSite and names them; removes nothing.
ChannelListRead ReadChannelList(PageLoader& loader, const std::string& url, ChannelTable& table);

}  // namespace tvsched
