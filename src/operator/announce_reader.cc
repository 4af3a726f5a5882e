#include "operator/announce_reader.h"

#include "schedule/kept_records.h"

namespace tvsched {

bool AnnounceVisitor::Enter(const DomNode& node, std::int32_t) {
  const std::string name = NodeName(node);
  if (!found_) {
    if (name == "UL" && AttributeText(node, "class") == "enum") {
      found_ = true;
      holder_.Mark(node.Parent());
    }
    return true;
  }
  if (name == "HR") return false;
  if (name == "B" || name == "IMG") {
    join_ = Join::Directly;
  } else if (name == "SPAN") {
    join_ = Join::Dropped;
  } else if (name == "DIV") {
    if (AttributeText(node, "id") == "rating") {
      join_ = Join::Dropped;
    } else if (AttributeText(node, "class") == "brief") {
      inBrief_ = true;
    }
  } else if (name == "#text") {
    std::string& target = inBrief_ ? announce_.brief : announce_.list;
    if (join_ == Join::AfterLineBreak) target += '\n';
    if (join_ != Join::Dropped) target += NodeValue(node);
    join_ = Join::AfterLineBreak;
  }
  return true;
}

bool AnnounceVisitor::Leave(const DomNode& node, std::int32_t) { return !holder_.Leaving(node); }

Announce ReadAnnounce(PageSource& pages, const PageRequest& request) {
  return ReadKept<Announce>(pages, request, "announce",
                            [](const DomNode& root, Announce& announce) {
                              AnnounceVisitor visitor(announce);
                              Walk(root, visitor);
                            })
      .records;
}

}  // namespace tvsched
