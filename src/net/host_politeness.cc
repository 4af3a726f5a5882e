/*
 * Decides when a try may go to a host and when a page may be asked for, for loader threads that
 * share one object. A try takes its turn with AwaitTurn and must give it back with EndTry, whose
 * outcome sets what the next AwaitTurn sees. BeginPage and EndPage pair up in the same way for an
 * address. One mutex guards both maps, and the ends of tries and pages wake the waiters, which
 * then look at the state afresh.
 */
#include "net/host_politeness.h"

#include <algorithm>

#include "net/retry_pause.h"
#include "util/ascii.h"
#include "util/url.h"

namespace tvsched {

namespace {

// A cancel is looked for at least this often by a thread that waits for another's try.
constexpr std::chrono::milliseconds kCancelLook{50};

}  // namespace

std::string HostPoliteness::HostOf(const std::string& url) {
  const std::optional<UrlParts> parts = SplitUrl(url);
  if (!parts) return url;
  const std::string scheme = AsciiLowered(parts->scheme);
  std::string authority = AsciiLowered(parts->hostAndPort);
  if (!parts->port) authority += scheme == "https" ? ":443" : ":80";
  return scheme + "://" + authority;
}

std::string HostPoliteness::HostName(const std::string& host) {
  const std::optional<UrlParts> parts = SplitUrl(host);
  std::string name = parts ? host.substr(parts->scheme.size() + 3) : host;
  const std::string_view defaultPort = parts && parts->scheme == "https" ? ":443" : ":80";
  if (name.size() > defaultPort.size() && name.ends_with(defaultPort)) {
    name.resize(name.size() - defaultPort.size());
  }
  return name;
}

bool HostPoliteness::WaitAWhile(std::unique_lock<std::mutex>& lock, const CancelSignal& cancel,
                                Clock::time_point until) {
  if (cancel.requested()) return false;
  // A cancel does not signal this condition variable, so a long wait is cut into slices of 50 ms.
  // True says only that time passed or something changed, so callers must test their condition
  // again.
  changed_.wait_until(lock, std::min(until, Clock::now() + kCancelLook));
  return !cancel.requested();
}

HostPoliteness::Turn HostPoliteness::AwaitTurn(const std::string& host, PageKind kind,
                                               const CancelSignal& cancel) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Host& state = hosts_[host];
    if (state.down) return {Turn::HostDown};
    const Clock::time_point now = Clock::now();
    const bool onProbation = !state.answered || state.failing;
    if (state.heldUntil > now || (onProbation && state.probing)) {
      // A hold has a known end to wait for. Another thread's probe has none, so the wait runs in
      // slices until EndTry clears the flag.
      if (!WaitAWhile(lock, cancel,
                      state.heldUntil > now ? state.heldUntil : Clock::time_point::max()))
        return {Turn::Cancelled};
      continue;
    }
    if (cancel.requested()) return {Turn::Cancelled};
    Turn turn;
    // Both counts are snapshots. EndTry compares them with the current ones to tell whether
    // another try failed while this one was under way.
    turn.failuresBefore = state.failures;
    turn.unreachableBefore = state.unreachableInARow;
    if (state.lostInARow[static_cast<int>(kind)] >= kLostBeforeSingleTries) {
      turn.what = Turn::LastTry;
    }
    // Claimed under the same lock as the test above, so two threads cannot both become the probe.
    // A probe that is never ended would keep the host's other tries waiting.
    if (onProbation) {
      state.probing = true;
      turn.probe = true;
    }
    return turn;
  }
}

void HostPoliteness::EndTry(const std::string& host, const Turn& turn, TryEnd end,
                            const std::string& url, const std::string& reason,
                            Clock::time_point holdUntil) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Host& state = hosts_[host];
    if (turn.probe) state.probing = false;
    // A hold is only ever moved later, so a short pause cannot cut a longer Retry-After.
    if (holdUntil > state.heldUntil) state.heldUntil = holdUntil;
    switch (end) {
      case TryEnd::Answered:
        state.answered = true;
        // If tries A and B both start at 0 failures and B fails, the count is 1 when A answers.
        // A's 0 no longer matches, and the host stays on probation.
        if (turn.failuresBefore == state.failures) state.failing = false;
        state.unreachableInARow = 0;
        break;
      case TryEnd::Failed:
        state.answered = true;
        state.failing = true;
        ++state.failures;
        state.unreachableInARow = 0;
        break;
      case TryEnd::Unreachable:
        state.failing = true;
        ++state.failures;
        // Of two tries that started at 0 in a row, the first to end makes it 1. The second still
        // carries 0 and is not counted, so one outage seen by parallel tries counts once.
        if (turn.unreachableBefore == state.unreachableInARow) Unreached(state, reason);
        break;
      case TryEnd::Cancelled:
        break;
    }
    if (end == TryEnd::Failed || end == TryEnd::Unreachable) {
      state.failedUrl = url;
      state.failedReason = reason;
    }
  }
  changed_.notify_all();
}

void HostPoliteness::Unreached(Host& state, const std::string& reason) {
  const Clock::time_point now = Clock::now();
  if (state.unreachableInARow++ == 0) state.unreachableSince = now;
  // Both the count and the span must be reached. At a first pause of 500 ms, tries refused at once
  // end at about 0, 0.5, 1.5, 3.5 and 7.5 s. The fifth is short of 15 s and brings a pause of 8 s,
  // and the sixth, at 15.5 s, takes the host down.
  if (state.unreachableInARow >= kUnreachableBeforeDown &&
      now - state.unreachableSince >= kDownAfterPauses * firstPause_) {
    if (!state.down) state.downReason = reason;
    state.down = true;
    return;
  }
  const Clock::duration pause =
      DoubledPause<Clock::duration>(firstPause_, state.unreachableInARow - 1, kMostRetryPause);
  state.heldUntil = std::max(state.heldUntil, now + pause);
}

HostPoliteness::Clock::time_point HostPoliteness::HeldUntil(const std::string& host) {
  std::lock_guard<std::mutex> lock(mutex_);
  return hosts_[host].heldUntil;
}

std::pair<std::string, std::string> HostPoliteness::LastFailure(const std::string& host) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Host& state = hosts_[host];
  return {state.failedUrl, state.failedReason};
}

std::string HostPoliteness::DownReason(const std::string& host) {
  std::lock_guard<std::mutex> lock(mutex_);
  return hosts_[host].downReason;
}

void HostPoliteness::PageLoaded(const std::string& host, PageKind kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  hosts_[host].lostInARow[static_cast<int>(kind)] = 0;
}

void HostPoliteness::PageLost(const std::string& host, PageKind kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++hosts_[host].lostInARow[static_cast<int>(kind)];
}

HostPoliteness::PageStart HostPoliteness::BeginPage(const std::string& url,
                                                    const CancelSignal& cancel,
                                                    std::string& reason) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // An entry means under way or lost. A page that loaded has none, so a thread that waited for
    // it gets Go and asks for the page itself.
    const auto [page, fresh] = pages_.try_emplace(url);
    if (fresh) return PageStart::Go;
    if (page->second.lost) {
      reason = page->second.reason;
      return PageStart::LostBefore;
    }
    if (!WaitAWhile(lock, cancel, Clock::time_point::max())) return PageStart::Cancelled;
  }
}

void HostPoliteness::EndPage(const std::string& url, bool lost, const std::string& reason) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (lost) {
      pages_[url] = {true, reason};
    } else {
      pages_.erase(url);
    }
  }
  changed_.notify_all();
}

}  // namespace tvsched
