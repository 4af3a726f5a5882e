/*
 * Gathers an announce page into one record in a single depth-first walk. Enter ignores nodes until
 * it meets the list; after that, elements only set state (join_, swallowed_, inBrief_) that
 * decides how and where the next text node lands. Leave ends the walk once the list's parent is
 * left.
 */
#include "operator/announce_reader.h"

#include "html/markup_match.h"

namespace tvsched {

bool AnnounceVisitor::Enter(const DomNode& node, std::int32_t) {
  if (!found_) {
    if (IsElement(node, "UL") && ClassIs(node, "enum")) {
      found_ = true;
      holder_.Mark(node.Parent());
    }
    return true;
  }
  if (IsElement(node, "HR")) return false;
  if (IsElement(node, "B") || IsElement(node, "IMG")) {
    join_ = Join::Directly;
    if (IsElement(node, "IMG") && inBrief_ && announce_.poster.empty()) {
      announce_.poster = AttributeValue(node, "src");
    }
  } else if (IsElement(node, "SPAN")) {
    join_ = Join::Dropped;
    swallowed_ = AttributeValueIs(node, "class", "votes") ? &announce_.votes : nullptr;
  } else if (IsElement(node, "DIV")) {
    if (IdIs(node, "rating")) {
      join_ = Join::Dropped;
      swallowed_ = &announce_.rating;
    } else if (ClassIs(node, "brief")) {
      inBrief_ = true;
      announce_.understood = true;
    }
  } else if (IsText(node)) {
    std::string& target = inBrief_ ? announce_.brief : announce_.list;
    if (join_ == Join::AfterLineBreak) target += '\n';
    // Two texts in a row get a line break between them, while a B or IMG in front of a text joins
    // it directly: "One", then B with "Two", then "Three" gives "OneTwo\nThree".
    if (join_ != Join::Dropped) {
      target += NodeValue(node);
    } else if (swallowed_ && swallowed_->empty()) {
      *swallowed_ = NodeValue(node);  // kept beside the texts, not in them
    }
    join_ = Join::AfterLineBreak;
    swallowed_ = nullptr;
  } else {
    // Clears only the destination: join_ may still be Dropped, and then the next text goes
    // nowhere.
    swallowed_ = nullptr;
  }
  return true;
}

bool AnnounceVisitor::Leave(const DomNode& node, std::int32_t) { return !holder_.Leaving(node); }

KeptRead<Announce> ReadAnnounce(PageSource& pages, const PageRequest& request) {
  return ReadKept<Announce>(pages, request, "announce",
                            [](const DomNode& root, Announce& announce) {
                              AnnounceVisitor visitor(announce);
                              Walk(root, visitor);
                            });
}

}  // namespace tvsched
