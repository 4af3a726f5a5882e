#include "sites/spti_reader.h"

#include <cstdio>

#include "page/site_address.h"
#include "sites/site_day.h"

namespace tvsched {

bool SptiDayRecurser::Visit(const DomNode& node, std::int32_t) {
  const std::string name = NodeName(node);
  if (name == "TD") {
    field = AttributeText(node, "class") == "time" ? 1 : 0;
  } else if (name == "DIV") {
    const std::string cls = AttributeText(node, "class");
    if (cls == "schedule-title") {
      field = 2;
    } else if (cls == "program-meta") {
      field = 3;
    } else if (cls == "schedule-description") {
      field = 4;
    } else {
      field = 0;
    }
  } else if (name == "A") {
    if (field == 2) {
      if (!telecasts.empty()) telecasts.back().link = AttributeText(node, "href");
    } else {
      field = 0;
    }
  } else if (name == "#text") {
    if (field == 1) {
      telecasts.emplace_back();
      telecasts.back().time = NodeText(node);
    } else if (field != 0 && !telecasts.empty()) {
      SptiTelecast& last = telecasts.back();
      std::string& text = field == 2 ? last.title : field == 3 ? last.meta : last.description;
      text = NodeText(node);
    }
    field = 0;
  } else {
    field = 0;
  }
  return true;
}

bool SptiTelecastRecurser::Visit(const DomNode& node, std::int32_t) {
  const std::string name = NodeName(node);
  if (name == "DIV") {
    if (inRecap) return false;
    if (AttributeText(node, "class") == "side-recap") inRecap = true;
    return true;
  }
  if (name == "P") return true;
  if (name == "#text") {
    if (!inRecap) return true;
    target = NodeText(node);
    return false;
  }
  return !inRecap;
}

std::string SptiDateText(const DayDate& date) {
  char text[64];
  std::snprintf(text, sizeof text, "%02u/%2u/%u", date.month, date.day, date.year);
  return text;
}

void ReadSptiDay(const std::string& baseAddress, RunContext& context, ChannelEntry& entry,
                 const char* label) {
  if (!SiteReaderOn(entry)) return;
  context.label = label;

  std::vector<SptiTelecast> telecasts;
  SptiDayRecurser dayRecurser(telecasts);
  const std::string dayAddress =
      baseAddress + "/shows/schedule/ajax/" + SptiDateText(*context.date) + "/1";
  if (!ReadSitePage(context, dayAddress, dayRecurser)) return;

  ReadTelecastPages<SptiTelecastRecurser>(
      context, telecasts, [&](const std::string& link) { return SiteAddress(baseAddress, link); });

  SiteAnnounceBlock block(context, entry);
  for (const SptiTelecast& telecast : telecasts) {
    if (telecast.time.empty()) continue;
    if (telecast.title.empty() && telecast.meta.empty() && telecast.description.empty() &&
        telecast.pageText.empty()) {
      continue;
    }
    ScheduleFile& out = block.NextItem();
    out << telecast.time << " " << telecast.title << "\n";
    WriteNote(out, telecast.description);
    WriteNote(out, telecast.meta);
    WriteNote(out, telecast.pageText);
  }
}

}  // namespace tvsched
