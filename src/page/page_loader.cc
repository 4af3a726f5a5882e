#include "page/page_loader.h"

#include <strings.h>

#include <algorithm>
#include <tuple>

namespace tvsched {

namespace {

using Clock = std::chrono::steady_clock;

// Only web pages are ever fetched: a link such as "about:/x" or "file:///etc/passwd" gives none.
bool IsWebAddress(const std::string& url) {
  return strncasecmp(url.c_str(), "http://", 7) == 0 ||
         strncasecmp(url.c_str(), "https://", 8) == 0;
}

LoadResult Outcome(LoadOutcome outcome, std::string reason = {}) {
  LoadResult result;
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

Clock::duration PageLoader::PauseBefore(int tryNumber) {
  if (policy_.firstPause.count() <= 0) return {};
  const double factor = std::uniform_real_distribution<double>(0.75, 1.25)(jitter_);
  double pause = std::chrono::duration<double>(policy_.firstPause).count() * factor;
  for (int i = 2; i < tryNumber && pause < RetryPolicy::kMaxPause.count(); ++i) pause *= 2;
  const double cap = static_cast<double>(RetryPolicy::kMaxPause.count());
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(pause < cap ? pause : cap));
}

void PageLoader::TellWait(const std::string& host, const std::string& url, int made, bool& told) {
  if (told || !reports_.waiting) return;
  const Clock::duration wait = hosts_.HeldUntil(host) - Clock::now();
  if (wait <= kToldWait) return;
  told = true;
  WaitNotice notice;
  notice.host = HostPoliteness::HostName(host);
  std::tie(notice.url, notice.reason) = hosts_.LastFailure(host);
  notice.own = made > 0 && notice.url == url;
  notice.tries = made;
  notice.seconds = static_cast<long>(std::chrono::ceil<std::chrono::seconds>(wait).count());
  reports_.waiting(notice);
}

LoadResult PageLoader::Load(const std::string& url, CodePage codePage, bool declarationWins) {
  return Fetch(url, codePage, declarationWins, nullptr);
}

LoadResult PageLoader::LoadReusable(const std::string& url, CodePage codePage,
                                    const std::string& context) {
  return Fetch(url, codePage, true, &context);
}

LoadResult PageLoader::Parsed(const std::string& contentType, CodePage codePage,
                              bool declarationWins) {
  const std::string& bytes = engine_.Download();
  std::string charset = declarationWins ? DeclaredCharset(contentType, bytes) : "";
  if (charset.empty()) charset = CharsetName(codePage);
  LoadResult result = Outcome(LoadOutcome::Loaded);
  result.root = engine_.ParseDownload(charset);
  if (result.root.empty() && charset != CharsetName(codePage)) {
    result.root = engine_.ParseDownload(CharsetName(codePage));  // a set iconv does not know
  }
  return result;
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
      return WorthAnotherTry(result) ? TryEnd::Failed : TryEnd::Answered;
  }
}

}  // namespace

LoadResult PageLoader::Fetch(const std::string& url, CodePage codePage, bool declarationWins,
                             const std::string* context) {
  if (!IsWebAddress(url))
    return Outcome(LoadOutcome::NotWebAddress, "not an http or https address");
  // A reusable page is kept once for each thing that links to it: the same announce page may
  // stand for a programme on every day.
  const std::string key = context ? *context + "\n" + url : url;
  std::optional<StoredPage> stored;
  if (store_ && !refresh_) stored = store_->Find(key);
  if (stored && context && stored->fresh && stored->context == *context) {
    if (cancel_.requested()) return Outcome(LoadOutcome::Cancelled);
    engine_.DownloadBuffer() = std::move(stored->body);
    return Parsed(stored->contentType, codePage, declarationWins);
  }
  std::string lostBefore;
  switch (hosts_.BeginPage(url, cancel_, lostBefore)) {
    case HostPoliteness::PageStart::Cancelled:
      return Outcome(LoadOutcome::Cancelled);
    case HostPoliteness::PageStart::LostBefore:
      if (reports_.lost) reports_.lost(url, lostBefore);
      return Outcome(LoadOutcome::Lost, std::move(lostBefore));
    case HostPoliteness::PageStart::Go:
      break;
  }
  bool notAsked = false;
  LoadResult result = Download(url, key, codePage, declarationWins, context, stored, notAsked);
  hosts_.EndPage(url, result.outcome == LoadOutcome::Lost && !notAsked, result.reason);
  if (result.root.empty()) engine_.ReleaseDownload();
  return result;
}

