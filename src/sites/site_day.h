#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "page/cancel_signal.h"
#include "page/narrow_text.h"
#include "page/page_loader.h"
#include "page/page_visitor.h"
#include "page/site_address.h"
#include "schedule/day_date.h"
#include "schedule/records.h"

namespace tvsched {

// What a channel site reader gets from the run: the pages, the cancel flag, and a word after
// each page it has read (the run counts it and shows its progress).
struct SiteReading {
  PageLoader& loader;
  const CancelSignal& cancel;
  std::function<void()> pageRead;
};

// Loads one page of a channel site (UTF-8), walks `visitor` over it and drops the page; then
// tells the run. A page that did not come is walked as nothing and still told. A telecast page
// gives the `context` it is linked from, so that a stored copy can stand in for it.
void ReadSitePage(SiteReading& reading, const std::string& address, PageVisitor& visitor,
                  const std::string* context = nullptr);

// One day of a channel site family: its day page, then, until a cancel, the page of each telecast
// that has a link. A family gives only its page shapes:
//   Telecast            one telecast of the day page, with `link` and `pageText`
//   DayVisitor          fills a std::vector<Telecast> from the day page
//   TelecastVisitor     fills a telecast's pageText from its page
//   DayAddress(base, date), PageAddress(base, link): the addresses (none: the telecast is
//                       passed over); `link` is narrow text, as it is asked for
//   Item(telecast)      the item that schedule.new and the other writers show
//   kForm               how the items are shown
template <typename Family>
SiteDay ReadSiteDay(SiteReading& reading, const std::string& base, const DayDate& date) {
  std::vector<typename Family::Telecast> telecasts;
  typename Family::DayVisitor day(telecasts);
  ReadSitePage(reading, Family::DayAddress(base, date), day);
  std::size_t visited = 0;  // the day keeps no more telecasts than this (see settle.h)
  for (typename Family::Telecast& telecast : telecasts) {
    if (reading.cancel.requested() || visited++ == kMaxProgrammesPerDay) break;
    if (telecast.link.empty()) continue;
    const std::optional<std::string> address = Family::PageAddress(base, ToNarrow(telecast.link));
    if (!address) continue;
    typename Family::TelecastVisitor page(telecast.pageText);
    const SiteItem item = Family::Item(telecast);
    const std::string context =
        base + "\n" + DayHeading(date) + "\n" + item.time + "\n" + item.title;
    ReadSitePage(reading, *address, page, &context);
  }
  SiteDay read;
  read.form = Family::kForm;
  for (const typename Family::Telecast& telecast : telecasts) {
    read.items.push_back(Family::Item(telecast));
  }
  return read;
}

// The rule of the families whose telecast links are addresses on their own site.
struct LinksOnTheSite {
  static std::optional<std::string> PageAddress(const std::string& base, const std::string& link);
};

// The notes of an item: those of `texts` that are not empty, in order.
std::vector<std::string> Notes(std::initializer_list<const std::string*> texts);

}  // namespace tvsched
