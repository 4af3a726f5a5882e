/*
 * Shares one count of bytes among the claims of several threads, under one mutex. A claim first
 * spends what it already holds, without the lock; only a shortage goes on to the shared counters,
 * where it may wait, be refused or be granted. Idling and releasing take the claim out of the
 * number at work and wake the waiters, which then test their condition again. The sizes come from
 * the address space limit of the process, when there is one.
 */
#include "util/page_budget.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <new>

namespace tvsched {

namespace {

// A cancel is looked for at least this often by a claim that waits.
constexpr std::chrono::milliseconds kCancelLook{50};

constexpr int kMappedBytes = 256 * 1024;

// The heaps the C library may have under a limit on the address space, and what each reserves.
constexpr int kHeapsWhenLimited = 2;
constexpr std::size_t kHeapReserve = 64u << 20;

// The address space this process maps now, from /proc/self/statm; 0 when it cannot be read.
std::size_t MappedBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  unsigned long pages = 0;
  const bool read = std::fscanf(statm, "%lu", &pages) == 1;
  std::fclose(statm);
  return read ? pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

std::size_t ThreadStackBytes() {
  pthread_attr_t attributes;
  std::size_t size = 8u << 20;
  if (pthread_getattr_default_np(&attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
  }
  return size;
}

}  // namespace

PageBudget::Size PageBudget::ForThisProcess(int threads) {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return {};
  const std::size_t taken = MappedBytes() + static_cast<std::size_t>(threads) * ThreadStackBytes() +
                            kHeapsWhenLimited * kHeapReserve;
  // Both sides are unsigned: a plain subtraction would wrap to a huge budget when more is taken
  // than the limit allows.
  const std::size_t left = limit.rlim_cur > taken ? limit.rlim_cur - taken : 0;
  // With 1 GB left the budget is 256 MB and the ceiling 512 MB; with 2 GB left kRunBytes is the
  // smaller, so 384 MB and 1 GB.
  return {std::min(kRunBytes, left / 4), left / 2};
}

PageBudget::PageBudget(Size size, const CancelSignal& cancel)
    : bytes_(size.bytes), ceiling_(size.ceiling), cancel_(cancel) {
  // Setting the threshold also stops glibc from raising it by itself as mapped blocks are freed.
  mallopt(M_MMAP_THRESHOLD, kMappedBytes);
  if (ceiling_ != SIZE_MAX) mallopt(M_ARENA_MAX, kHeapsWhenLimited);
}

void PageBudget::Claim::StopWork() {
  // Makes a second call harmless: the shared count drops once for each time the claim went to
  // work.
  if (!working_) return;
  working_ = false;
  --budget_->working_;
}

void PageBudget::Claim::Add(std::size_t bytes, std::size_t expected) {
  Take(bytes, expected, true);
}

void PageBudget::Claim::AddUnrefused(std::size_t bytes) { Take(bytes, 0, false); }

void PageBudget::Claim::Expect(std::size_t total) const {
  if (budget_ && total > budget_->ceiling_) throw std::bad_alloc();
}

void PageBudget::Claim::Take(std::size_t bytes, std::size_t expected, bool refusable) {
  if (!budget_ || bytes == 0) return;
  if (used_ + bytes <= held_) {
    used_ += bytes;
    return;
  }
  // Only the shortage is asked for. A first Add of 10 with 600 expected holds 600 and uses 10; a
  // later Add of 500 makes 510 and returns above without the lock.
  std::size_t wanted = used_ + bytes - held_;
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
    // The claim left work above and keeps what it held before; the others are told, since they may
    // have been waiting for it alone.
    if (refusable && budget.used_ + wanted > budget.ceiling_) {
      lock.unlock();
      budget.changed_.notify_all();
      throw std::bad_alloc();
    }
    budget.used_ += wanted;
    held_ += wanted;
    used_ += bytes;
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
