/*
 * Brings pages in from the store or the network. Load runs Fetch and, if the page came, Parse.
 * Fetch first looks for a stored copy that can stand in, then announces the page to the shared
 * HostPoliteness and lets Download make the tries; Arrived chooses between the stored copy and the
 * new bytes. Two pairs of calls must stay balanced on every path: a BeginPage that says Go with
 * EndPage, and a turn to try with EndTry.
 */
#include "page/page_loader.h"

#include <algorithm>
#include <new>
#include <tuple>

#include "net/retry_pause.h"
#include "util/url.h"

namespace tvsched {

namespace {

using Clock = std::chrono::steady_clock;

PageBody Outcome(LoadOutcome outcome, std::string reason = {}) {
  PageBody result;
  result.outcome = outcome;
  result.reason = std::move(reason);
  return result;
}

}  // namespace

PageLoader::PageLoader(HttpClient& client, const CancelSignal& cancel, HostPoliteness& hosts,
                       RetryPolicy policy)
    : client_(client),
      cancel_(cancel),
      hosts_(hosts),
      policy_(policy),
      jitter_(std::random_device{}()) {}

// The second try gets the first pause undoubled, hence the minus 2. With 500 ms, the second try
// waits 375 to 625 ms and the fourth, doubled twice, 1.5 to 2.5 s, as far as the cap allows.
Clock::duration PageLoader::PauseBefore(int tryNumber) {
  if (policy_.firstPause.count() <= 0) return {};
  using Seconds = std::chrono::duration<double>;
  const double factor = std::uniform_real_distribution<double>(0.75, 1.25)(jitter_);
  return std::chrono::duration_cast<Clock::duration>(
      DoubledPause<Seconds>(Seconds(policy_.firstPause) * factor, tryNumber - 2, kMostRetryPause));
}

// Called before AwaitTurn, which does the waiting, so that the notice comes ahead of the wait.
// `told` belongs to the page's tries and keeps later waits of the same page quiet.
void PageLoader::TellWait(const std::string& host, const std::string& url, int made, bool& told) {
  if (told || !waitReport_) return;
  const Clock::duration wait = hosts_.HeldUntil(host) - Clock::now();
  if (wait <= kToldWait) return;
  told = true;
  WaitNotice notice;
  notice.host = HostPoliteness::HostName(host);
  std::tie(notice.url, notice.reason) = hosts_.LastFailure(host);
  notice.own = made > 0 && notice.url == url;
  notice.tries = made;
  // Rounded up: a wait of 2.1 s is told as 3.
  notice.seconds = static_cast<long>(std::chrono::ceil<std::chrono::seconds>(wait).count());
  waitReport_(notice);
}

namespace {

// What a try tells of its host.
TryEnd EndOf(const HttpResult& result) {
  switch (result.error) {
    case FetchError::None:
      return TryEnd::Answered;
    case FetchError::Cancelled:
      return TryEnd::Cancelled;
    case FetchError::Unreachable:
    case FetchError::ConnectTimeout:
      return TryEnd::Unreachable;
    case FetchError::PageTimeout:
      return TryEnd::Failed;
    default:
      // A failure that another try would not mend still shows that the host answers, so it does
      // not count against the host.
      return WorthAnotherTry(result) ? TryEnd::Failed : TryEnd::Answered;
  }
}

}  // namespace

// `body` lives until the return, so its claim on the budget is held while the tree is built. The
// root stays empty unless the outcome is Loaded.
LoadResult PageLoader::Load(const PageRequest& request) {
  PageBody body = Fetch(request);
  LoadResult result;
  result.outcome = body.outcome;
  result.reason = std::move(body.reason);
  if (body.outcome == LoadOutcome::Loaded) result.root = Parse(request, body);
  return result;
}

PageBody PageLoader::Fetch(const PageRequest& asked) {
  const std::string& url = asked.url;
  // Only web pages are ever fetched: a link such as "about:/x" or "file:///etc/passwd" gives none.
  if (!IsWebAddress(url))
    return Outcome(LoadOutcome::NotWebAddress, "not an http or https address");
  const std::string key = StoreKey(asked);
  std::optional<StoredPage> stored;
  // A refresh skips only the lookup; Arrived still keeps what comes.
  if (store_ && !refresh_) stored = store_->Find(key);
  PageBody page = Outcome(LoadOutcome::Loaded);
  page.keepsRecords = store_ != nullptr;
  // Decided before BeginPage, so a page that needs no request never waits for its host and owes no
  // EndPage.
  if (stored && StandsIn(*stored, asked)) {
    if (cancel_.requested()) return Outcome(LoadOutcome::Cancelled);
    page.page = std::move(*stored);
    page.stoodIn = true;
    return page;
  }
  std::string lostBefore;
  switch (hosts_.BeginPage(url, cancel_, lostBefore)) {
    case HostPoliteness::PageStart::Cancelled:
      return Outcome(LoadOutcome::Cancelled);
    case HostPoliteness::PageStart::LostBefore:
      return Outcome(LoadOutcome::Lost, std::move(lostBefore));
    case HostPoliteness::PageStart::Go:
      break;
  }
  if (budget_) {
    // Shared with the body, so the bytes go back to the budget when the last copy of the body is
    // gone.
    page.memory = std::make_shared<PageBudget::Claim>(budget_, PageBudget::Use::Download);
  }
  // Whatever becomes of the page, the loaders that wait for it hear of its end.
  try {
    page = Download(asked, key, stored, std::move(page));
  } catch (const std::bad_alloc&) {
    page = Outcome(LoadOutcome::Lost, PageBudget::kNoMemory);
  } catch (...) {
    hosts_.EndPage(url, false);
    throw;
  }
  // The flag is true only for a page lost by its own tries or for want of memory. One that was not
  // asked for because its host is down has downHost set and passes false, as does a cancelled one.
  hosts_.EndPage(url, page.outcome == LoadOutcome::Lost && page.downHost.empty(), page.reason);
  return page;
}

// The tries of one page so far.
struct PageLoader::Tries {
  HttpResult last;
  int made = 0;
  bool toldWait = false;
  // The page's time runs from its first try: a wait for the host's other pages is not its own.
  Clock::time_point deadline = Clock::time_point::max();
};

PageBody PageLoader::Download(const PageRequest& asked, const std::string& key,
                              std::optional<StoredPage>& stored, PageBody page) {
  const std::string& url = asked.url;
  const std::string* context = asked.context ? &*asked.context : nullptr;
  // A page with a context is asked for in full, without validators. Since validators are sent only
  // when there is a stored copy, Arrived can rely on having one when the answer is "not modified".
  const bool validate =
      stored && !context && (!stored->etag.empty() || !stored->lastModified.empty());
  const std::string host = HostPoliteness::HostOf(url);
  const PageKind kind = asked.kind;
  Tries tries;
  for (;;) {
    TellWait(host, url, tries.made, tries.toldWait);
    const HostPoliteness::Turn turn = hosts_.AwaitTurn(host, kind, cancel_);
    if (turn.what == HostPoliteness::Turn::Cancelled) return Outcome(LoadOutcome::Cancelled);
    if (turn.what == HostPoliteness::Turn::HostDown) {
      // After at least one try the page is lost for the reason of its last try; before any, for
      // the host's.
      if (tries.made > 0) break;
      return NotAsked(host);
    }
    const Clock::time_point start = Clock::now();
    if (tries.made == 0) {
      tries.deadline = start + policy_.pageTimeout;
    } else if (start >= tries.deadline) {
      // The turn was granted, so it must be given back although no request is sent.
      hosts_.EndTry(host, turn, TryEnd::Cancelled);
      break;
    }
    // The try is ended with its host whatever comes, so that the host's other pages go on.
    try {
      HttpRequest request;
      request.url = url;
      request.deadline = tries.deadline;
      request.memory = page.memory.get();
      if (validate) {
        request.ifNoneMatch = stored->etag;
        request.ifModifiedSince = stored->lastModified;
      }
      tries.last = client_.Fetch(request, page.page.body);
    } catch (const std::bad_alloc&) {
      // Turned into an ordinary failed try, so that the turn is ended and the reason recorded by
      // the steps below.
      tries.last = HttpFailure(FetchError::OutOfMemory, PageBudget::kNoMemory);
    } catch (...) {
      hosts_.EndTry(host, turn, TryEnd::Cancelled);
      throw;
    }
    if (page.memory) page.memory->Idle();  // until the next try, or the body's reader
    // Counted before PlanNextTry, which compares the count with the limit and derives the next
    // pause from it.
    ++tries.made;
    const TryEnd end = EndOf(tries.last);
    Clock::time_point holdUntil{};
    // Has to come before EndTry, which passes holdUntil on to the host as it ends the turn.
    const bool again = PlanNextTry(turn, tries, holdUntil);
    hosts_.EndTry(host, turn, end, url, tries.last.reason, holdUntil);
    if (end == TryEnd::Cancelled) return Outcome(LoadOutcome::Cancelled);
    if (tries.last.ok()) {  // the page, or word that the stored copy stands
      hosts_.PageLoaded(host, kind);
      return Arrived(tries.last, key, context, stored, std::move(page));
    }
    if (!again) break;
  }
  hosts_.PageLost(host, kind);
  return Outcome(LoadOutcome::Lost, LostReason(tries));
}

PageBody PageLoader::NotAsked(const std::string& host) {
  PageBody notAsked = Outcome(LoadOutcome::Lost);
  notAsked.downHost = HostPoliteness::HostName(host);
  notAsked.downReason = hosts_.DownReason(host);
  notAsked.reason = notAsked.downHost + " is not reachable (" + notAsked.downReason + ")";
  return notAsked;
}

bool PageLoader::PlanNextTry(const HostPoliteness::Turn& turn, const Tries& tries,
                             Clock::time_point& holdUntil) {
  const HttpResult& last = tries.last;
  const Clock::time_point now = Clock::now();
  // A try that got no connection is tried again, whatever its page's tries so far, until the
  // host answers or is down; its host holds the next try back (HostPoliteness).
  if (EndOf(last) == TryEnd::Unreachable) {
    return tries.made < policy_.maxTries && now < tries.deadline;
  }
  bool again = WorthAnotherTry(last) && turn.what == HostPoliteness::Turn::Try &&
               tries.made < policy_.maxTries && now < tries.deadline;
  if (last.retryAfter && !last.ok()) {
    // A longer wait than the limit ends the page's tries and sets no hold.
    if (*last.retryAfter > RetryPolicy::kMaxRetryAfter) {
      again = false;
    } else {
      holdUntil = now + *last.retryAfter;
    }
  }
  if (again) {
    // The later of the two wins: after a first try with a pause of about 500 ms and a Retry-After
    // of 10 s, the next try comes in 10 s. Were the deadline only 5 s away, the page would give
    // up, while holdUntil would keep the 10 s for the host's other pages.
    const Clock::time_point next = std::max(now + PauseBefore(tries.made + 1), holdUntil);
    if (next >= tries.deadline) {
      again = false;
    } else {
      holdUntil = next;
    }
  }
  return again;
}

PageBody PageLoader::Arrived(const HttpResult& last, const std::string& key,
                             const std::string* context, std::optional<StoredPage>& stored,
                             PageBody page) {
  const std::string& bytes = page.page.body;
  // A full answer with the same bytes and headers is treated like "not modified", so the store is
  // not written again.
  if (last.notModified() ||
      (stored && stored->body == bytes && stored->contentType == last.contentType &&
       stored->etag == last.etag && stored->lastModified == last.lastModified)) {
    page.page = std::move(*stored);  // nothing changed: kept as it is, with its records
    return page;
  }
  page.page.contentType = last.contentType;
  page.page.etag = last.etag;
  page.page.lastModified = last.lastModified;
  page.page.context = context ? *context : std::string();
  page.page.fresh = true;
  // Here only the headers differ. Records are made from the bytes alone, so they still hold.
  if (stored && stored->body == bytes) page.page.records = std::move(stored->records);
  if (store_) store_->Keep(key, page.page);
  return page;
}

// Gives, for example, "no page within 300 s (4 tries)".
std::string PageLoader::LostReason(const Tries& tries) const {
  const HttpResult& last = tries.last;
  std::string reason = last.error == FetchError::PageTimeout
                           ? "no page within " + std::to_string(policy_.pageTimeout.count()) + " s"
                           : last.reason;
  if (tries.made > 1) reason += " (" + std::to_string(tries.made) + " tries)";
  if (last.retryAfter && *last.retryAfter > RetryPolicy::kMaxRetryAfter) {
    reason += " (the site asks to wait " + std::to_string(last.retryAfter->count()) + " s)";
  }
  return reason;
}

}  // namespace tvsched
