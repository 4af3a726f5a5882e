#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "html/dom_node.h"
#include "html/html_engine.h"
#include "net/host_politeness.h"
#include "net/http_client.h"
#include "page/page_source.h"
#include "page/page_store.h"
#include "text/code_page.h"
#include "util/cancel_signal.h"
#include "util/page_budget.h"

namespace tvsched {

// How hard the loader tries for one page.
struct RetryPolicy {
  int maxTries = 30;
  // Before the second try; doubled, with jitter, for each further try, up to kMostRetryPause
  // (net/retry_pause.h). Zero turns the pauses off.
  std::chrono::milliseconds firstPause{500};
  std::chrono::seconds pageTimeout{300};  // over all the tries of one page

  static constexpr std::chrono::seconds kMaxRetryAfter{120};
};

struct LoadResult {
  DomNode root;  // the page's body element when loaded
  LoadOutcome outcome = LoadOutcome::Lost;
  std::string reason;
};

// A wait of more than two seconds before a try: the last try of the host that failed (`url`, why),
// and when the next try comes. `own` when that try was the waiting page's own (its `tries`th).
struct WaitNotice {
  std::string host;  // as a user writes it (HostPoliteness::HostName)
  std::string url;
  std::string reason;
  bool own = false;
  int tries = 0;
  long seconds = 0;
};

// Turns addresses into parsed pages, one page at a time: downloads with up to 30 tries while a
// try may still bring the page (3 when no connection can be made), pausing before each new try,
// converts the bytes to UTF-8 and parses them. A page is read in the character set it
// declares, else in the caller's. An address is tried in one set of tries per run: once lost,
// it is given as lost without asking; a page of a host that is down is not asked for (see
// HostPoliteness for what the loaders share).
class PageLoader final : public PageSource {
 public:
  using WaitReport = std::function<void(const WaitNotice&)>;
  static constexpr std::chrono::seconds kToldWait{2};

  PageLoader(HttpClient& client, const CancelSignal& cancel, HostPoliteness& hosts,
             RetryPolicy policy = {});

  // Told once for each page that waits more than two seconds before a try.
  void SetWaitReport(WaitReport report) { waitReport_ = std::move(report); }

  // The pages this loader downloads and parses count against `budget` from now on (see
  // PageBudget). A reader must not keep a page while it loads the next (none does): the next
  // one could wait for the memory that the first holds.
  void SetBudget(PageBudget* budget) {
    budget_ = budget;
    engine_.SetBudget(budget);
  }

  // Pages go to `store`, and come from it: a listing page is always asked for, with the stored
  // copy's validators so that a 304 brings the stored copy back; a reusable page (see
  // LoadReusable) is taken from the store without asking. `refresh` asks for everything anew
  // and still keeps what came. No store, no keeping.
  void SetStore(PageStore* store, bool refresh) {
    store_ = store;
    refresh_ = refresh;
  }

  // The body as it came: downloaded, or the stored copy that stands in for it (a fresh one of
  // a reusable page, or one the server says has not changed). A body downloaded anew carries
  // the stored copy's records when its bytes are the stored bytes.
  PageBody Fetch(const PageRequest& request) override;
  DomNode Parse(const PageRequest& request, const PageBody& body) override {
    return ParseBody(engine_, request, body);
  }
  void KeepRecords(const PageRequest& request, const PageBody& body) override {
    if (store_ && body.keepsRecords) store_->Keep(StoreKey(request), body.page);
  }
  void Forget(const PageRequest& request) override {
    if (store_) store_->Forget(StoreKey(request));
  }
  void CommitStore() override {
    if (store_) store_->Commit();
  }

  // Fetches and parses.
  LoadResult Load(const PageRequest& request);
  // `declarationWins` false reads the page in `codePage` whatever it declares.
  LoadResult Load(const std::string& url, CodePage codePage, bool declarationWins = true) {
    return Load({url, codePage, declarationWins, std::nullopt});
  }

  // A page whose content does not change while `context` (what links to it) stays the same: a
  // fresh stored copy with the same context is used without a request.
  LoadResult LoadReusable(const std::string& url, CodePage codePage, const std::string& context,
                          PageKind kind = PageKind::Announce) {
    return Load({url, codePage, true, context, kind});
  }
  DomNode LoadReusablePage(const std::string& url, const std::string& context) {
    return LoadReusable(url, CodePage::Utf8, context).root;
  }

  // The page's body element, or an empty node when the page did not come.
  DomNode LoadPage(const std::string& url, CodePage codePage) { return Load(url, codePage).root; }

 private:
  struct Tries;
  // The tries of one page, into `page`.
  PageBody Download(const PageRequest& asked, const std::string& key,
                    std::optional<StoredPage>& stored, PageBody page);
  // A page of a host that is down: lost without a try.
  PageBody NotAsked(const std::string& host);
  // Whether the page gets another try after its last one, and until when its host is held
  // back: the longer of our own pause and the one the server asks for; a Retry-After also holds
  // the host back when this page gets no further try.
  bool PlanNextTry(const HostPoliteness::Turn& turn, const Tries& tries,
                   std::chrono::steady_clock::time_point& holdUntil);
  // The body of a try that answered: the stored copy when nothing changed (kept as it is, with
  // its records), else the new bytes, kept in the store.
  PageBody Arrived(const HttpResult& last, const std::string& key, const std::string* context,
                   std::optional<StoredPage>& stored, PageBody page);
  // Why the page was lost, after its last try.
  std::string LostReason(const Tries& tries) const;
  std::chrono::steady_clock::duration PauseBefore(int tryNumber);
  // Tells the wait report when the host holds the next try back for long.
  void TellWait(const std::string& host, const std::string& url, int made, bool& told);

  HttpClient& client_;
  const CancelSignal& cancel_;
  HostPoliteness& hosts_;
  RetryPolicy policy_;
  WaitReport waitReport_;
  PageBudget* budget_ = nullptr;
  PageStore* store_ = nullptr;
  bool refresh_ = false;
  HtmlEngine engine_;
  std::minstd_rand jitter_;
};

}  // namespace tvsched
