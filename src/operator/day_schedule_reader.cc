/*
 * Walks the guide block of a day page and sorts its programmes into two lists, one per row class.
 * DIV classes drive a small state machine (row, programme, field), and the texts, links and images
 * that follow fill the programme opened last. TakeSchedule joins both lists after the walk and
 * judges whether the markup was understood.
 */
#include "operator/day_schedule_reader.h"

#include <algorithm>

#include "html/markup_match.h"
#include "records/kept_records.h"
#include "util/ascii.h"

namespace tvsched {

namespace {

// An image whose file name starts with "hd" ("/img/hd.gif", "HD_1080.png").
bool IsHdMark(std::string_view src) {
  const std::size_t slash = src.find_last_of('/');
  const std::string_view file = slash == std::string_view::npos ? src : src.substr(slash + 1);
  return StartsWithIgnoringAsciiCase(file, "hd");
}

}  // namespace

// Call once, after the walk: it moves the title and the programmes out of the visitor.
DaySchedule DayScheduleVisitor::TakeSchedule() {
  DaySchedule schedule{std::move(pageTitle_), std::move(lists_[0])};
  for (Programme& programme : lists_[1]) schedule.programmes.push_back(std::move(programme));
  lists_[1].clear();
  const bool timed =
      std::any_of(schedule.programmes.begin(), schedule.programmes.end(),
                  [](const Programme& programme) { return !programme.time.empty(); });
  // A data block without any DIV counts as a day with no programmes. One with DIVs but no time at
  // all is not understood.
  schedule.understood = inData_ && (timed || !divInData_);
  return schedule;
}

bool DayScheduleVisitor::Enter(const DomNode& node, std::int32_t) {
  if (!guide_.inside()) {
    if (IsElement(node, "DIV") && IdIs(node, "tvguide")) guide_.Mark(node);
    return true;
  }
  if (IsElement(node, "DIV")) {
    // Tested before inData_ is set below, so the DIV that opens the data block does not count
    // itself.
    if (inData_) divInData_ = true;
    const std::string cls = ClassOf(node);
    if (cls == "data") {
      inData_ = true;
    } else if (cls == "row2" || cls == "row2 lastrow") {
      row_ = cls == "row2" ? 0 : 1;
      // A new row closes the programme. Otherwise a text ahead of the row's first "program" block
      // would reach back() on a list that may be empty.
      inProgramme_ = false;
      field_ = Field::None;
    } else if (cls == "program") {
      // A programme outside any row is ignored, as Row() has no list for -1. While inProgramme_
      // holds, the current list therefore has a last element.
      inProgramme_ = row_ >= 0;
      if (inProgramme_) lists_[Row()].emplace_back().list = row_;
      field_ = Field::None;
    } else if (cls == "time") {
      field_ = Field::Time;
    } else if (cls == "content") {
      field_ = Field::Content;
    }
  } else if (IsText(node)) {
    std::string text = NodeValue(node);
    if (!inData_) {
      if (pageTitle_.empty()) pageTitle_ = std::move(text);
    } else if (inProgramme_) {
      Programme& programme = lists_[Row()].back();
      // A later time text replaces the earlier one. In the content, the first text becomes the
      // title and the next the description; further ones overwrite the description.
      if (field_ == Field::Time) {
        programme.time = std::move(text);
      } else if (field_ == Field::Content) {
        (programme.title.empty() ? programme.title : programme.description) = std::move(text);
      }
    }
  } else if (IsElement(node, "A")) {
    if (inProgramme_) lists_[Row()].back().link = AttributeValue(node, "href");
  } else if (IsElement(node, "IMG")) {
    if (inProgramme_ && IsHdMark(AttributeValue(node, "src"))) lists_[Row()].back().hd = true;
  }
  return true;
}

bool DayScheduleVisitor::Leave(const DomNode& node, std::int32_t) {
  return !guide_.Leaving(node);  // the schedule ends with the guide block
}

KeptRead<DaySchedule> ReadDaySchedule(PageSource& pages, const std::string& url) {
  return ReadKept<DaySchedule>(pages, PageAt(url), "day schedule",
                               [](const DomNode& root, DaySchedule& schedule) {
                                 DayScheduleVisitor visitor;
                                 Walk(root, visitor);
                                 schedule = visitor.TakeSchedule();
                               });
}

}  // namespace tvsched
