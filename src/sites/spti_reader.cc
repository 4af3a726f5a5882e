/*
 * Walks the nodes of a day listing and of a telecast page, and builds the day's address and the
 * finished item. In the day walk, field_ is the state carried from node to node: markup points it
 * at a member of Telecast, and a later text goes through PutText. The telecast walk ends as soon
 * as Enter returns false.
 */
#include "sites/spti_reader.h"

#include <cstdio>

#include "html/markup_match.h"

namespace tvsched {

bool SptiFamily::DayVisitor::Enter(const DomNode& node, std::int32_t) {
  if (IsElement(node, "TD")) {
    field_ = ClassIs(node, "time") ? &Telecast::time : nullptr;
  } else if (IsElement(node, "DIV")) {
    const std::string cls = ClassOf(node);
    if (cls == "schedule-title") {
      field_ = &Telecast::title;
    } else if (cls == "program-meta") {
      field_ = &Telecast::meta;
    } else if (cls == "schedule-description") {
      field_ = &Telecast::description;
    } else {
      field_ = nullptr;
    }
  } else if (IsElement(node, "A")) {
    // field_ is left alone here, so in DIV "schedule-title", A, text the marker outlives the link
    // and the text is still a title.
    TitleLink(node);
  } else if (IsText(node)) {
    PutText(node);
  } else {
    field_ = nullptr;
  }
  return true;
}

bool SptiFamily::TelecastVisitor::Enter(const DomNode& node, std::int32_t) {
  if (IsElement(node, "DIV")) {
    if (inRecap_) return false;
    if (ClassIs(node, "side-recap")) inRecap_ = true;
    return true;
  }
  if (IsElement(node, "P")) return true;
  if (IsText(node)) {
    if (!inRecap_) return true;
    target_ = NodeValue(node);
    return false;
  }
  // Outside the recap other elements are passed over; inside it they end the walk with target_ not
  // set here.
  return !inRecap_;
}

std::string SptiDateText(const DayDate& date) {
  char text[64];
  std::snprintf(text, sizeof text, "%02u/%2u/%u", date.month, date.day, date.year);
  return text;
}

// The blank of a one-digit day goes into the address as it is: 5 March 2010 gives base +
// "/shows/schedule/ajax/03/ 5/2010/1".
std::string SptiFamily::DayAddress(const std::string& base, const DayDate& date) {
  return base + "/shows/schedule/ajax/" + SptiDateText(date) + "/1";
}

SiteItem SptiFamily::Item(const Telecast& telecast) {
  return {telecast.time, telecast.title,
          Notes({&telecast.description, &telecast.meta, &telecast.pageText})};
}

}  // namespace tvsched
