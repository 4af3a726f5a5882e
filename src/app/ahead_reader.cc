/*
 * Worker threads claim unit indexes from a shared counter and fill one slot per unit, while the
 * caller drains the slots in index order. One mutex guards the counters, the stop flag and the
 * slots' contents, and one condition variable announces every change to them. Taking a unit moves
 * the window on, which lets waiting workers claim more.
 */
#include "app/ahead_reader.h"

namespace tvsched {

// A window of 0 becomes 1, since no unit could ever be claimed otherwise and Take would wait
// forever.
AheadReader::AheadReader(std::size_t units, int jobs, std::size_t window,
                         const MakeLoader& makeLoader, ReadUnit read)
    : units_(units), window_(window < 1 ? 1 : window), read_(std::move(read)) {
  for (std::size_t i = 0; i < units; ++i) slots_.push_back(std::make_unique<Slot>());
  // The loaders are made here, on the run's thread, before any reading thread starts.
  for (int i = 0; i < jobs; ++i) loaders_.push_back(makeLoader());
  for (auto& loader : loaders_) threads_.emplace_back([this, &loader] { Work(*loader); });
}

AheadReader::~AheadReader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void AheadReader::Work(PageLoader& loader) {
  for (;;) {
    Slot* slot = nullptr;
    std::size_t index = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // With a window of 2 and nothing taken, units 0 and 1 are claimed; unit 2 waits until
      // Take(0) sets taken_ to 1.
      changed_.wait(lock, [&] {
        return stopping_ || nextToRead_ >= units_ || nextToRead_ < taken_ + window_;
      });
      if (stopping_ || nextToRead_ >= units_) return;
      index = nextToRead_++;
      slot = slots_[index].get();
    }
    const RunEvents report = [&](const RunEvent& event) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slot->events.push_back(event);
      }
      changed_.notify_all();
    };
    using Kind = RunEvent::Kind;
    loader.SetReports({
        [&](const std::string& url, const std::string& reason) {
          report({Kind::PageLost, url, reason});
        },
        [&](const std::string& host, const std::string& reason) {
          report({Kind::PageNotAsked, host, reason});
        },
        [&](const WaitNotice& notice) {
          report({Kind::Waiting, notice.url, WaitLine(notice)});
        },
    });
    RunUnitResult result;
    read_(index, loader, report, result);
    // The callbacks refer to this iteration's locals, so they must not outlive it.
    loader.SetReports({});
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slot->result = std::move(result);
      slot->done = true;
    }
    changed_.notify_all();
  }
}

RunUnitResult AheadReader::Take(std::size_t index, const RunEvents& events) {
  Slot& slot = *slots_[index];
  std::size_t seen = 0;
  for (;;) {
    std::vector<RunEvent> fresh;
    bool done = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return slot.done || slot.events.size() > seen; });
      fresh.assign(slot.events.begin() + static_cast<std::ptrdiff_t>(seen), slot.events.end());
      seen = slot.events.size();
      done = slot.done;
    }
    // Called without the lock, so a slow receiver does not hold up the reading threads.
    for (const RunEvent& event : fresh) events(event);
    // The events were copied under the same lock as done, so none are left once it is set.
    if (!done) continue;
    RunUnitResult result;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      result = std::move(slot.result);
      slots_[index].reset();
      taken_ = index + 1;
    }
    changed_.notify_all();
    return result;
  }
}

}  // namespace tvsched
