#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "page/page_source.h"
#include "run/console.h"
#include "settings/settings.h"
#include "util/cancel_signal.h"

namespace tvsched {

// --sites: prints the site definitions in use, where each comes from and the channels it reads
// with their sites' addresses. Gives the exit status.
int ListSites(const Settings& settings, std::FILE* out, Console& console);

// What --try-site reads: the definition's file, the page (a day page, or the site's address
// alone for the definition's day page of `date`) and the day ("2010-03-05"; none: today).
struct SiteTrial {
  std::string file;
  std::string url;
  std::optional<std::string> date;
};

// --try-site: reads one day of a site with one definition, and prints each telecast it finds on
// a line (time, title, link, notes as they would join a programme), their count and the
// landmarks the pages did not hold. Gives the exit status: 3 when a page did not load or was
// not understood as a run counts it (the day page, or every telecast page).
int TrySite(const SiteTrial& trial, const Settings& settings, PageSource& pages,
            const CancelSignal& cancel, std::int64_t now, std::FILE* out, Console& console);

}  // namespace tvsched
