#include "operator/announce_reader.h"

#include "page/code_page.h"

namespace tvsched {

bool AnnounceNodeRecurser::Visit(const DomNode& node, std::int32_t depth) {
  if (listDepth == 0) {
    if (NodeName(node) == "UL" && AttributeText(node, "class") == "enum") listDepth = depth;
    return true;
  }
  if (depth < listDepth) return false;  // the siblings after the list are read too

  const std::string name = NodeName(node);
  if (name == "HR") return false;
  if (name == "B" || name == "IMG") {
    joinMode = 0;
  } else if (name == "SPAN") {
    joinMode = 2;
  } else if (name == "DIV") {
    if (AttributeText(node, "id") == "rating") {
      joinMode = 2;
    } else if (AttributeText(node, "class") == "brief") {
      inBrief = true;
    }
  } else if (name == "#text") {
    std::string& target = inBrief ? brief : list;
    if (joinMode == 1) target += '\n';
    if (joinMode != 2) target += NodeText(node);
    joinMode = 1;
  }
  return true;
}

void ReadAnnounce(PageLoader& loader, const std::string& url, std::string& briefText,
                  std::string& listText) {
  AnnounceNodeRecurser recurser(briefText, listText);
  const DomNode root = loader.LoadPage(url, CodePage::Utf8);
  recurser.Walk(root, 0);
}

}  // namespace tvsched
