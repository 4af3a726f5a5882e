/*
 * Turns the site's channel selector into listings, then merges them into the channel table. The
 * visitor works only between the selector's Mark and Leaving; the merge is a separate step, so a
 * caller can look at the load outcome first.
 */
#include "operator/channel_list_reader.h"

#include "html/markup_match.h"
#include "records/kept_records.h"
#include "text/narrow_text.h"

namespace tvsched {

bool ChannelListVisitor::Enter(const DomNode& node, std::int32_t) {
  if (!selector_.inside()) {
    if (IsElement(node, "SELECT") && AttributeIs(node, "name", "channel")) selector_.Mark(node);
  } else if (IsElement(node, "OPTION")) {
    // The name starts empty and is filled by the texts that follow. An OPTION without a value
    // still adds an entry, which keeps its texts from renaming the channel before it.
    channels_.push_back({AttributeValue(node, "value"), ""});
  } else if (IsText(node) && !channels_.empty() && !channels_.back().id.empty()) {
    channels_.back().name = NodeValue(node);
  }
  return true;
}

bool ChannelListVisitor::Leave(const DomNode& node, std::int32_t) {
  return !selector_.Leaving(node);  // the list ends with the selector
}

ChannelListRead ReadChannelList(PageSource& pages, const std::string& url) {
  auto kept = ReadKept<std::vector<ChannelListing>>(
      pages, PageAt(url), "channel list",
      [](const DomNode& root, std::vector<ChannelListing>& channels) {
        ChannelListVisitor visitor(channels);
        Walk(root, visitor);
      });
  return {kept.outcome, std::move(kept.reason), std::move(kept.records)};
}

void MarkOfferedChannels(const std::vector<ChannelListing>& listings, ChannelTable& table) {
  for (const ChannelListing& listing : listings) {
    ChannelEntry& entry = table.EntryFor(ToNarrowWithoutControls(listing.id));
    // Or-ed in, so flags the entry already carries survive.
    entry.flags |= OnSite;
    // A nameless listing leaves the entry's present name alone.
    if (!listing.name.empty()) entry.name = ToNarrowWithoutControls(listing.name);
  }
}

}  // namespace tvsched
