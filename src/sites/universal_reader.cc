/*
 * Walks the nodes of a day listing and of a telecast page, and builds the day's address and the
 * finished item. Both walks pass over nodes until the wanted block has been marked, then pick
 * texts by the elements met before them.
 */
#include "sites/universal_reader.h"

#include <cstdio>

#include "html/markup_match.h"

namespace tvsched {

bool UniversalFamily::DayVisitor::Enter(const DomNode& node, std::int32_t) {
  if (!block_.inside()) {
    if (IsElement(node, "TR") && ClassIs(node, "summary-item")) block_.Mark(node);
    return true;
  }
  if (IsElement(node, "TD")) {
    // A cell or paragraph of another class leaves field_ as it was, while an element not named in
    // this chain clears it.
    if (ClassIs(node, "start-time")) field_ = &Telecast::time;
  } else if (IsElement(node, "H4")) {
    field_ = &Telecast::title;
  } else if (IsElement(node, "A")) {
    TitleLink(node);
  } else if (IsElement(node, "P")) {
    if (ClassIs(node, "description")) field_ = &Telecast::description;
  } else if (IsText(node)) {
    PutText(node);
  } else {
    field_ = nullptr;
  }
  return true;
}

bool UniversalFamily::TelecastVisitor::Enter(const DomNode& node, std::int32_t) {
  if (!container_.inside()) {
    if (IsElement(node, "DIV") && ClassIs(node, "inner-container")) container_.Mark(node);
    return true;
  }
  if (IsElement(node, "P")) {
    // Nothing clears this flag, so the text may lie deeper than the paragraph: P, B, text gives
    // the text inside the B.
    inParagraph_ = true;
  } else if (IsText(node) && inParagraph_) {
    target_ = NodeValue(node);
    return false;
  }
  return true;
}

std::string UniversalDateText(const DayDate& date) {
  char text[64];
  std::snprintf(text, sizeof text, "year/%u/month/%2u/day/%u", date.year, date.month, date.day);
  return text;
}

std::string UniversalFamily::DayAddress(const std::string& base, const DayDate& date) {
  return base + "/schedule/" + UniversalDateText(date);
}

SiteItem UniversalFamily::Item(const Telecast& telecast) {
  return {telecast.time, telecast.title, Notes({&telecast.description, &telecast.pageText})};
}

}  // namespace tvsched
