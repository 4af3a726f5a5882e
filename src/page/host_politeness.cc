/*
 * Coordinates the threads that load pages, by host and by address. AwaitTurn grants a try on a
 * host and EndTry reports how it went; BeginPage and EndPage bracket the loading of one address so
 * that two threads do not load it at once. One mutex guards all state, and one condition variable
 * wakes every kind of waiter, so each waiter checks its own condition again in a loop. A granted
 * turn must be given back with EndTry, and a Go with EndPage, or others may wait until they are
 * cancelled.
 */
#include "page/host_politeness.h"

#include <algorithm>

namespace tvsched {

namespace {

// A cancel is looked for at least this often by a thread that waits for another's try.
constexpr std::chrono::milliseconds kCancelLook{50};

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::string HostPoliteness::HostOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const std::string key = Lower(url.substr(0, scheme));
  std::size_t start = scheme + 3;
  std::size_t end = url.find_first_of("/?#", start);
  if (end == std::string::npos) end = url.size();
  // Searching backwards from the authority's end leaves out an '@' in the path or query.
  const std::size_t at = url.rfind('@', end);
  if (at != std::string::npos && at >= start) start = at + 1;
  std::string authority = Lower(url.substr(start, end - start));
  // A colon with a ']' after it belongs to an IPv6 address: "[::1]" has no port and gets one,
  // "[::1]:8080" keeps its own.
  const std::size_t colon = authority.rfind(':');
  const bool hasPort =
      colon != std::string::npos && authority.find(']', colon) == std::string::npos;
  if (!hasPort) authority += key == "https" ? ":443" : ":80";
  return key + "://" + authority;
}

std::string HostPoliteness::HostName(const std::string& host) {
  const std::size_t scheme = host.find("://");
  std::string name = scheme == std::string::npos ? host : host.substr(scheme + 3);
  const std::string defaultPort = host.compare(0, scheme, "https") == 0 ? ":443" : ":80";
  if (name.size() > defaultPort.size() &&
      name.compare(name.size() - defaultPort.size(), defaultPort.size(), defaultPort) == 0) {
    name.resize(name.size() - defaultPort.size());
  }
  return name;
}

// Needs the lock held and releases it while waiting. True means only "look again", as it returns
// after at most about 50 ms whether or not anything changed; false means cancelled.
bool HostPoliteness::WaitAWhile(std::unique_lock<std::mutex>& lock, const CancelSignal& cancel,
                                Clock::time_point until) {
  if (cancel.requested()) return false;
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
    // A host that has not answered yet, or that failed lately, gets one try at a time; the others
    // wait for that probe to end.
    const bool onProbation = !state.answered || state.failing;
    if (state.heldUntil > now || (onProbation && state.probing)) {
      if (!WaitAWhile(lock, cancel,
                      state.heldUntil > now ? state.heldUntil : Clock::time_point::max()))
        return {Turn::Cancelled};
      continue;
    }
    if (cancel.requested()) return {Turn::Cancelled};
    Turn turn;
    // Lets EndTry see whether another try failed while this one was under way.
    turn.failuresBefore = state.failures;
    // Lost pages are counted per page kind, unreachable tries for the host as a whole; either
    // count reaching its limit leaves the page a single try.
    if (state.lostInARow[static_cast<int>(kind)] >= kLostBeforeSingleTries ||
        state.unreachableInARow >= kUnreachableBeforeSingleTries) {
      turn.what = Turn::LastTry;
    }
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
    // Only the probe itself may clear this. A try granted before the host began to fail can end
    // while another thread's probe still runs.
    if (turn.probe) state.probing = false;
    // A hold is only ever lengthened, so a shorter pause cannot cut a longer one short.
    if (holdUntil > state.heldUntil) state.heldUntil = holdUntil;
    switch (end) {
      case TryEnd::Answered:
        state.answered = true;
        // An answer clears the probation only if no failure came in since its turn. If A and B
        // start at 0 failures and B fails, A's later answer finds 1 and leaves failing set; a
        // probe that starts at 1 and is answered clears it.
        if (turn.failuresBefore == state.failures) state.failing = false;
        state.unreachableInARow = 0;
        break;
      case TryEnd::Failed:
        // A failed try still reached the host, so it breaks the run of unreachable ones.
        state.answered = true;
        state.failing = true;
        ++state.failures;
        state.unreachableInARow = 0;
        break;
      case TryEnd::Unreachable:
        state.failing = true;
        ++state.failures;
        // Nothing here sets down back to false: from then on AwaitTurn refuses the host, and the
        // first reason is kept.
        if (++state.unreachableInARow >= kUnreachableBeforeDown && !state.down) {
          state.down = true;
          state.downReason = reason;
        }
        break;
      // A cancelled try tells nothing about the host; only the probe and the hold above are
      // updated.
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

HostPoliteness::Clock::time_point HostPoliteness::HeldUntil(const std::string& host) {
  std::lock_guard<std::mutex> lock(mutex_);
  return hosts_[host].heldUntil;
}

// Both texts are copied under one lock, so the address and the reason belong to the same failure.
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
    // Inserting the entry claims the address. It is looked up afresh in each round, because
    // EndPage may have erased it during the wait.
    const auto [page, fresh] = pages_.try_emplace(url);
    if (fresh) return PageStart::Go;
    if (page->second.lost) {
      reason = page->second.reason;
      return PageStart::LostBefore;
    }
    if (!WaitAWhile(lock, cancel, Clock::time_point::max())) return PageStart::Cancelled;
  }
}

// A lost page stays on record, so later callers get its reason at once. A loaded one is erased,
// and a thread waiting for it then gets Go itself.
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
