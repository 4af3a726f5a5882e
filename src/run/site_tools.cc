/*
 * Answers two command-line requests: listing the site definitions in use with the channels they
 * read, and trying one definition file on one day of a site. Both write their results to `out`,
 * send errors to the console and return the exit status. A trial settles its definition, address
 * and date before it reads a page, so a mistake in these ends with the bad-setup status. It then
 * prints a line for each telecast, and last what the pages lacked, working from the landmark masks
 * and the outcomes that the page reading gave back.
 */
#include "run/site_tools.h"

#include <algorithm>

#include "net/site_address.h"
#include "page/page_dump.h"
#include "records/day_date.h"
#include "records/site_zone.h"
#include "run/exit_status.h"
#include "sites/shipped_sites.h"
#include "sites/site_catalog.h"
#include "sites/site_day.h"
#include "units/channel_sites.h"
#include "util/url.h"

namespace tvsched {

namespace {

// Only the key is compared, so a definition from a file counts as replacing a built-in one as soon
// as it shares its key.
bool Shipped(const std::string& key) {
  const auto sites = ShippedSites();
  return std::any_of(sites.begin(), sites.end(),
                     [&](const ShippedSite& site) { return site.key == key; });
}

// Where a definition comes from, as --sites says it.
std::string SourceText(const SiteDefinition& site) {
  // Tested first, so that a built-in definition is not said to stand in place of itself.
  if (site.source == kBuiltIn) return kBuiltIn;
  return site.source + (Shipped(site.key) ? " (in place of the built-in one)" : "");
}

// The landmarks of a kind of page that the pages read did not hold, each with the count of pages
// that lacked it: "no DIV class="side-recap" on 2 of 6 telecast pages (the first:
// http://...)".
std::vector<std::string> Missing(const std::vector<NodeMatch>& landmarks,
                                 const std::vector<std::pair<std::uint32_t, std::string>>& pages,
                                 const std::string& kind) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < landmarks.size(); ++i) {
    std::size_t lacking = 0;
    std::string first;
    for (const auto& [held, url] : pages) {
      // Bit i of a page's mask stands for landmarks[i], so both must keep the same order, and
      // there is room for 32 landmarks. With three landmarks, a mask of 5 (binary 101) means that
      // the second was not found.
      if (held & (std::uint32_t{1} << i)) continue;
      if (lacking++ == 0) first = url;
    }
    // Also the way out when `pages` is empty: with no page read, no landmark is reported as
    // missing.
    if (lacking == 0) continue;
    std::string line = "no " + ConsoleText(landmarks[i].shown) + " on ";
    if (pages.size() == 1) {
      line += "the " + kind;
    } else {
      line += std::to_string(lacking) + " of " + std::to_string(pages.size()) + " " + kind +
              "s (the first: " + EncodeUrl(first) + ")";
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// The site that an address names: the base address, and the day page unless the address is
// the base alone.
struct TrialPage {
  std::string base;
  std::optional<std::string> dayUrl;
};

std::optional<TrialPage> PageOf(const std::string& url) {
  // An address that is a base by itself leaves dayUrl empty, and the definition then decides the
  // day page.
  if (const auto base = BaseAddress(url)) return TrialPage{*base, std::nullopt};
  const std::optional<UrlParts> parts = SplitUrl(url);
  if (!parts) return std::nullopt;
  // The path is dropped and the rest goes through BaseAddress again, so both branches give a base
  // in the same form.
  const auto base = BaseAddress(std::string(parts->scheme) + "://" + std::string(parts->authority));
  if (!base) return std::nullopt;
  return TrialPage{*base, url};
}

}  // namespace

int ListSites(const Settings& settings, std::FILE* out, Console& console) {
  const Result<ChannelSitesInUse> read = ReadChannelSitesInUse(settings);
  if (!read) {
    console.Message(read.error());
    return kExitBadSetup;
  }
  for (const auto& definition : read->definitions) {
    std::string text = definition->key + ": " + ConsoleText(definition->name) + ", " +
                       SourceText(*definition) + "\n";
    for (const ChannelSite& site : read->sites) {
      // Sites are matched to their definition by identity, not by key, so both lists must come
      // from the same read.
      if (site.definition != definition) continue;
      text += "  " + site.channelId + " " + ConsoleText(site.label) + " at " + site.base;
      if (!site.addressSetting.empty()) text += " (" + site.addressSetting + ")";
      text += "\n";
    }
    std::fputs(text.c_str(), out);
  }
  return kExitOk;
}

int TrySite(const SiteTrial& trial, const Settings& settings, PageSource& pages,
            const CancelSignal& cancel, std::int64_t now, std::FILE* out, Console& console) {
  const Result<SiteDefinition> site = ReadSiteFile(trial.file);
  if (!site) {
    console.Message(site.error());
    return kExitBadSetup;
  }
  const std::optional<TrialPage> page = PageOf(trial.url);
  if (!page) {
    console.Message("--try-site reads an http or https address, not \"" + trial.url + "\"");
    return kExitBadSetup;
  }
  // Today in the site's zone, unless the trial names a date. settings.siteZone must be set even
  // then, because it is dereferenced here in either case.
  DayDate date = MakeDayDate(BaseTime(now, *settings.siteZone), 0, *settings.siteZone);
  if (trial.date) {
    const std::optional<DayDate> named = DayDateNamed(*trial.date);
    if (!named) {
      console.Message("--try-site reads a date as YYYY-MM-DD, not \"" + *trial.date + "\"");
      return kExitBadSetup;
    }
    date = *named;
  }

  // The callback for pages read does nothing, as a trial reports from the finished result.
  SiteReading reading{pages, cancel, [](const PageRead&) {}};
  const SiteDayPages read = ReadSiteDayPages(*site, reading, page->base, date, page->dayUrl);
  // Checked before the result is used, so a cancelled trial prints nothing and is not reported as
  // a load failure.
  if (cancel.requested()) return kExitPagesLost;
  std::fprintf(out, "day page %s\n", EncodeUrl(read.dayUrl).c_str());
  if (read.dayOutcome != LoadOutcome::Loaded) {
    console.Message("cannot load " + EncodeUrl(read.dayUrl) + ": " + read.dayReason);
    return kExitPagesLost;
  }
  bool lost = false;
  std::size_t asked = 0;
  std::size_t understood = 0;
  // The landmark mask and address of each telecast page that loaded. A page that failed to load
  // stays out, so its landmarks are not reported as missing.
  std::vector<std::pair<std::uint32_t, std::string>> telecastPages;
  for (std::size_t i = 0; i < read.day.telecasts.size(); ++i) {
    const SiteTelecast& telecast = read.day.telecasts[i];
    const SiteItem item = ItemOf(*site, telecast.fields);
    std::string line = ConsoleText(item.time) + " | " + ConsoleText(item.title) + " | ";
    // read.pages runs parallel to the telecasts; an empty entry means that no page was read for
    // this one.
    const std::optional<TelecastPageRead>& own = read.pages[i];
    if (own) {
      line += EncodeUrl(own->url);
      ++asked;
      if (own->outcome == LoadOutcome::Loaded) {
        telecastPages.emplace_back(own->landmarks, own->url);
        if (own->understood) ++understood;
      } else {
        console.Message("cannot load " + EncodeUrl(own->url) + ": " + own->reason);
        // A lost page does not end the trial: the other telecasts are still printed, and the flag
        // sets the exit status at the end.
        lost = true;
      }
    } else if (!telecast.fields[kLinkField].empty()) {
      line += "(not followed: " + ConsoleText(telecast.fields[kLinkField]) + ")";
    }
    for (const std::string& note : item.notes) line += " | " + ConsoleText(note);
    std::fprintf(out, "%s\n", line.c_str());
  }
  // `asked` includes the pages that failed to load, so it can be higher than the number of pages
  // judged below.
  std::fprintf(out, "%zu telecasts, %zu telecast pages read\n", read.day.telecasts.size(), asked);

  std::vector<std::string> lines;
  for (std::string& line :
       Missing(site->day.landmarks, {{read.day.landmarks, read.dayUrl}}, "day page")) {
    lines.push_back("landmark not found: " + line);
  }
  if (site->page) {
    for (std::string& line : Missing(site->page->landmarks, telecastPages, "telecast page")) {
      lines.push_back("landmark not found: " + line);
    }
  }
  // The run's rule: a day page that gave nothing and holds no empty listing, and a site none of
  // whose telecast pages held a landmark, are not understood.
  if (!read.day.understood) {
    lines.push_back(read.day.landmarks == 0
                        ? "the day page was not understood"
                        : "the day page was not understood: it gave no telecast, and its "
                          "landmark holds " +
                              ConsoleText(site->day.row->shown) + " elements");
  }
  // One understood page is enough. With 6 pages asked, 5 loaded and none understood this is false;
  // with no page loaded it is true, and only `lost` can tell of the failures.
  const bool pagesUnderstood = telecastPages.empty() || understood > 0;
  if (!pagesUnderstood) lines.push_back("no telecast page was understood");
  if (lines.empty()) lines.push_back("every landmark found");
  for (const std::string& line : lines) std::fprintf(out, "%s\n", line.c_str());
  // A missing landmark alone does not change the status: it is printed, but the trial still
  // succeeds if the pages loaded and were understood.
  return lost || !read.day.understood || !pagesUnderstood ? kExitPagesLost : kExitOk;
}

}  // namespace tvsched