LoadResult PageLoader::Download(const std::string& url, const std::string& key, CodePage codePage,
                                bool declarationWins, const std::string* context,
                                std::optional<StoredPage>& stored, bool& notAsked) {
  const bool validate =
      stored && !context && (!stored->etag.empty() || !stored->lastModified.empty());
  const std::string host = HostPoliteness::HostOf(url);
  const PageKind kind = context ? PageKind::Announce : PageKind::Listing;
  // The page's time runs from its first try: a wait for the host's other pages is not its own.
  Clock::time_point deadline = Clock::time_point::max();
  std::string& bytes = engine_.DownloadBuffer();
  HttpResult last;
  int made = 0;
  int unreachable = 0;
  bool toldWait = false;
  for (;;) {
    TellWait(host, url, made, toldWait);
    const HostPoliteness::Turn turn = hosts_.AwaitTurn(host, kind, cancel_);
    if (turn.what == HostPoliteness::Turn::Cancelled) return Outcome(LoadOutcome::Cancelled);
    if (turn.what == HostPoliteness::Turn::HostDown) {
      if (made > 0) break;
      notAsked = true;
      const std::string name = HostPoliteness::HostName(host);
      const std::string why = hosts_.DownReason(host);
      if (reports_.notAsked) reports_.notAsked(name, why);
      return Outcome(LoadOutcome::Lost, name + " is not reachable (" + why + ")");
    }
    const Clock::time_point start = Clock::now();
    if (made == 0) {
      deadline = start + policy_.pageTimeout;
    } else if (start >= deadline) {
      hosts_.EndTry(host, turn, TryEnd::Cancelled);
      break;
    }
    HttpRequest request;
    request.url = url;
    request.deadline = deadline;
    request.memory = &engine_.DownloadClaim();
    if (validate) {
      request.ifNoneMatch = stored->etag;
      request.ifModifiedSince = stored->lastModified;
    }
    last = client_.Fetch(request, bytes);
    ++made;
    const TryEnd end = EndOf(last);
    if (end == TryEnd::Unreachable) ++unreachable;
    // The pause before the next try is the longer of our own and the one the server asks for;
    // a Retry-After also holds the host back when this page gets no further try.
    const Clock::time_point now = Clock::now();
    Clock::time_point holdUntil{};
    bool again = WorthAnotherTry(last) && turn.what == HostPoliteness::Turn::Try &&
                 made < policy_.maxTries &&
                 unreachable < HostPoliteness::kUnreachableBeforeSingleTries && now < deadline;
    if (last.retryAfter && !last.ok()) {
      if (*last.retryAfter > RetryPolicy::kMaxRetryAfter) {
        again = false;
      } else {
        holdUntil = now + *last.retryAfter;
      }
    }
    if (again) {
      const Clock::time_point next = std::max(now + PauseBefore(made + 1), holdUntil);
      if (next >= deadline) {
        again = false;
      } else {
        holdUntil = next;
      }
    }
    hosts_.EndTry(host, turn, end, url, last.reason, holdUntil);
    if (end == TryEnd::Cancelled) return Outcome(LoadOutcome::Cancelled);
    if (last.notModified()) {
      hosts_.PageLoaded(host, kind);
      bytes = std::move(stored->body);
      return Parsed(stored->contentType, codePage, declarationWins);
    }
    if (last.ok()) {
      hosts_.PageLoaded(host, kind);
      if (store_) {
        store_->Keep(key, {bytes, last.contentType, last.etag, last.lastModified,
                           context ? *context : std::string(), true});
      }
      return Parsed(last.contentType, codePage, declarationWins);
    }
    if (!again) break;
  }
  hosts_.PageLost(host, kind);
  std::string reason = last.error == FetchError::PageTimeout
                           ? "no page within " + std::to_string(policy_.pageTimeout.count()) + " s"
                           : last.reason;
  if (made > 1) reason += " (" + std::to_string(made) + " tries)";
  if (last.retryAfter && *last.retryAfter > RetryPolicy::kMaxRetryAfter) {
    reason += " (the site asks to wait " + std::to_string(last.retryAfter->count()) + " s)";
  }
  if (reports_.lost) reports_.lost(url, reason);
  return Outcome(LoadOutcome::Lost, std::move(reason));
}

}  // namespace tvsched
