#include "sites/hallmark_reader.h"

#include <cstdio>

#include "page/site_address.h"
#include "sites/site_day.h"

namespace tvsched {

bool HallmarkDayRecurser::Visit(const DomNode& node, std::int32_t depth) {
  if (rowDepth >= depth) rowDepth = 0;  // the walk has left the cell
  const std::string name = NodeName(node);
  if (rowDepth == 0) {
    if (name == "TD" && AttributeText(node, "class") == "listing2") rowDepth = depth;
    field = 0;
    return true;
  }

  if (name == "DIV") {
    const std::string cls = AttributeText(node, "class");
    if (cls == "listings_time") {
      field = 1;
    } else if (cls == "h1") {
      field = 2;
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
      field = 0;
    } else if (field == 2) {
      if (!telecasts.empty()) telecasts.back().title = NodeText(node);
      field = 3;
    } else if (field == 3) {
      if (!telecasts.empty()) telecasts.back().description = NodeText(node);
      field = 0;
    }
  } else {
    field = 0;
  }
  return true;
}

bool HallmarkTelecastRecurser::Visit(const DomNode& node, std::int32_t depth) {
  if (containerDepth != 0 && containerDepth >= depth) return false;  // past the container
  const std::string name = NodeName(node);
  if (containerDepth == 0) {
    if (name == "DIV" && AttributeText(node, "id") == "copy_area") containerDepth = depth;
    return true;
  }
  if (name == "DIV" || name == "BR" || name == "TABLE" || name == "SPAN") {
    separatorPending = true;
  } else if (name == "#text") {
    if (separatorPending) target += "| ";
    target += NodeText(node);
    separatorPending = false;
  }
  return true;
}

std::string HallmarkDateText(const DayDate& date) {
  char text[64];
  std::snprintf(text, sizeof text, "%2u-%s-%u", date.day, date.monthName, date.year);
  return text;
}

void ReadHallmarkDay(const std::string& baseAddress, RunContext& context, ChannelEntry& entry) {
  if (!SiteReaderOn(entry)) return;
  context.label = "Hallmark";

  std::vector<HallmarkTelecast> telecasts;
  HallmarkDayRecurser dayRecurser(telecasts);
  const std::string dayAddress =
      baseAddress + "/listings_by_day.aspx?Day=" + HallmarkDateText(*context.date);
  if (!ReadSitePage(context, dayAddress, dayRecurser)) return;

  ReadTelecastPages<HallmarkTelecastRecurser>(
      context, telecasts, [&](const std::string& link) { return SiteAddress(baseAddress, link); });

  SiteAnnounceBlock block(context, entry);
  for (const HallmarkTelecast& telecast : telecasts) {
    if (telecast.time.empty()) continue;
    if (telecast.title.empty() && telecast.description.empty() && telecast.pageText.empty()) {
      continue;
    }
    ScheduleFile& out = block.NextItem();
    out << telecast.time << " " << telecast.title << "\n";
    // The listing's short text stands in only for a page that gave nothing.
    WriteNote(out, telecast.pageText.empty() ? telecast.description : telecast.pageText);
  }
}

}  // namespace tvsched
