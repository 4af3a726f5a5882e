#include "units/ahead_reader.h"

#include <deque>
#include <new>
#include <utility>

#include "html/html_engine.h"
#include "units/start_threads.h"

namespace tvsched {

// One reading thread's pages: fetched by the pool, parsed on the thread's own engine, and kept
// through its own door when its unit ends.
class AheadReader::UnitPages final : public PageSource {
 public:
  UnitPages(FetchPool& pool, std::unique_ptr<PageStore> store, PageBudget* budget)
      : pool_(pool), store_(std::move(store)) {
    engine_.SetBudget(budget);
  }

  void StartUnit(std::size_t unit, RunEvents report) {
    unit_ = unit;
    order_ = 0;
    report_ = std::move(report);
  }

  // Stores what the unit kept, and gives up the pages it expected and did not ask for (after a
  // cancel).
  void EndUnit() {
    if (store_) store_->Commit();
    for (const Expected& expected : expected_) {
      if (expected.ticket) pool_.Abandon(expected.ticket);
    }
    expected_.clear();
    report_ = nullptr;
  }

  // A stored copy that stands in for the page is taken here, on the reading thread; the others
  // are fetched.
  void Expect(const PageRequest& request) override {
    Expected& expected = expected_.emplace_back();
    expected.key = StoreKey(request);
    if (store_ && request.context) {
      std::optional<StoredPage> stored = store_->Find(expected.key);
      if (stored && StandsIn(*stored, request)) {
        expected.stored.outcome = LoadOutcome::Loaded;
        expected.stored.page = std::move(*stored);
        expected.stored.stoodIn = true;
        return;
      }
    }
    expected.ticket = pool_.Submit(request, {false, unit_, order_++});
  }

  PageBody Fetch(const PageRequest& request) override {
    const std::string key = StoreKey(request);
    PageBody body;
    // A long wait before one of its tries is told while the unit waits for the page.
    const auto told = [this](const WaitNotice& notice) {
      if (report_) report_({RunEvent::Kind::Waiting, notice.url, WaitLine(notice)});
    };
    if (!expected_.empty() && expected_.front().key == key) {
      Expected expected = std::move(expected_.front());
      expected_.pop_front();
      body = expected.ticket ? pool_.Wait(expected.ticket, told) : std::move(expected.stored);
    } else {
      body = pool_.Wait(pool_.Submit(request, {true, unit_, order_++}), told);
    }
    if (body.outcome == LoadOutcome::Lost && report_) {
      if (body.downHost.empty()) {
        report_({RunEvent::Kind::PageLost, request.url, body.reason});
      } else {
        report_({RunEvent::Kind::PageNotAsked, body.downHost, body.downReason});
      }
    }
    body.keepsRecords = store_ != nullptr;
    // A page that came from the site is kept as it came (the fetching loaders keep nothing);
    // one that there is no memory to keep a copy of is read all the same.
    if (store_ && body.outcome == LoadOutcome::Loaded && body.page.storedAt == 0) {
      try {
        store_->Keep(key, body.page);
      } catch (const std::bad_alloc&) {
      }
    }
    return body;
  }

  DomNode Parse(const PageRequest& request, const PageBody& body) override {
    return ParseBody(engine_, request, body);
  }

  void KeepRecords(const PageRequest& request, const PageBody& body) override {
    if (store_) store_->Keep(StoreKey(request), body.page);
  }

  void Forget(const PageRequest& request) override {
    if (store_) store_->Forget(StoreKey(request));
  }

  void Lost(const PageRequest& request, const std::string& reason) override {
    if (report_) report_({RunEvent::Kind::PageLost, request.url, reason});
  }

 private:
  struct Expected {
    std::string key;
    FetchPool::Ticket ticket;  // none when a stored copy stands in
    PageBody stored;
  };

  FetchPool& pool_;
  std::unique_ptr<PageStore> store_;
  HtmlEngine engine_;
  std::size_t unit_ = 0;
  std::uint64_t order_ = 0;
  std::deque<Expected> expected_;
  RunEvents report_;
};

AheadReader::AheadReader(std::size_t units, int jobs, std::size_t window,
                         const MakeLoader& makeLoader, ReadUnit read, const MakeStore& makeStore,
                         PageBudget* budget)
    : units_(units),
      window_(window < 1 ? 1 : window),
      read_(std::move(read)),
      pool_(std::make_unique<FetchPool>(jobs, makeLoader)) {
  for (std::size_t i = 0; i < units; ++i) slots_.push_back(std::make_unique<Slot>());
  for (int i = 0; i < ReadersFor(jobs); ++i) {
    readers_.push_back(
        std::make_unique<UnitPages>(*pool_, makeStore ? makeStore() : nullptr, budget));
  }
  StartThreads(threads_, readers_, [this](auto& pages) { Work(*pages); });
}

AheadReader::~AheadReader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  windowMoved_.notify_all();
  // The readers end their units with the pool's help; then the pool ends.
  for (std::thread& thread : threads_) thread.join();
  pool_.reset();
}

void AheadReader::Work(UnitPages& pages) {
  for (;;) {
    Slot* slot = nullptr;
    std::size_t index = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      windowMoved_.wait(lock, [&] {
        return stopping_ || nextToRead_ >= units_ || nextToRead_ < taken_ + window_;
      });
      if (stopping_ || nextToRead_ >= units_) return;
      index = nextToRead_++;
      slot = slots_[index].get();
    }
    // The run waits for one unit at a time: only that unit's events wake it.
    const RunEvents report = [&](const RunEvent& event) {
      bool awaited = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slot->events.push_back(event);
        awaited = index == taken_;
      }
      if (awaited) slotChanged_.notify_one();
    };
    pages.StartUnit(index, report);
    RunUnitResult result;
    std::exception_ptr failure;
    try {
      read_(index, pages, report, result);
    } catch (...) {
      failure = std::current_exception();
    }
    try {
      pages.EndUnit();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slot->result = std::move(result);
      slot->failure = failure;
      slot->done = true;
    }
    slotChanged_.notify_one();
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
      slotChanged_.wait(lock, [&] { return slot.done || slot.events.size() > seen; });
      fresh.assign(slot.events.begin() + static_cast<std::ptrdiff_t>(seen), slot.events.end());
      seen = slot.events.size();
      done = slot.done;
    }
    for (const RunEvent& event : fresh) events(event);
    if (!done) continue;
    RunUnitResult result;
    std::exception_ptr failure;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      result = std::move(slot.result);
      failure = slot.failure;
      slots_[index].reset();
      taken_ = index + 1;
    }
    windowMoved_.notify_all();
    if (failure) std::rethrow_exception(failure);
    return result;
  }
}

}  // namespace tvsched
