/*
 * Collects telecasts from a page of bare texts and links, relying on the order of the nodes: a
 * time text opens a record, and the next node visited may complete it with a link. A second
 * visitor joins the texts of a telecast's own page into its notes.
 */
#include "sites/firstch_reader.h"

#include <cstdio>

#include "html/markup_match.h"
#include "sites/site_day.h"

namespace tvsched {

bool FirstChFamily::DayVisitor::Enter(const DomNode& node, std::int32_t) {
  if (awaitingLink_) {
    if (IsElement(node, "A")) telecasts_.back().link = AttributeValue(node, "href");
    // Cleared whatever the node was, so a link further on is not taken for this telecast's.
    awaitingLink_ = false;
    return true;
  }
  if (IsText(node)) {
    std::string text = NodeValue(node);
    unsigned hours = 0;
    unsigned minutes = 0;
    // sscanf counts only the two numbers, so the blank after them is not required: "9:05" matches
    // too.
    if (std::sscanf(text.c_str(), "%2u:%2u ", &hours, &minutes) == 2) {
      telecasts_.emplace_back().time = std::move(text);
      awaitingLink_ = true;
    }
  }
  return true;
}

bool FirstChFamily::TelecastVisitor::Enter(const DomNode& node, std::int32_t) {
  if (IsElement(node, "BR")) {
    separatorPending_ = true;
  } else if (IsElement(node, "P")) {
    return false;
  } else if (IsText(node)) {
    if (separatorPending_) target_ += "| ";
    target_ += NodeValue(node);
    separatorPending_ = false;
  }
  return true;
}

std::string FirstChDateText(const DayDate& date) {
  char text[64];
  std::snprintf(text, sizeof text, "%u.%2u.%u", date.day, date.month, date.year);
  return text;
}

std::string FirstChFamily::DayAddress(const std::string& base, const DayDate& date) {
  return base + "/owa/win/one_wap.shed?inzone=0&p_date=" + FirstChDateText(date);
}

std::optional<std::string> FirstChFamily::PageAddress(const std::string&, const std::string& link) {
  return link;
}

SiteItem FirstChFamily::Item(const Telecast& telecast) {
  return {telecast.time, "", Notes({&telecast.pageText})};
}

}  // namespace tvsched
