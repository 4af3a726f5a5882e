#pragma once

#include <array>
#include <string>
#include <vector>

#include "html/page_visitor.h"
#include "page/page_source.h"
#include "records/kept_records.h"
#include "records/records.h"

namespace tvsched {

// Reads the schedule block (DIV id "tvguide"): its first text before the data block is the page
// title; each "program" block of a row opens a programme whose "time" and "content" texts fill it,
// and whose HD image marks it. The page is understood when the schedule block holds its data
// block ("data" DIV), and that holds a programme with a time, or no DIV at all: a data block
// whose rows give no programme is a page whose markup has changed.
class DayScheduleVisitor final : public PageVisitor {
 public:
  bool Enter(const DomNode& node, std::int32_t depth) override;
  bool Leave(const DomNode& node, std::int32_t depth) override;

  // What the walk gathered, the programmes of list 0 first.
  DaySchedule TakeSchedule();

 private:
  enum class Field { None, Time, Content };

  std::string pageTitle_;
  std::array<std::vector<Programme>, 2> lists_;
  InsideElement guide_;
  bool inData_ = false;
  bool divInData_ = false;  // a DIV after the data block's start
  int row_ = -1;            // the list of the row the walk is in, or -1 before any row
  std::size_t Row() const { return static_cast<std::size_t>(row_); }  // once in a row
  bool inProgramme_ = false;
  Field field_ = Field::None;
};

KeptRead<DaySchedule> ReadDaySchedule(PageSource& pages, const std::string& url);

}  // namespace tvsched
