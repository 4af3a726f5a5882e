#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/day_date.h"
#include "app/run_context.h"
#include "config/channel_config.h"
#include "page/node_recursion.h"

namespace tvsched {

// The First Channel site: a plain schedule page per day, whose telecasts are texts starting with
// their time, each followed by a link to a short page of the telecast.

// One telecast of a day page, in narrow text. There is no title of its own: the time text holds
// whatever follows the time.
struct FirstChTelecast {
  std::string link;      // the href of the A right after the time text, as reported
  std::string time;      // the whole text that starts with the time
  std::string pageText;  // the texts of the telecast's own page
};

// Reads a day page: a text that starts with "H:MM" opens a record, and the node right after it
// gives the record its link when it is an A.
class FirstChDayRecurser : public BaseNodeRecurser {
 public:
  explicit FirstChDayRecurser(std::vector<FirstChTelecast>& telecasts) : telecasts(telecasts) {}
  bool Visit(const DomNode& node, std::int32_t depth) override;

 private:
  std::vector<FirstChTelecast>& telecasts;
  bool awaitingLink = false;
};

// Reads a telecast page: every text before the first P, with "| " before a text that follows a BR.
class FirstChTelecastRecurser : public BaseNodeRecurser {
 public:
  explicit FirstChTelecastRecurser(std::string& pageText) : target(pageText) {}
  bool Visit(const DomNode& node, std::int32_t depth) override;

 private:
  std::string& target;
  bool separatorPending = false;
};

// "5. 3.2010": day, month (blank-padded), year.
std::string FirstChDateText(const DayDate& date);

// Writes First Channel's announce block of the context's day from its site at `baseAddress`.
void ReadFirstChDay(const std::string& baseAddress, RunContext& context, ChannelEntry& entry);

}  // namespace tvsched
