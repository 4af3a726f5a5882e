/*
 * Follows a listing cell by cell, with `field_` remembering which part of a telecast the next text
 * belongs to. The marker DIVs set it, and texts are put where it points. A second visitor joins
 * the texts of the telecast's own page, and Item chooses between those and the listing's
 * description.
 */
#include "sites/hallmark_reader.h"

#include <cstdio>

#include "html/markup_match.h"

namespace tvsched {

bool HallmarkFamily::DayVisitor::Enter(const DomNode& node, std::int32_t) {
  if (!block_.inside()) {
    if (IsElement(node, "TD") && ClassIs(node, "listing2")) block_.Mark(node);
    return true;
  }
  if (IsElement(node, "DIV")) {
    const std::string cls = ClassOf(node);
    if (cls == "listings_time") {
      field_ = &Telecast::time;
    } else if (cls == "h1") {
      field_ = &Telecast::title;
    }
  } else if (IsElement(node, "A")) {
    TitleLink(node);
  } else if (IsText(node)) {
    // After a title the description is next in line; after other texts nothing is.
    PutText(node, field_ == &Telecast::title ? &Telecast::description : nullptr);
  } else {
    // Another kind of element ends the wait for a text.
    field_ = nullptr;
  }
  return true;
}

bool HallmarkFamily::TelecastVisitor::Enter(const DomNode& node, std::int32_t) {
  if (!container_.inside()) {
    if (IsElement(node, "DIV") && IdIs(node, "copy_area")) container_.Mark(node);
    return true;
  }
  if (IsElement(node, "DIV") || IsElement(node, "BR") || IsElement(node, "TABLE") ||
      IsElement(node, "SPAN")) {
    // Several such elements in a row still give one separator: DIV, SPAN and the text "x" add "|
    // x".
    separatorPending_ = true;
  } else if (IsText(node)) {
    if (separatorPending_) target_ += "| ";
    target_ += NodeValue(node);
    separatorPending_ = false;
  }
  return true;
}

std::string HallmarkDateText(const DayDate& date) {
  char text[64];
  std::snprintf(text, sizeof text, "%2u-%s-%u", date.day, date.monthName, date.year);
  return text;
}

std::string HallmarkFamily::DayAddress(const std::string& base, const DayDate& date) {
  return base + "/listings_by_day.aspx?Day=" + HallmarkDateText(date);
}

SiteItem HallmarkFamily::Item(const Telecast& telecast) {
  // The listing's short text stands in only for a page that gave nothing.
  return {telecast.time, telecast.title,
          Notes({telecast.pageText.empty() ? &telecast.description : &telecast.pageText})};
}

}  // namespace tvsched
