#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "util/cancel_signal.h"

namespace tvsched {

// One budget of bytes for the pages that a run holds at a time: their bytes as they download
// and while they wait for their reader, their text and their tree. Before a page's memory grows,
// its claim asks for the bytes and waits while the budget lacks them and another claim is at
// work (growing, not waiting): what is at work ends, or gives memory back, so a wait always
// ends. A page that holds nothing yet starts only while half the budget is free; one whose size
// is known when it starts claims what it is likely to need at once. Parsing goes first: a
// download also waits while a parse waits, as a parse ends with the body it read given back.
// When no other claim is at work (and, for a download, no parse waits), a claim goes on even
// past the budget, so that pages always come to an end; but never past the ceiling of a process
// that may not map more (see ForThisProcess): there the claim is refused with std::bad_alloc,
// and its page is lost for want of memory. Safe to use from several threads; a claim is used by
// one at a time.
class PageBudget {
 public:
  static constexpr std::size_t kRunBytes = 384u << 20;
  // A page's text, its copy cut to the parser's limits and its tree take up to about this many
  // times its bytes (47 MB of programme rows: 280 MB).
  static constexpr std::size_t kBytesPerPageByte = 6;
  // Why a page was lost when its memory could not be had.
  static constexpr const char* kNoMemory = "not enough memory for the page";

  // The budget of a run: kRunBytes, and no ceiling; in a process whose address space is limited
  // (RLIMIT_AS: a 32-bit machine, a tight container, ulimit -v), of what it has left once
  // `threads` more threads have their stacks, at most a quarter as the budget and half as the
  // ceiling, the rest for what is not a page's (a few heaps of the C library among it: see
  // the constructor).
  struct Size {
    std::size_t bytes = kRunBytes;
    std::size_t ceiling = SIZE_MAX;
  };
  static Size ForThisProcess(int threads);

  // Also has the C library map every allocation of 256 KB and more (a page's blocks and
  // buffers) on its own, so that what a page frees goes back to the system at once: freed into
  // the heap of the thread that read it, it would stay there, out of the other threads' reach.
  // With a ceiling, the C library is also kept to a few heaps (each reserves 64 MB of address
  // space).
  explicit PageBudget(Size size, const CancelSignal& cancel);
  PageBudget(std::size_t bytes, const CancelSignal& cancel) : PageBudget(Size{bytes}, cancel) {}
  PageBudget(const PageBudget&) = delete;
  PageBudget& operator=(const PageBudget&) = delete;

  // What one page holds of the budget. Without a budget it counts nothing and never waits.
  enum class Use { Parse, Download };

  class Claim {
   public:
    explicit Claim(PageBudget* budget = nullptr, Use use = Use::Parse)
        : budget_(budget), use_(use) {}
    ~Claim() { Release(); }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

    // Adds `bytes` to what the page uses, first taking what the claim lacks from the budget
    // (see above); a cancel ends any wait. A claim that holds nothing yet takes `expected` when
    // that is more. From then on the claim is at work. Throws std::bad_alloc, adding nothing,
    // when the bytes would pass the ceiling.
    void Add(std::size_t bytes, std::size_t expected = 0);
    // Add for what cannot stop midway (the parser's tree): never refused, also past the ceiling.
    void AddUnrefused(std::size_t bytes);
    // Throws std::bad_alloc when the page will need about `total` bytes in all, more than the
    // ceiling: a page is refused before the work that would need them begins.
    void Expect(std::size_t total) const;
    // The memory is kept, and does not grow for now (a body that waits for its reader, a
    // download that waits for its next try): no other claim waits for this one.
    void Idle();
    // Gives everything back.
    void Release();
    std::size_t used() const { return used_; }
    std::size_t held() const { return held_; }

   private:
    void StopWork();  // under the budget's lock
    void Take(std::size_t bytes, std::size_t expected, bool refusable);

    PageBudget* budget_;
    Use use_;
    std::size_t used_ = 0;  // by the page
    std::size_t held_ = 0;  // of the budget, at least used_
    bool working_ = false;
  };

  std::size_t used();  // for tests

 private:
  const std::size_t bytes_;
  const std::size_t ceiling_;
  const CancelSignal& cancel_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t used_ = 0;
  int working_ = 0;        // claims at work
  int parsesWaiting_ = 0;  // parse claims that wait for room
};

}  // namespace tvsched
