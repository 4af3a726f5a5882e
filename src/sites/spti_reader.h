#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/day_date.h"
#include "app/run_context.h"
#include "config/channel_config.h"
#include "page/node_recursion.h"

namespace tvsched {

// The sites of AXN SciFi and SET (Sony Pictures Television International): a listing page per
// day, a page per telecast.

// One telecast of a day listing, in narrow text.
struct SptiTelecast {
  std::string link;  // the title's href, as the engine reports it
  std::string time;
  std::string title;
  std::string meta;
  std::string description;
  std::string pageText;  // the recap from the telecast's own page
};

// Reads a day listing. Each marker (a "time" cell, a "schedule-title", "program-meta" or
// "schedule-description" DIV) is good for the very next node only, except that an A keeps the
// title marker; a time text opens a record, the other texts fill the last record opened.
class SptiDayRecurser : public BaseNodeRecurser {
 public:
  explicit SptiDayRecurser(std::vector<SptiTelecast>& telecasts) : telecasts(telecasts) {}
  bool Visit(const DomNode& node, std::int32_t depth) override;

 private:
  std::vector<SptiTelecast>& telecasts;
  std::int32_t field = 0;  // the next text: 0 dropped, 1 time, 2 title, 3 meta, 4 description
};

// Reads a telecast page: the first text after the start of the "side-recap" DIV, when only P
// elements stand between them. Any other element there ends the walk without a text.
class SptiTelecastRecurser : public BaseNodeRecurser {
 public:
  explicit SptiTelecastRecurser(std::string& pageText) : target(pageText) {}
  bool Visit(const DomNode& node, std::int32_t depth) override;

 private:
  std::string& target;
  bool inRecap = false;
};

// "03/ 5/2010": month, day (blank-padded), year.
std::string SptiDateText(const DayDate& date);

// Writes the channel's announce block of the context's day from its site at `baseAddress`.
void ReadSptiDay(const std::string& baseAddress, RunContext& context, ChannelEntry& entry,
                 const char* label);

}  // namespace tvsched
