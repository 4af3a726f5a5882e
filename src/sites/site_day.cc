#include "sites/site_day.h"

#include "text/narrow_text.h"

namespace tvsched {

namespace {

// Loads one page of a site, reads it with `read(root, records)` (or takes what the same reader
// made of the same bytes before, see ReadKept) and drops the page; then tells the run. A
// telecast page gives the context it is linked from, so that a stored copy can stand in for it.
template <typename Records, typename Read>
KeptRead<Records> ReadSitePage(SiteReading& reading, const PageRequest& request,
                               const std::string& reader, Read&& read) {
  KeptRead<Records> kept = ReadKept<Records>(reading.pages, request, reader, read);
  reading.pageRead(kept.Told(request));
  return kept;
}

}  // namespace

SiteDayPages ReadSiteDayPages(const SiteDefinition& site, SiteReading& reading,
                              const std::string& base, const DayDate& date,
                              const std::optional<std::string>& dayUrl) {
  // The readers are named by the definition's bytes: records that another definition made of
  // the same page are not taken.
  const std::string name = "site " + site.digest;
  SiteDayPages read;
  read.dayUrl = dayUrl.value_or(DayPageAddress(site, base, date));
  KeptRead<SiteDayPage> day = ReadSitePage<SiteDayPage>(
      reading, PageAt(read.dayUrl), name + " day", [&site](const DomNode& root, SiteDayPage& page) {
        SiteDayVisitor visitor(site, page);
        Walk(root, visitor);
        visitor.Finish();
      });
  read.dayOutcome = day.outcome;
  read.dayReason = std::move(day.reason);
  read.day = std::move(day.records);
  std::vector<SiteTelecast>& telecasts = read.day.telecasts;
  read.pages.resize(telecasts.size());
  if (!site.page) return read;
  // The telecast pages are all known now: the source may load them while they are read.
  // A telecast page's context: the day, then the telecast's time and title.
  const std::string dayContext = base + "\n" + DayHeading(date) + "\n";
  std::vector<std::optional<PageRequest>> requests(telecasts.size());
  for (std::size_t i = 0; i < telecasts.size() && i < kMaxProgrammesPerDay; ++i) {
    const std::vector<std::string>& fields = telecasts[i].fields;
    const std::string& link = fields[kLinkField];
    if (link.empty()) continue;
    const std::optional<std::string> address =
        TelecastPageAddress(*site.page, base, ToNarrow(link));
    if (!address) continue;
    requests[i] = PageRequest{*address, CodePage::Utf8, true,
                              dayContext + fields[kTimeField] + "\n" + fields[kTitleField],
                              PageKind::Telecast};
    reading.pages.Expect(*requests[i]);
  }
  const std::string telecastReader = name + " telecast";
  for (std::size_t i = 0; i < telecasts.size(); ++i) {
    if (reading.cancel.requested()) break;
    if (!requests[i]) continue;
    KeptRead<SiteTelecastPage> page =
        ReadSitePage<SiteTelecastPage>(reading, *requests[i], telecastReader,
                                       [&site](const DomNode& root, SiteTelecastPage& text) {
                                         SitePageVisitor visitor(*site.page, text);
                                         Walk(root, visitor);
                                         visitor.Finish();
                                       });
    read.pages[i] = TelecastPageRead{requests[i]->url, page.outcome, std::move(page.reason),
                                     page.records.landmarks, page.records.understood};
    telecasts[i].fields[kPageField] = std::move(page.records.text);
  }
  return read;
}

SiteDay SiteDayOf(const SiteDefinition& site, const SiteDayPages& pages) {
  SiteDay day;
  day.form = site.form;
  day.zone = site.zone;
  for (const SiteTelecast& telecast : pages.day.telecasts) {
    day.items.push_back(ItemOf(site, telecast.fields));
  }
  return day;
}

SiteDay ReadSiteDay(const SiteDefinition& site, SiteReading& reading, const std::string& base,
                    const DayDate& date) {
  return SiteDayOf(site, ReadSiteDayPages(site, reading, base, date));
}

}  // namespace tvsched
