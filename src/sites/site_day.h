#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/run_context.h"
#include "app/schedule_file.h"
#include "config/channel_config.h"
#include "page/node_recursion.h"

namespace tvsched {

// The pieces that every channel site reader's day has in common.

// A site reader works for its channel only when the operator offers the channel and the user has
// switched neither the channel nor its announces off.
bool SiteReaderOn(const ChannelEntry& entry);

// Loads one page of a channel site (UTF-8), walks `recurser` over it from depth 0 and drops the
// page; then counts the page and shows the progress line. A page that did not come is walked as
// nothing and still counted. An error of the page layer (EngineError, or memory running out)
// while the page is loaded or walked ends this page quietly: it is not counted, no progress line
// is shown, and the answer is false. What the walk gathered before the error stays.
bool ReadSitePage(RunContext& context, const std::string& address, BaseNodeRecurser& recurser);

// The telecast pages of a day: for each telecast with a link, until a cancel request, its page
// read into its pageText by a fresh Recurser. `pageAddress` turns a link into the page's address,
// or into none to pass the telecast over.
template <typename Recurser, typename Telecast, typename PageAddress>
void ReadTelecastPages(RunContext& context, std::vector<Telecast>& telecasts,
                       PageAddress pageAddress) {
  for (Telecast& telecast : telecasts) {
    if (context.cancel.requested()) break;
    if (telecast.link.empty()) continue;
    const std::optional<std::string> address = pageAddress(telecast.link);
    if (!address) continue;
    Recurser recurser(telecast.pageText);
    ReadSitePage(context, *address, recurser);
  }
}

// The announce block of one reader call. Its heading is written just before its first item, and
// the channel is then marked as having site announces; a call without items leaves no trace.
class SiteAnnounceBlock {
 public:
  SiteAnnounceBlock(RunContext& context, ChannelEntry& entry) : context_(context), entry_(entry) {}

  // The stream for the next item, after the heading when this is the first.
  ScheduleFile& NextItem();

 private:
  RunContext& context_;
  ChannelEntry& entry_;
  bool headingWritten_ = false;
};

// "*** TEXT\n", only when the text is not empty.
void WriteNote(ScheduleFile& out, const std::string& text);

}  // namespace tvsched
