#include "sites/universal_reader.h"

#include <cstdio>

#include "page/site_address.h"
#include "sites/site_day.h"

namespace tvsched {

bool UniversalDayRecurser::Visit(const DomNode& node, std::int32_t depth) {
  if (rowDepth >= depth) rowDepth = 0;  // the walk has left the row
  const std::string name = NodeName(node);
  if (rowDepth == 0) {
    if (name == "TR" && AttributeText(node, "class") == "summary-item") rowDepth = depth;
    field = 0;
    return true;
  }

  if (name == "TD") {
    if (AttributeText(node, "class") == "start-time") field = 1;
  } else if (name == "H4") {
    field = 2;
  } else if (name == "A") {
    if (field == 2) {
      if (!telecasts.empty()) telecasts.back().link = AttributeText(node, "href");
    } else {
      field = 0;
    }
  } else if (name == "P") {
    if (AttributeText(node, "class") == "description") field = 3;
  } else if (name == "#text") {
    if (field == 1) {
      telecasts.emplace_back();
      telecasts.back().time = NodeText(node);
    } else if (field != 0 && !telecasts.empty()) {
      UniversalTelecast& last = telecasts.back();
      (field == 2 ? last.title : last.description) = NodeText(node);
    }
    field = 0;
  } else {
    field = 0;
  }
  return true;
}

bool UniversalTelecastRecurser::Visit(const DomNode& node, std::int32_t depth) {
  if (containerDepth != 0 && containerDepth >= depth) return false;  // past the container
  const std::string name = NodeName(node);
  if (containerDepth == 0) {
    if (name == "DIV" && AttributeText(node, "class") == "inner-container") containerDepth = depth;
    return true;
  }
  if (name == "P") {
    inParagraph = true;
    return true;
  }
  if (name == "#text" && inParagraph) {
    target = NodeText(node);
    return false;
  }
  return true;
}

std::string UniversalDateText(const DayDate& date) {
  char text[64];
  std::snprintf(text, sizeof text, "year/%u/month/%2u/day/%u", date.year, date.month, date.day);
  return text;
}

void ReadUniversalDay(const std::string& baseAddress, RunContext& context, ChannelEntry& entry,
                      const char* label) {
  if (!SiteReaderOn(entry)) return;
  context.label = label;

  std::vector<UniversalTelecast> telecasts;
  UniversalDayRecurser dayRecurser(telecasts);
  const std::string dayAddress = baseAddress + "/schedule/" + UniversalDateText(*context.date);
  if (!ReadSitePage(context, dayAddress, dayRecurser)) return;

  ReadTelecastPages<UniversalTelecastRecurser>(
      context, telecasts, [&](const std::string& link) { return SiteAddress(baseAddress, link); });

  SiteAnnounceBlock block(context, entry);
  for (const UniversalTelecast& telecast : telecasts) {
    if (telecast.time.empty()) continue;
    if (telecast.title.empty() && telecast.description.empty() && telecast.pageText.empty()) {
      continue;
    }
    ScheduleFile& out = block.NextItem();
    out << telecast.time << " " << telecast.title << "\n";
    WriteNote(out, telecast.description);
    WriteNote(out, telecast.pageText);
  }
}

}  // namespace tvsched
