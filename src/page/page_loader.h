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

enum class LoadOutcome {
  Loaded,
  Lost,           // tried and not loaded; `reason` says why
  NotWebAddress,  // not an http or https address: nothing was asked for
  Cancelled,
};

struct LoadResult {
  DomNode root;  // the page's body element when loaded
  LoadOutcome outcome = LoadOutcome::Lost;
  std::string reason;
};

// Turns addresses into parsed pages, one page at a time: downloads with up to 30 tries while a
// try may still bring the page, pausing before each new try, converts the bytes to UTF-8 and
// parses them. A page is read in the character set it declares, else in the caller's.
class PageLoader {
 public:
  using LossReport = std::function<void(const std::string& url, const std::string& reason)>;

  PageLoader(HttpClient& client, const CancelSignal& cancel, HostPoliteness& hosts,
             RetryPolicy policy = {});

  // Told of every page lost after its tries.
  void SetLossReport(LossReport report) { lossReport_ = std::move(report); }

  // `declarationWins` false reads the page in `codePage` whatever it declares.
  LoadResult Load(const std::string& url, CodePage codePage, bool declarationWins = true);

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
  HtmlEngine engine_;
  std::minstd_rand jitter_;
};

}  // namespace tvsched
