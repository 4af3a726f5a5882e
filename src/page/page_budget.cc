#include "page/page_budget.h"

#include <malloc.h>

#include <chrono>

namespace tvsched {

namespace {

// A cancel is looked for at least this often by a claim that waits.
constexpr std::chrono::milliseconds kCancelLook{50};

constexpr int kMappedBytes = 256 * 1024;

}  // namespace

PageBudget::PageBudget(std::size_t bytes, const CancelSignal& cancel)
    : bytes_(bytes), cancel_(cancel) {
  // Setting the threshold by hand also stops glibc from raising it as large blocks are freed.
  mallopt(M_MMAP_THRESHOLD, kMappedBytes);
}

void PageBudget::Claim::Add(std::size_t bytes, std::size_t expected) {
  if (!budget_ || bytes == 0) return;
  used_ += bytes;
  if (used_ <= held_) return;
  std::size_t wanted = used_ - held_;
  if (held_ == 0 && expected > wanted) wanted = expected;
  PageBudget& budget = *budget_;
  std::unique_lock<std::mutex> lock(budget.mutex_);
  if (ticket_ == 0) {
    ticket_ = budget.nextTicket_++;
    budget.tickets_.insert(ticket_);
  }
  // A page that has nothing yet starts only while half the budget is free, so that the pages
  // under way have room to end.
  const auto mustWait = [&] {
    const std::size_t limit = held_ == 0 ? budget.bytes_ / 2 : budget.bytes_;
    return budget.used_ + wanted > limit && ticket_ != *budget.tickets_.begin();
  };
  while (mustWait() && !budget.cancel_.requested()) {
    budget.changed_.wait_for(lock, kCancelLook);
  }
  budget.used_ += wanted;
  held_ += wanted;
}

void PageBudget::Claim::Release() {
  if (!budget_ || ticket_ == 0) return;
  PageBudget& budget = *budget_;
  {
    std::lock_guard<std::mutex> lock(budget.mutex_);
    budget.used_ -= held_;
    held_ = 0;
    used_ = 0;
    budget.tickets_.erase(ticket_);
    ticket_ = 0;
  }
  budget.changed_.notify_all();
}

std::size_t PageBudget::used() {
  std::lock_guard<std::mutex> lock(mutex_);
  return used_;
}

}  // namespace tvsched
