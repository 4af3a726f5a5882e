#include "sites/hallmark_reader.h"

#include <cstdio>

namespace tvsched {

bool HallmarkFamily::DayVisitor::Enter(const DomNode& node, std::int32_t) {
  const std::string name = NodeName(node);
  if (!cell_.inside()) {
    if (name == "TD" && AttributeText(node, "class") == "listing2") cell_.Mark(node);
    return true;
  }
  if (name == "DIV") {
    const std::string cls = AttributeText(node, "class");
    if (cls == "listings_time") {
      field_ = Field::Time;
    } else if (cls == "h1") {
      field_ = Field::Title;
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
      field_ = Field::None;
    } else if (field_ == Field::Title) {
      if (!telecasts_.empty()) telecasts_.back().title = NodeValue(node);
      field_ = Field::Description;
    } else if (field_ == Field::Description) {
      if (!telecasts_.empty()) telecasts_.back().description = NodeValue(node);
      field_ = Field::None;
    }
  } else {
    field_ = Field::None;
  }
  return true;
}

bool HallmarkFamily::DayVisitor::Leave(const DomNode& node, std::int32_t) {
  if (cell_.Leaving(node)) field_ = Field::None;
  return true;
}

bool HallmarkFamily::TelecastVisitor::Enter(const DomNode& node, std::int32_t) {
  const std::string name = NodeName(node);
  if (!container_.inside()) {
    if (name == "DIV" && AttributeText(node, "id") == "copy_area") container_.Mark(node);
    return true;
  }
  if (name == "DIV" || name == "BR" || name == "TABLE" || name == "SPAN") {
    separatorPending_ = true;
  } else if (name == "#text") {
    if (separatorPending_) target_ += "| ";
    target_ += NodeValue(node);
    separatorPending_ = false;
  }
  return true;
}

bool HallmarkFamily::TelecastVisitor::Leave(const DomNode& node, std::int32_t) {
  return !container_.Leaving(node);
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
