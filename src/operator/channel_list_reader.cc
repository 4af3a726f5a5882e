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
  } else if (name == "#text" && !currentId.empty()) {
    table.EntryFor(currentId).name = NodeText(node);
  }
  return true;
}

void ReadChannelList(PageLoader& loader, const std::string& url, ChannelTable& table) {
  SelectorNodeRecurser recurser(table);
  const DomNode root = loader.LoadPage(url, kCodePageUtf8);
  recurser.Walk(root, 0);
}

}  // namespace tvsched
