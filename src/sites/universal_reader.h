#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/day_date.h"
#include "app/run_context.h"
#include "config/channel_config.h"
#include "page/node_recursion.h"

namespace tvsched {

// The sites of SyFy Universal and Universal (NBC Universal): a listing page per day, a page per
// telecast.

// One telecast of a day listing, in narrow text.
struct UniversalTelecast {
  std::string link;  // the title's href, as the engine reports it
  std::string time;
  std::string title;
  std::string description;
  std::string pageText;  // the opening text of the telecast's own page
};

// Reads the "summary-item" rows of a day listing. Inside a row, a "start-time" cell, an H4 and a
// "description" paragraph each mark the next text; a time text opens a record, the other texts
// fill the last record opened.
class UniversalDayRecurser : public BaseNodeRecurser {
 public:
  explicit UniversalDayRecurser(std::vector<UniversalTelecast>& telecasts) : telecasts(telecasts) {}
  bool Visit(const DomNode& node, std::int32_t depth) override;

 private:
  std::vector<UniversalTelecast>& telecasts;
  std::int32_t field = 0;     // the next text: 0 dropped, 1 time, 2 title, 3 description
  std::int32_t rowDepth = 0;  // 0 outside a row
};

// Reads a telecast page: the first text after the first P inside the "inner-container" DIV.
class UniversalTelecastRecurser : public BaseNodeRecurser {
 public:
  explicit UniversalTelecastRecurser(std::string& pageText) : target(pageText) {}
  bool Visit(const DomNode& node, std::int32_t depth) override;

 private:
  std::string& target;
  bool inParagraph = false;
  std::int32_t containerDepth = 0;  // 0 before the container
};

// "year/2010/month/ 3/day/5": year, month (blank-padded), day.
std::string UniversalDateText(const DayDate& date);

// Writes the channel's announce block of the context's day from its site at `baseAddress`.
void ReadUniversalDay(const std::string& baseAddress, RunContext& context, ChannelEntry& entry,
                      const char* label);

}  // namespace tvsched
