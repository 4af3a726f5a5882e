#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "page/page_source.h"
#include "records/day_date.h"
#include "records/kept_records.h"
#include "records/records.h"
#include "sites/site_definition.h"
#include "sites/site_rules.h"
#include "util/cancel_signal.h"

namespace tvsched {

// What a channel site reader gets from the run: the pages, the cancel flag, and a word after
// each page it has read (the run counts it, shows its progress and counts the pages that were
// not understood).
struct SiteReading {
  PageSource& pages;
  const CancelSignal& cancel;
  std::function<void(const PageRead&)> pageRead;
};

// A telecast page that was asked for, the landmarks it held and whether it was understood (its
// text is the telecast's "page" field).
struct TelecastPageRead {
  std::string url;
  LoadOutcome outcome = LoadOutcome::Lost;
  std::string reason;  // why it did not load
  std::uint32_t landmarks = 0;
  bool understood = false;
};

// One day of a channel site as its pages gave it: the day page and, for each of its telecasts,
// its own page (none: the telecast has no link, or one that leads off the site, or the page was
// not read before a cancel).
struct SiteDayPages {
  std::string dayUrl;
  LoadOutcome dayOutcome = LoadOutcome::Lost;
  std::string dayReason;  // why it did not load
  SiteDayPage day;
  std::vector<std::optional<TelecastPageRead>> pages;
};

// Reads one day of a site: its day page (at `dayUrl`, or the definition's address on the site
// at `base` for `date`), then, until a cancel, the page of each telecast whose link leads to one
// on the site. A page that did not come is read as nothing and still told. A day keeps no more
// telecasts than its bound (see settle.h), nor are more pages asked for.
SiteDayPages ReadSiteDayPages(const SiteDefinition& site, SiteReading& reading,
                              const std::string& base, const DayDate& date,
                              const std::optional<std::string>& dayUrl = std::nullopt);

// The items of a day's telecasts, as schedule.new and the guides show them.
SiteDay SiteDayOf(const SiteDefinition& site, const SiteDayPages& pages);

// Both: what the run reads of one channel site's day.
SiteDay ReadSiteDay(const SiteDefinition& site, SiteReading& reading, const std::string& base,
                    const DayDate& date);

}  // namespace tvsched
