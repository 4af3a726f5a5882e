#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/run_units.h"
#include "page/page_loader.h"

namespace tvsched {

// Reads a run's units on `jobs` threads, each with a loader of its own, and hands their events
// and results over in the units' order: the events of the unit the run waits for as they
// happen, so that the progress line moves page by page. A thread takes the next unit only while
// it is fewer than `window` units ahead of that unit, so memory stays bounded.
//
// Threads: the run's thread makes the reader, calls Take and destroys it; each reading thread
// owns its loader (and so its HTTP client, its connections and its page memory) and shares only
// its unit's slot, under the lock. The host politeness and the cancel signal are shared and safe
// for threads.
class AheadReader {
 public:
  using MakeLoader = std::function<std::shared_ptr<PageLoader>()>;
  using ReadUnit = std::function<void(std::size_t index, PageLoader& loader,
                                      const RunEvents& events, RunUnitResult& result)>;

  AheadReader(std::size_t units, int jobs, std::size_t window, const MakeLoader& makeLoader,
              ReadUnit read);
  ~AheadReader();  // no further unit is taken; the threads end with the units they hold
  AheadReader(const AheadReader&) = delete;
  AheadReader& operator=(const AheadReader&) = delete;

  // Gives the unit's events to `events` as they come, then its result; units are taken in
  // order, each once.
  RunUnitResult Take(std::size_t index, const RunEvents& events);

 private:
  struct Slot {
    std::vector<RunEvent> events;
    bool done = false;
    RunUnitResult result;
  };

  void Work(PageLoader& loader);

  const std::size_t units_;
  const std::size_t window_;
  ReadUnit read_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t nextToRead_ = 0;
  std::size_t taken_ = 0;  // units handed over
  bool stopping_ = false;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<std::shared_ptr<PageLoader>> loaders_;
  std::vector<std::thread> threads_;
};

}  // namespace tvsched
