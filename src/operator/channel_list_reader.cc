#include "operator/channel_list_reader.h"

#include "page/code_page.h"

namespace tvsched {

bool SelectorNodeRecurser::Visit(const DomNode& node, std::int32_t depth) {
  if (selectDepth == 0) {
    if (NodeName(node) == "SELECT" && AttributeText(node, "name") == "channel") selectDepth = depth;
    return true;
  }
  if (depth <= selectDepth) return false;  // the walk has left the selector

  const std::string name = NodeName(node);
  if (name == "OPTION") {
    currentId = AttributeText(node, "value");
    table.EntryFor(currentId).flags |= OnSite;
    ++options;
  } else if (name == "#text" && !currentId.empty()) {
    table.EntryFor(currentId).name = NodeText(node);
  }
  return true;
}

ChannelListRead ReadChannelList(PageLoader& loader, const std::string& url, ChannelTable& table) {
  SelectorNodeRecurser recurser(table);
  LoadResult page = loader.Load(url, CodePage::Utf8);
  recurser.Walk(page.root, 0);
  return {page.outcome, std::move(page.reason), recurser.options};
}

}  // namespace tvsched
