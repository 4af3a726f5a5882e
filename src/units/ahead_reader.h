#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "page/page_store.h"
#include "units/fetch_pool.h"
#include "units/run_units.h"

namespace tvsched {

// Reads a run's units ahead of the run: `jobs` fetching threads, each with a loader of its own
// (see FetchPool), and reading threads that take the units, one at a time each, ask for their
// pages, parse them and make the units' records. Events and results are handed over in the
// units' order: the events of the unit the run waits for as they happen, so that the progress
// line moves page by page. A reading thread takes the next unit only while it is fewer than
// `window` units ahead of that unit, so memory stays bounded.
//
// With one job, one thread reads: the pages are asked for one after another, in the order a run
// reads them, each page of a unit while the one before it is parsed. With more, twice as many
// threads read as fetch, so that the fetching threads always have the pages of other units to
// ask for while a unit's first page is read.
//
// Threads: the run's thread makes the reader, calls Take and destroys it; each reading thread
// owns its engine, its door to the page cache and its unit's slot (under the lock). The host
// politeness and the cancel signal are shared and safe for threads.
class AheadReader {
 public:
  using MakeLoader = FetchPool::MakeLoader;  // a fetching thread's loader, whose store only finds
  using MakeStore = std::function<std::unique_ptr<PageStore>()>;  // a reader's door; null: none
  using ReadUnit = std::function<void(std::size_t index, PageSource& pages, const RunEvents& events,
                                      RunUnitResult& result)>;

  // The number of reading threads for `jobs` fetching threads: one with one job, twice the
  // jobs otherwise.
  static int ReadersFor(int jobs) { return jobs > 1 ? 2 * jobs : 1; }

  // The pages the reading threads parse count against `budget`, when there is one.
  AheadReader(std::size_t units, int jobs, std::size_t window, const MakeLoader& makeLoader,
              ReadUnit read, const MakeStore& makeStore = {}, PageBudget* budget = nullptr);
  ~AheadReader();  // no further unit is taken; the threads end with the units they hold
  AheadReader(const AheadReader&) = delete;
  AheadReader& operator=(const AheadReader&) = delete;

  // Gives the unit's events to `events` as they come, then its result; units are taken in
  // order, each once. What reading the unit threw is thrown here, on the run's thread.
  RunUnitResult Take(std::size_t index, const RunEvents& events);

 private:
  class UnitPages;
  struct Slot {
    std::vector<RunEvent> events;
    bool done = false;
    RunUnitResult result;
    std::exception_ptr failure;  // what reading the unit threw, for the run's thread
  };

  void Work(UnitPages& pages);

  const std::size_t units_;
  const std::size_t window_;
  ReadUnit read_;
  std::unique_ptr<FetchPool> pool_;
  std::mutex mutex_;
  std::condition_variable windowMoved_;  // readers wait here
  std::condition_variable slotChanged_;  // the run waits here
  std::size_t nextToRead_ = 0;
  std::size_t taken_ = 0;  // units handed over
  bool stopping_ = false;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<std::unique_ptr<UnitPages>> readers_;
  std::vector<std::thread> threads_;
};

}  // namespace tvsched
