#include "util/page_budget.h"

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
  mallopt(M_MMAP_THRESHOLD, kMappedBytes);
}

void PageBudget::Claim::StopWork() {
  if (!working_) return;
  working_ = false;
  --budget_->working_;
}

void PageBudget::Claim::Add(std::size_t bytes, std::size_t expected) {
  if (!budget_ || bytes == 0) return;
  used_ += bytes;
  if (used_ <= held_) return;
  std::size_t wanted = used_ - held_;
  if (held_ == 0 && expected > wanted) wanted = expected;
  PageBudget& budget = *budget_;
  {
    std::unique_lock<std::mutex> lock(budget.mutex_);
    StopWork();  // while it waits, others need not wait for it
    const std::size_t limit = held_ == 0 ? budget.bytes_ / 2 : budget.bytes_;
    const bool parse = use_ == Use::Parse;
    const auto mustWait = [&] {
      return budget.used_ + wanted > limit &&
             (budget.working_ > 0 || (!parse && budget.parsesWaiting_ > 0)) &&
             !budget.cancel_.requested();
    };
    if (mustWait()) {
      if (parse) ++budget.parsesWaiting_;
      while (mustWait()) budget.changed_.wait_for(lock, kCancelLook);
      if (parse) --budget.parsesWaiting_;
    }
    budget.used_ += wanted;
    held_ += wanted;
    working_ = true;
    ++budget.working_;
  }
  budget.changed_.notify_all();
}

void PageBudget::Claim::Idle() {
  if (!budget_ || !working_) return;
  {
    std::lock_guard<std::mutex> lock(budget_->mutex_);
    StopWork();
  }
  budget_->changed_.notify_all();
}

void PageBudget::Claim::Release() {
  if (!budget_ || (held_ == 0 && !working_)) return;
  {
    std::lock_guard<std::mutex> lock(budget_->mutex_);
    budget_->used_ -= held_;
    held_ = 0;
    used_ = 0;
    StopWork();
  }
  budget_->changed_.notify_all();
}

std::size_t PageBudget::used() {
  std::lock_guard<std::mutex> lock(mutex_);
  return used_;
}

}  // namespace tvsched
