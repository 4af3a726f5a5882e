#include "sites/spti_reader.h"

#include <cstdio>

namespace tvsched {

bool SptiFamily::DayVisitor::Enter(const DomNode& node, std::int32_t) {
  const std::string name = NodeName(node);
  if (name == "TD") {
    field_ = AttributeText(node, "class") == "time" ? Field::Time : Field::None;
  } else if (name == "DIV") {
    const std::string cls = AttributeText(node, "class");
    if (cls == "schedule-title") {
      field_ = Field::Title;
    } else if (cls == "program-meta") {
      field_ = Field::Meta;
    } else if (cls == "schedule-description") {
      field_ = Field::Description;
    } else {
      field_ = Field::None;
    }
  } else if (name == "A") {
    if (field_ == Field::Title) {
      if (!telecasts_.empty()) telecasts_.back().link = AttributeValue(node, "href");
    } else {
      field_ = Field::None;
    }
  } else if (name == "#text") {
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
  const std::string name = NodeName(node);
  if (name == "DIV") {
    if (inRecap_) return false;
    if (AttributeText(node, "class") == "side-recap") inRecap_ = true;
    return true;
  }
  if (name == "P") return true;
  if (name == "#text") {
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
