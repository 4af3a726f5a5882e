#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "net/page_kind.h"
#include "util/cancel_signal.h"

namespace tvsched {

// How a try ended, as its host is concerned.
enum class TryEnd {
  Answered,     // the host answered (also with a page that is not one, such as a 404)
  Failed,       // no page, and another try might bring one: a 5xx, a timeout, an empty answer
  Unreachable,  // no connection at all: refused, no such host, no route, the connect timeout
  Cancelled,
};

// What the loaders of one run know of each site host (scheme, host and port), shared by every
// connection to it, and of the pages lost in the run. Safe to use from several threads.
//
// A host that has not answered yet, or that failed a try and has not answered one started since,
// takes one try at a time: the others wait for its outcome, so that a failing host never gets a
// burst (an answer to a try that was under way before the failure does not end this). A pause or a
// Retry-After holds back every try to the host. Three pages of one kind lost in a row give
// each further page of that kind a single try, until one loads. Tries without a connection
// count in a row for the host, whatever the page, one after another (a try that was under way
// when another failed so adds nothing): after each the host is held back for the first pause,
// doubled for each one before it (0.5, 1, 2, 4, 8 s at the default), and the host is down for
// the rest of the run once five of them in a row span kDownAfterPauses first pauses (15 s):
// a restart of a few seconds costs a wait, and a dead host is told in under 20 s.
class HostPoliteness {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kLostBeforeSingleTries = 3;
  static constexpr int kUnreachableBeforeDown = 5;
  static constexpr int kDownAfterPauses = 30;

  // `firstPause` is the pause after a host's first try without a connection.
  explicit HostPoliteness(std::chrono::milliseconds firstPause = std::chrono::milliseconds(500))
      : firstPause_(firstPause) {}

  // "http://www.ntvplus.ru:80" for "http://WWW.ntvplus.ru/tv/lite.xl".
  static std::string HostOf(const std::string& url);
  // The host as a user writes it: "www.ntvplus.ru" for "http://www.ntvplus.ru:80".
  static std::string HostName(const std::string& host);

  // A try's permission to go.
  struct Turn {
    enum What { Try, LastTry, HostDown, Cancelled } what = Try;
    bool probe = false;                // the one try under way while the host is on probation
    unsigned long failuresBefore = 0;  // the host's failed tries when this one started
    int unreachableBefore = 0;         // its tries without a connection in a row, then
  };

  // Waits until a try of a page of `kind` may go to `host` (see above). LastTry when the page
  // gets no try after this one; HostDown when the host is down (the reason in DownReason).
  // Every Try and LastTry is ended with EndTry.
  Turn AwaitTurn(const std::string& host, PageKind kind, const CancelSignal& cancel);
  // Ends a turn. A failed try names its page and why; `holdUntil` holds the host back until
  // then (the pause before the next try, or the server's Retry-After).
  void EndTry(const std::string& host, const Turn& turn, TryEnd end, const std::string& url = {},
              const std::string& reason = {}, Clock::time_point holdUntil = {});

  // No try to the host starts before this.
  Clock::time_point HeldUntil(const std::string& host);
  // The last failed try of the host: its page and why.
  std::pair<std::string, std::string> LastFailure(const std::string& host);
  std::string DownReason(const std::string& host);

  void PageLoaded(const std::string& host, PageKind kind);
  void PageLost(const std::string& host, PageKind kind);

  // One set of tries per address in a run: Go registers the page as under way (end it with
  // EndPage); LostBefore gives the reason it was lost with, and nothing is asked. While another
  // loader has the page under way, waits for its outcome.
  enum class PageStart { Go, LostBefore, Cancelled };
  PageStart BeginPage(const std::string& url, const CancelSignal& cancel, std::string& reason);
  void EndPage(const std::string& url, bool lost, const std::string& reason = {});

 private:
  struct Host {
    Clock::time_point heldUntil{};
    bool answered = false;  // some try of the run reached the host
    bool failing = false;   // a try failed, and none that started after it has answered
    unsigned long failures = 0;
    bool probing = false;  // a try is under way while the host is on probation
    int lostInARow[kPageKinds] = {};
    int unreachableInARow = 0;
    Clock::time_point unreachableSince{};  // when the first of them ended
    bool down = false;
    std::string downReason;
    std::string failedUrl;
    std::string failedReason;
  };
  struct Page {
    bool lost = false;  // else under way
    std::string reason;
  };

  // A try of the host got no connection: counted in a row, the host held back, or down.
  void Unreached(Host& state, const std::string& reason);
  // Waits on the state for a while, or until it changes; false when a cancel came.
  bool WaitAWhile(std::unique_lock<std::mutex>& lock, const CancelSignal& cancel,
                  Clock::time_point until);

  const std::chrono::milliseconds firstPause_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Host> hosts_;
  std::map<std::string, Page> pages_;
};

}  // namespace tvsched
