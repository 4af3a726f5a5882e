#include "sites/spti_reader.h"

#include <cstdio>

#include "page/markup_match.h"

namespace tvsched {

bool SptiFamily::DayVisitor::Enter(const DomNode& node, std::int32_t) {
  if (IsElement(node, "TD")) {
    field_ = ClassIs(node, "time") ? Field::Time : Field::None;
  } else if (IsElement(node, "DIV")) {
    const std::string cls = ClassOf(node);
    if (cls == "schedule-title") {
      field_ = Field::Title;
    } else if (cls == "program-meta") {
      field_ = Field::Meta;
    } else if (cls == "schedule-description") {
      field_ = Field::Description;
    } else {
      field_ = Field::None;
    }
  } else if (IsElement(node, "A")) {
    if (field_ == Field::Title) {
      if (!telecasts_.empty()) telecasts_.back().link = AttributeValue(node, "href");
    } else {
      field_ = Field::None;
    }
  } else if (IsText(node)) {
    if (field_ == Field::Time) {
      telecasts_.emplace_back().time = NodeValue(node);
    } else if (field_ != Field::None && !telecasts_.empty()) {
      Telecast& last = telecasts_.back();
      (field_ == Field::Title  ? last.title
       : field_ == Field::Meta ? last.meta
                               : last.description) = NodeValue(node);
    }
    field_ = Field::None;
  } else {
    field_ = Field::None;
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
  return !inRecap_;
}

std::string SptiDateText(const DayDate& date) {
  char text[64];
  std::snprintf(text, sizeof text, "%02u/%2u/%u", date.month, date.day, date.year);
  return text;
}

std::string SptiFamily::DayAddress(const std::string& base, const DayDate& date) {
  return base + "/shows/schedule/ajax/" + SptiDateText(date) + "/1";
}

SiteItem SptiFamily::Item(const Telecast& telecast) {
  return {telecast.time, telecast.title,
          Notes({&telecast.description, &telecast.meta, &telecast.pageText})};
}

}  // namespace tvsched
