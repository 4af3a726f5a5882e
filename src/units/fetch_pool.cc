/*
 * Runs page fetches on several threads fed from one priority queue. Submit queues a ticket, a
 * thread in Work takes the first one, fetches it without holding the lock and puts the body or the
 * exception into the ticket, and Wait hands that to the reader. One mutex guards the queue, the
 * stop flag and the changing fields of the tickets; request and priority are const and need no
 * lock.
 */
#include "units/fetch_pool.h"

#include <exception>
#include <new>
#include <tuple>

#include "units/start_threads.h"

namespace tvsched {

class FetchPool::Fetch {
 public:
  Fetch(PageRequest asked, Priority rank) : request(std::move(asked)), priority(rank) {}

  const PageRequest request;
  const Priority priority;
  // Under the pool's lock:
  bool done = false;
  bool abandoned = false;
  PageBody body;
  std::exception_ptr failure;       // what the fetch threw, for the thread that waits
  std::vector<WaitNotice> notices;  // not yet told
  std::condition_variable ready;
};

bool FetchPool::Later::operator()(const Ticket& a, const Ticket& b) const {
  const Priority& x = a->priority;
  const Priority& y = b->priority;
  // The queue puts its greatest ticket on top, so "greater" here means "fetched later". As false
  // sorts before true, opensUnit is negated: the opening page of unit 5 (false, 5, 0) goes before
  // a further page of unit 2 (true, 2, 1).
  return std::make_tuple(!x.opensUnit, x.unit, x.order) >
         std::make_tuple(!y.opensUnit, y.unit, y.order);
}

FetchPool::FetchPool(int fetchers, const MakeLoader& makeLoader) {
  // The loaders are made here, on the run's thread, before any fetching thread starts.
  for (int i = 0; i < fetchers; ++i) loaders_.push_back(makeLoader());
  StartThreads(threads_, loaders_, [this](auto& loader) { Work(*loader); });
}

FetchPool::~FetchPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so that a thread about to sleep in Work cannot miss the wake-up.
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

FetchPool::Ticket FetchPool::Submit(PageRequest request, Priority priority) {
  auto ticket = std::make_shared<Fetch>(std::move(request), priority);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push(ticket);
  }
  queued_.notify_one();
  return ticket;
}

PageBody FetchPool::Wait(const Ticket& ticket, const std::function<void(const WaitNotice&)>& told) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ticket->ready.wait(lock, [&] { return ticket->done || !ticket->notices.empty(); });
    // The notices are taken under the lock but told without it, so a slow callback does not hold
    // up the fetching threads.
    std::vector<WaitNotice> notices = std::move(ticket->notices);
    ticket->notices.clear();
    if (!notices.empty() && told) {
      lock.unlock();
      for (const WaitNotice& notice : notices) told(notice);
      lock.lock();
    }
    // More notices may have come while the lock was released; they are told before the body is
    // returned or the failure thrown.
    if (ticket->done && ticket->notices.empty()) {
      if (ticket->failure) std::rethrow_exception(ticket->failure);
      return std::move(ticket->body);
    }
  }
}

void FetchPool::Abandon(const Ticket& ticket) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The ticket stays queued until a thread pops and skips it; a fetch already begun runs to its
  // end.
  ticket->abandoned = true;
}

void FetchPool::Work(PageLoader& loader) {
  for (;;) {
    Ticket ticket;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      queued_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      ticket = waiting_.top();
      waiting_.pop();
      if (ticket->abandoned) continue;
    }
    loader.SetWaitReport([&](const WaitNotice& notice) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ticket->notices.push_back(notice);
      }
      ticket->ready.notify_all();
    });
    // Nothing leaves the thread: a page whose memory cannot be had is lost, and anything else
    // goes to the thread that waits for the page.
    PageBody body;
    std::exception_ptr failure;
    try {
      body = loader.Fetch(ticket->request);
    } catch (const std::bad_alloc&) {
      body.outcome = LoadOutcome::Lost;
      body.reason = PageBudget::kNoMemory;
    } catch (...) {
      failure = std::current_exception();
    }
    // The report refers to this round's ticket, so it must be gone before the ticket is.
    loader.SetWaitReport(nullptr);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ticket->body = std::move(body);
      ticket->failure = failure;
      ticket->done = true;
    }
    ticket->ready.notify_all();
  }
}

}  // namespace tvsched
