#include "operator/day_schedule_reader.h"

#include "page/code_page.h"

namespace tvsched {

bool ProgramNodeRecurser::Visit(const DomNode& node, std::int32_t depth) {
  if (guideDepth == 0) {
    if (NodeName(node) == "DIV" && AttributeText(node, "id") == "tvguide") guideDepth = depth;
    return true;
  }
  if (depth <= guideDepth) return false;  // the walk has left the guide block

  const std::string name = NodeName(node);
  if (name == "DIV") {
    const std::string cls = AttributeText(node, "class");
    if (cls == "data") {
      inData = true;
    } else if (cls == "row2" || cls == "row2 lastrow") {
      row = cls == "row2" ? 0 : 1;
      inProgramme = false;
      field = 0;
    } else if (cls == "program") {
      inProgramme = row >= 0;
      if (inProgramme) lists[row].emplace_back();
      field = 0;
    } else if (cls == "time") {
      field = 1;
    } else if (cls == "content") {
      field = 2;
    }
  } else if (name == "#text") {
    std::string text = NodeText(node);
    if (!inData) {
      if (pageTitle.empty()) pageTitle = std::move(text);
    } else if (row >= 0 && inProgramme) {
      ProgramEntry& entry = lists[row].back();
      if (field == 1) {
        entry.time = std::move(text);
      } else if (field == 2) {
        (entry.title.empty() ? entry.title : entry.description) = std::move(text);
      }
    }
  } else if (name == "A") {
    if (row >= 0 && inProgramme) lists[row].back().link = AttributeText(node, "href");
  }
  return true;
}

void ReadDaySchedule(PageLoader& loader, const std::string& url, ProgramLists& lists,
                     std::string& pageTitle) {
  ProgramNodeRecurser recurser(pageTitle, lists);
  const DomNode root = loader.LoadPage(url, CodePage::Utf8);
  recurser.Walk(root, 0);
}

}  // namespace tvsched
