#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "page/node_recursion.h"
#include "page/page_loader.h"

namespace tvsched {

// One programme of an operator schedule page, in narrow text.
struct ProgramEntry {
  std::string time;
  std::string link;  // the announce link's href, as the engine reports it
  std::string title;
  std::string description;
};

// List 0: the programmes of the "row2" blocks; list 1: those of the "row2 lastrow" block.
using ProgramList = std::vector<ProgramEntry>;
using ProgramLists = std::array<ProgramList, 2>;

// Reads the schedule block (DIV id "tvguide"): its first text before the data block is the page
// title; each "program" block of a row opens an entry whose "time" and "content" texts fill it.
class ProgramNodeRecurser : public BaseNodeRecurser {
 public:
  ProgramNodeRecurser(std::string& pageTitle, ProgramLists& lists)
      : pageTitle(pageTitle), lists(lists) {}
  bool Visit(const DomNode& node, std::int32_t depth) override;

 private:
  std::string& pageTitle;
  ProgramLists& lists;
  std::int32_t guideDepth = 0;
  bool inData = false;
  std::int32_t row = -1;
  bool inProgramme = false;
  std::int32_t field = 0;  // where texts go: 0 nowhere, 1 time, 2 title or description
};

void ReadDaySchedule(PageLoader& loader, const std::string& url, ProgramLists& lists,
                     std::string& pageTitle);

}  // namespace tvsched
