#pragma once

#include <string>
#include <vector>

#include "config/channel_config.h"
#include "html/page_visitor.h"
#include "page/page_source.h"
#include "records/records.h"

namespace tvsched {

// Reads the channel selector (SELECT named "channel"): each OPTION's value is a channel id that
// the site offers, and the last text after it, inside the selector, the channel's name.
class ChannelListVisitor final : public PageVisitor {
 public:
  explicit ChannelListVisitor(std::vector<ChannelListing>& channels) : channels_(channels) {}
  bool Enter(const DomNode& node, std::int32_t depth) override;
  bool Leave(const DomNode& node, std::int32_t depth) override;

 private:
  std::vector<ChannelListing>& channels_;
  InsideElement selector_;
};

// What became of the channel list page.
struct ChannelListRead {
  LoadOutcome outcome;
  std::string reason;  // why it did not load
  std::vector<ChannelListing> channels;
};

ChannelListRead ReadChannelList(PageSource& pages, const std::string& url);

// Marks the channels the page offers with OnSite and names them (when the page names them);
// removes nothing.
void MarkOfferedChannels(const std::vector<ChannelListing>& listings, ChannelTable& table);

}  // namespace tvsched
