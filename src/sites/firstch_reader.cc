#include "sites/firstch_reader.h"

#include <cstdio>

#include "sites/site_day.h"

namespace tvsched {

bool FirstChDayRecurser::Visit(const DomNode& node, std::int32_t) {
  const std::string name = NodeName(node);
  if (awaitingLink) {
    if (name == "A") telecasts.back().link = AttributeText(node, "href");
    awaitingLink = false;
    return true;
  }
  if (name == "#text") {
    std::string text = NodeText(node);
    unsigned hours = 0;
    unsigned minutes = 0;
    if (std::sscanf(text.c_str(), "%2u:%2u ", &hours, &minutes) == 2) {
      telecasts.emplace_back();
      telecasts.back().time = std::move(text);
      awaitingLink = true;
    }
  }
  return true;
}

bool FirstChTelecastRecurser::Visit(const DomNode& node, std::int32_t) {
  const std::string name = NodeName(node);
  if (name == "BR") {
    separatorPending = true;
  } else if (name == "P") {
    return false;
  } else if (name == "#text") {
    if (separatorPending) target += "| ";
    target += NodeText(node);
    separatorPending = false;
  }
  return true;
}

std::string FirstChDateText(const DayDate& date) {
  char text[64];
  std::snprintf(text, sizeof text, "%u.%2u.%u", date.day, date.month, date.year);
  return text;
}

void ReadFirstChDay(const std::string& baseAddress, RunContext& context, ChannelEntry& entry) {
  if (!SiteReaderOn(entry)) return;
  context.label = "First Channel";

  std::vector<FirstChTelecast> telecasts;
  FirstChDayRecurser dayRecurser(telecasts);
  const std::string dayAddress =
      baseAddress + "/owa/win/one_wap.shed?inzone=0&p_date=" + FirstChDateText(*context.date);
  if (!ReadSitePage(context, dayAddress, dayRecurser)) return;

  // The site links its telecast pages with whole addresses.
  ReadTelecastPages<FirstChTelecastRecurser>(
      context, telecasts, [](const std::string& link) { return std::optional<std::string>(link); });

  SiteAnnounceBlock block(context, entry);
  for (const FirstChTelecast& telecast : telecasts) {
    if (telecast.time.empty() || telecast.pageText.empty()) continue;
    ScheduleFile& out = block.NextItem();
    out << telecast.time << "\n" << telecast.pageText << "\n";
  }
}

}  // namespace tvsched
