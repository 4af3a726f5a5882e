#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/day_date.h"
#include "app/run_context.h"
#include "config/channel_config.h"
#include "page/node_recursion.h"

namespace tvsched {

// The Hallmark site (Crown Media): a listing page per day, a page per telecast.

// One telecast of a day listing, in narrow text.
struct HallmarkTelecast {
  std::string link;  // the href of an A between the title block and the title, as reported
  std::string time;
  std::string title;
  std::string description;  // the text right after the title
  std::string pageText;     // the texts of the telecast's own page
};

// Reads the "listing2" cells of a day listing. Inside a cell, a "listings_time" DIV marks the time
// text that opens a record, and an "h1" DIV marks the title, whose next text is the description.
class HallmarkDayRecurser : public BaseNodeRecurser {
 public:
  explicit HallmarkDayRecurser(std::vector<HallmarkTelecast>& telecasts) : telecasts(telecasts) {}
  bool Visit(const DomNode& node, std::int32_t depth) override;

 private:
  std::vector<HallmarkTelecast>& telecasts;
  std::int32_t field = 0;     // the next text: 0 dropped, 1 time, 2 title, 3 description
  std::int32_t rowDepth = 0;  // 0 outside a listing cell
};

// Reads a telecast page: every text inside the "copy_area" DIV, with "| " before a text that
// follows a DIV, BR, TABLE or SPAN.
class HallmarkTelecastRecurser : public BaseNodeRecurser {
 public:
  explicit HallmarkTelecastRecurser(std::string& pageText) : target(pageText) {}
  bool Visit(const DomNode& node, std::int32_t depth) override;

 private:
  std::string& target;
  std::int32_t containerDepth = 0;  // 0 before the container
  bool separatorPending = false;
};

// " 5-March-2010": day (blank-padded), English month name, year.
std::string HallmarkDateText(const DayDate& date);

// Writes Hallmark's announce block of the context's day from its site at `baseAddress`.
void ReadHallmarkDay(const std::string& baseAddress, RunContext& context, ChannelEntry& entry);

}  // namespace tvsched
