#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "html/dom_node.h"
#include "html/markup_match.h"
#include "html/page_visitor.h"
#include "net/site_address.h"
#include "page/page_source.h"
#include "records/day_date.h"
#include "records/kept_records.h"
#include "records/records.h"
#include "text/narrow_text.h"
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

// What the driver keeps of a family's day page and of a telecast page: what the family's
// visitor read, and whether the page held the family's landmarks (see ReadSiteDay).
template <typename Telecast>
struct SiteDayPage {
  std::vector<Telecast> telecasts;
  bool understood = false;
};
struct SiteTelecastPage {
  std::string text;
  bool understood = false;
};

// Loads one page of a channel site (UTF-8), reads it with `read(root, records)` (or takes what
// the same reader made of the same bytes before, see ReadKept) and drops the page; then tells
// the run. A page that did not come is read as nothing and still told. A telecast page gives
// the context it is linked from, so that a stored copy can stand in for it.
template <typename Records, typename Read>
Records ReadSitePage(SiteReading& reading, const PageRequest& request, std::string_view reader,
                     Read&& read) {
  KeptRead<Records> kept = ReadKept<Records>(reading.pages, request, reader, read);
  reading.pageRead(kept.Told(request));
  return std::move(kept.records);
}

// Whether the page holds the listing block with no `row` element in it: a day with nothing on.
bool HoldsEmptyListing(const DomNode& root, const Landmark& listing, std::string_view row);

// One day of a channel site family: its day page, then, until a cancel, the page of each telecast
// that has a link. A family gives only its page shapes:
//   kName               the family's name, which names its readers
//   Telecast            one telecast of the day page, with `link` and `pageText`
//   DayVisitor          fills a std::vector<Telecast> from the day page
//   TelecastVisitor     fills a telecast's pageText from its page
//   DayAddress(base, date), PageAddress(base, link): the addresses (none: the telecast is
//                       passed over); `link` is narrow text, as it is asked for
//   Item(telecast)      the item that schedule.new and the other writers show
//   kForm               how the items are shown
// and its landmarks, what the site's pages always hold when their markup is the one the family
// reads:
//   kListing, kRow      the day page's listing block (none: the page has no markup of its own)
//                       and the element its telecasts are rows of. A day page is understood
//                       when it gave a telecast, or holds the listing block with no row in it.
//   kTelecastText       the block of a telecast page that holds its text; a telecast page is
//                       understood when it holds it (a show may have no text: the run tells
//                       only a site none of whose telecast pages held it).
template <typename Family>
SiteDay ReadSiteDay(SiteReading& reading, const std::string& base, const DayDate& date) {
  using DayPage = SiteDayPage<typename Family::Telecast>;
  const std::string name = Family::kName;
  std::vector<typename Family::Telecast> telecasts =
      ReadSitePage<DayPage>(reading, PageAt(Family::DayAddress(base, date)), name + " day",
                            [](const DomNode& root, DayPage& read) {
                              typename Family::DayVisitor day(read.telecasts);
                              Walk(root, day);
                              read.understood =
                                  !read.telecasts.empty() ||
                                  HoldsEmptyListing(root, Family::kListing, Family::kRow);
                            })
          .telecasts;
  // The telecast pages are all known now: the source may load them while they are read. A day
  // keeps no more telecasts than its bound (see settle.h), nor are more pages asked for.
  std::vector<std::optional<PageRequest>> requests(telecasts.size());
  for (std::size_t i = 0; i < telecasts.size() && i < kMaxProgrammesPerDay; ++i) {
    const typename Family::Telecast& telecast = telecasts[i];
    if (telecast.link.empty()) continue;
    const std::optional<std::string> address = Family::PageAddress(base, ToNarrow(telecast.link));
    if (!address) continue;
    const SiteItem item = Family::Item(telecast);
    requests[i] = PageRequest{*address, CodePage::Utf8, true,
                              base + "\n" + DayHeading(date) + "\n" + item.time + "\n" + item.title,
                              PageKind::Telecast};
    reading.pages.Expect(*requests[i]);
  }
  for (std::size_t i = 0; i < telecasts.size(); ++i) {
    if (reading.cancel.requested()) break;
    if (!requests[i]) continue;
    telecasts[i].pageText =
        ReadSitePage<SiteTelecastPage>(reading, *requests[i], name + " telecast",
                                       [](const DomNode& root, SiteTelecastPage& read) {
                                         typename Family::TelecastVisitor page(read.text);
                                         Walk(root, page);
                                         read.understood =
                                             !FindLandmark(root, Family::kTelecastText).empty();
                                       })
            .text;
  }
  SiteDay read;
  read.form = Family::kForm;
  for (const typename Family::Telecast& telecast : telecasts) {
    read.items.push_back(Family::Item(telecast));
  }
  return read;
}

// What the families' day page visitors share: the telecasts they fill, and the field of a
// telecast that the next text of the page goes to (null: none). A time text opens a telecast;
// the other texts, and the title's link, fill the last one opened (a text before the first time
// is passed over). A family whose page holds its telecasts in blocks (rows, cells) marks each
// block as it enters it: when the walk leaves the block, no text is awaited any more.
template <typename Telecast>
class DayPageVisitor : public PageVisitor {
 public:
  using Field = std::string Telecast::*;
  explicit DayPageVisitor(std::vector<Telecast>& telecasts) : telecasts_(telecasts) {}

  bool Leave(const DomNode& node, std::int32_t /*depth*/) override {
    if (block_.Leaving(node)) field_ = nullptr;
    return true;
  }

 protected:
  // An A: the title's link while the title's text is awaited; else no text is awaited any more.
  void TitleLink(const DomNode& a) {
    if (field_ != &Telecast::title) {
      field_ = nullptr;
    } else if (!telecasts_.empty()) {
      telecasts_.back().link = AttributeValue(a, "href");
    }
  }

  // A text: into the awaited field; then `next` is awaited.
  void PutText(const DomNode& text, Field next = nullptr) {
    if (field_ == &Telecast::time) {
      telecasts_.emplace_back().time = NodeValue(text);
    } else if (field_ && !telecasts_.empty()) {
      telecasts_.back().*field_ = NodeValue(text);
    }
    field_ = next;
  }

  std::vector<Telecast>& telecasts_;
  Field field_ = nullptr;
  InsideElement block_;
};

// What the families' telecast page visitors share: the telecast's page text they fill. A family
// whose page holds the text in one container marks it as the walk enters it; the walk ends as it
// leaves it.
class TelecastPageVisitor : public PageVisitor {
 public:
  explicit TelecastPageVisitor(std::string& pageText) : target_(pageText) {}

  bool Leave(const DomNode& node, std::int32_t /*depth*/) override {
    return !container_.Leaving(node);
  }

 protected:
  std::string& target_;
  InsideElement container_;
};

// The rule of the families whose telecast links are addresses on their own site.
struct LinksOnTheSite {
  static std::optional<std::string> PageAddress(const std::string& base, const std::string& link);
};

// The notes of an item: those of `texts` that are not empty, in order.
std::vector<std::string> Notes(std::initializer_list<const std::string*> texts);

}  // namespace tvsched
