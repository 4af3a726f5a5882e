#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "page/page_loader.h"

namespace tvsched {

// Fetches the pages that a run's readers ask for on `fetchers` threads, each with a loader of
// its own (its HTTP client and connections), so that a connection asks for the next page as soon
// as one has come, while the readers parse. The pages wait in the order of their priority: the
// pages that open a unit (they tell which further pages it needs) first, then by unit and by
// the order they were asked for in it.
//
// Threads: the run's thread makes and destroys the pool; readers submit and wait from their own
// threads; each fetching thread alone uses its loader. A fetch's request and body move between
// them under the pool's lock.
class FetchPool {
 public:
  using MakeLoader = std::function<std::shared_ptr<PageLoader>()>;

  struct Priority {
    bool opensUnit = false;
    std::size_t unit = 0;
    std::uint64_t order = 0;
  };

  class Fetch;
  using Ticket = std::shared_ptr<Fetch>;

  FetchPool(int fetchers, const MakeLoader& makeLoader);
  ~FetchPool();  // the fetches under way end; those waiting are dropped
  FetchPool(const FetchPool&) = delete;
  FetchPool& operator=(const FetchPool&) = delete;

  Ticket Submit(PageRequest request, Priority priority);
  // The body, once fetched; each ticket is waited for once. What the fetch told of its long
  // waits before a try goes to `told` meanwhile (on the waiting thread).
  PageBody Wait(const Ticket& ticket, const std::function<void(const WaitNotice&)>& told = {});
  // Nobody will wait for it: a fetch not yet begun is not made.
  void Abandon(const Ticket& ticket);

 private:
  struct Later {
    bool operator()(const Ticket& a, const Ticket& b) const;
  };

  void Work(PageLoader& loader);

  std::mutex mutex_;
  std::condition_variable queued_;
  std::priority_queue<Ticket, std::vector<Ticket>, Later> waiting_;
  bool stopping_ = false;
  std::vector<std::shared_ptr<PageLoader>> loaders_;
  std::vector<std::thread> threads_;
};

}  // namespace tvsched
