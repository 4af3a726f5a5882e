#pragma once

#include <chrono>
#include <functional>
#include <random>
#include <string>

#include "page/cancel_signal.h"
#include "page/code_page.h"
#include "page/dom_node.h"
#include "page/host_politeness.h"
#include "page/html_engine.h"
#include "page/http_client.h"
#include "page/page_source.h"
#include "page/page_store.h"

namespace tvsched {

// How hard the loader tries for one page.
struct RetryPolicy {
  int maxTries = 30;
  // Before the second try; doubled, with jitter, for each further try, up to kMaxPause. Zero
  // turns the pauses off.
  std::chrono::milliseconds firstPause{500};
  std::chrono::seconds pageTimeout{300};  // over all the tries of one page

  static constexpr std::chrono::seconds kMaxPause{30};
  static constexpr std::chrono::seconds kMaxRetryAfter{120};
};

struct LoadResult {
  DomNode root;  // the page's body element when loaded
  LoadOutcome outcome = LoadOutcome::Lost;
  std::string reason;
};

// Turns addresses into parsed pages, one page at a time: downloads with up to 30 tries while a
// try may still bring the page, pausing before each new try, converts the bytes to UTF-8 and
// parses them. A page is read in the character set it declares, else in the caller's.
class PageLoader final : public PageSource {
 public:
  using LossReport = std::function<void(const std::string& url, const std::string& reason)>;

  PageLoader(HttpClient& client, const CancelSignal& cancel, HostPoliteness& hosts,
             RetryPolicy policy = {});

  // Told of every page lost after its tries.
  void SetLossReport(LossReport report) { lossReport_ = std::move(report); }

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
  LoadResult LoadReusable(const std::string& url, CodePage codePage, const std::string& context) {
    return Load({url, codePage, true, context});
  }
  DomNode LoadReusablePage(const std::string& url, const std::string& context) {
    return LoadReusable(url, CodePage::Utf8, context).root;
  }

  // The page's body element, or an empty node when the page did not come.
  DomNode LoadPage(const std::string& url, CodePage codePage) { return Load(url, codePage).root; }

 private:
  std::chrono::steady_clock::duration PauseBefore(int tryNumber);
  // Waits until the host takes requests again; false when a cancel came first.
  bool WaitForHost(const std::string& host);

  HttpClient& client_;
  const CancelSignal& cancel_;
  HostPoliteness& hosts_;
  RetryPolicy policy_;
  LossReport lossReport_;
  PageStore* store_ = nullptr;
  bool refresh_ = false;
  HtmlEngine engine_;
  std::minstd_rand jitter_;
};

}  // namespace tvsched
