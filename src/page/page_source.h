#pragma once

#include <memory>
#include <optional>
#include <string>

#include "html/dom_node.h"
#include "net/page_kind.h"
#include "page/page_store.h"
#include "text/code_page.h"
#include "util/page_budget.h"

namespace tvsched {

class HtmlEngine;

enum class LoadOutcome {
  Loaded,
  Lost,           // tried and not loaded; `reason` says why
  NotWebAddress,  // not an http or https address: nothing was asked for
  Cancelled,
};

// A page a reader asks for, and how its bytes are to be read.
struct PageRequest {
  std::string url;
  CodePage codePage = CodePage::Utf8;
  bool declarationWins = true;  // false reads the page in `codePage` whatever it declares
  // For a page whose content does not change while what links to it stays the same: that link.
  // A fresh stored copy with the same context is used without a request.
  std::optional<std::string> context;
  PageKind kind = PageKind::Listing;
};

// The request of a page that is read anew each time, in UTF-8 unless it declares otherwise.
inline PageRequest PageAt(std::string url) {
  return {std::move(url), CodePage::Utf8, true, std::nullopt};
}

// Whether a stored copy of the requested page is used without a request: a fresh one of a
// reusable page, linked from the same context.
inline bool StandsIn(const StoredPage& stored, const PageRequest& request) {
  return request.context && stored.fresh && stored.context == *request.context;
}

// Where a store keeps the page: a reusable page once for each thing that links to it, as the
// same announce page may stand for a programme on every day.
std::string StoreKey(const PageRequest& request);

// A page's bytes as they came, before they are parsed.
struct PageBody {
  LoadOutcome outcome = LoadOutcome::Lost;
  std::string reason;
  // The bytes and what a store keeps with them; `records` holds what a reader made of the same
  // bytes before, as it was stored (or nothing).
  StoredPage page;
  bool keepsRecords = false;  // a store keeps what a reader makes of the bytes
  bool stoodIn = false;       // a stored copy, used without asking the site
  // Not asked for, as its host is down (it counts as lost): the host as a user writes it, and
  // why it is down.
  std::string downHost;
  std::string downReason;
  // What the bytes hold of the run's page budget, while the body is kept.
  std::shared_ptr<PageBudget::Claim> memory;
};

// Where readers get their pages: a page loader, or the run's loaders shared by its readers.
class PageSource {
 public:
  virtual ~PageSource() = default;

  // A page that will be asked for soon, in the order of these calls: a source may load it
  // meanwhile.
  virtual void Expect(const PageRequest& /*request*/) {}
  virtual PageBody Fetch(const PageRequest& request) = 0;
  // The tree of a loaded body, on this source's engine: its body element, or an empty node.
  virtual DomNode Parse(const PageRequest& request, const PageBody& body) = 0;
  // Keeps the body with `body.page.records`, beside the page in the store (if any).
  virtual void KeepRecords(const PageRequest& /*request*/, const PageBody& /*body*/) {}
  // Keeps nothing of the page that came for `request`: the store holds the copy it held before.
  virtual void Forget(const PageRequest& /*request*/) {}
  // Ends a unit of work for the store (see PageStore::Commit).
  virtual void CommitStore() {}
  // A page that came and could not be read (its memory could not be had): told as lost.
  virtual void Lost(const PageRequest& /*request*/, const std::string& /*reason*/) {}
};

// What a reader made of one page, for the run to count: whether the site gave it in this run (it
// loaded, and no stored copy stood in for it), and whether it held what every page of its kind
// holds as its reader reads it (its landmarks; see the readers).
struct PageRead {
  std::string url;
  PageKind kind = PageKind::Listing;
  bool fromSite = false;
  bool understood = false;
};

// Parses `body` on `engine`: in the character set the page declares (unless the request says
// otherwise), else in the request's.
DomNode ParseBody(HtmlEngine& engine, const PageRequest& request, const PageBody& body);

}  // namespace tvsched
