#include "page/page_loader.h"

#include <strings.h>

namespace tvsched {

namespace {

using Clock = std::chrono::steady_clock;

// Only web pages are ever fetched: a link such as "about:/x" or "file:///etc/passwd" gives none.
bool IsWebAddress(const std::string& url) {
  return strncasecmp(url.c_str(), "http://", 7) == 0 ||
         strncasecmp(url.c_str(), "https://", 8) == 0;
}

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

Clock::duration PageLoader::PauseBefore(int tryNumber) {
  if (policy_.firstPause.count() <= 0) return {};
  const double factor = std::uniform_real_distribution<double>(0.75, 1.25)(jitter_);
  double pause = std::chrono::duration<double>(policy_.firstPause).count() * factor;
  for (int i = 2; i < tryNumber && pause < RetryPolicy::kMaxPause.count(); ++i) pause *= 2;
  const double cap = static_cast<double>(RetryPolicy::kMaxPause.count());
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(pause < cap ? pause : cap));
}

bool PageLoader::WaitForHost(const std::string& host) {
  for (;;) {
    const Clock::time_point until = hosts_.HeldUntil(host);
    const Clock::time_point now = Clock::now();
    if (until <= now) return !cancel_.requested();
    if (cancel_.WaitFor(until - now)) return false;
  }
}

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
  const std::string* context = asked.context ? &*asked.context : nullptr;
  if (!IsWebAddress(url))
    return Outcome(LoadOutcome::NotWebAddress, "not an http or https address");
  const std::string key = StoreKey(asked);
  std::optional<StoredPage> stored;
  if (store_ && !refresh_) stored = store_->Find(key);
  PageBody page = Outcome(LoadOutcome::Loaded);
  page.keepsRecords = store_ != nullptr;
  if (stored && StandsIn(*stored, asked)) {
    if (cancel_.requested()) return Outcome(LoadOutcome::Cancelled);
    page.page = std::move(*stored);
    return page;
  }
  const bool validate =
      stored && !context && (!stored->etag.empty() || !stored->lastModified.empty());
  const std::string host = HostPoliteness::HostOf(url);
  const Clock::time_point deadline = Clock::now() + policy_.pageTimeout;
  const int tries = hosts_.SingleTries(host) ? 1 : policy_.maxTries;
  std::string& bytes = page.page.body;
  HttpResult last;
  int made = 0;
  while (made < tries) {
    if (made > 0) {
      Clock::duration pause = PauseBefore(made + 1);
      if (last.retryAfter) {
        if (*last.retryAfter > RetryPolicy::kMaxRetryAfter) break;
        pause = *last.retryAfter;
      }
      if (Clock::now() + pause >= deadline) break;
      hosts_.HoldBack(host, Clock::now() + pause);
    }
    if (!WaitForHost(host)) return Outcome(LoadOutcome::Cancelled);
    HttpRequest request;
    request.url = url;
    request.deadline = deadline;
    if (validate) {
      request.ifNoneMatch = stored->etag;
      request.ifModifiedSince = stored->lastModified;
    }
    last = client_.Fetch(request, bytes);
    ++made;
    if (last.error == FetchError::Cancelled) return Outcome(LoadOutcome::Cancelled);
    if (last.notModified()) {
      hosts_.PageLoaded(host);
      page.page = std::move(*stored);
      return page;
    }
    if (last.ok()) {
      hosts_.PageLoaded(host);
      if (stored && stored->body == bytes && stored->contentType == last.contentType &&
          stored->etag == last.etag && stored->lastModified == last.lastModified) {
        page.page = std::move(*stored);  // nothing changed: kept as it is, with its records
        return page;
      }
      page.page.contentType = last.contentType;
      page.page.etag = last.etag;
      page.page.lastModified = last.lastModified;
      page.page.context = context ? *context : std::string();
      page.page.fresh = true;
      if (stored && stored->body == bytes) page.page.records = std::move(stored->records);
      if (store_) store_->Keep(key, page.page);
      return page;
    }
    if (!WorthAnotherTry(last) || Clock::now() >= deadline) break;
  }
  hosts_.PageLost(host);
  std::string reason = last.error == FetchError::PageTimeout
                           ? "no page within " + std::to_string(policy_.pageTimeout.count()) + " s"
                           : last.reason;
  if (made > 1) reason += " (" + std::to_string(made) + " tries)";
  if (last.retryAfter && *last.retryAfter > RetryPolicy::kMaxRetryAfter) {
    reason += " (the site asks to wait " + std::to_string(last.retryAfter->count()) + " s)";
  }
  if (lossReport_) lossReport_(url, reason);
  return Outcome(LoadOutcome::Lost, std::move(reason));
}

}  // namespace tvsched
