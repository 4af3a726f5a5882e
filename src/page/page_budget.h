#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>

#include "page/cancel_signal.h"

namespace tvsched {

// One budget of bytes for the pages that a run's loaders hold at a time: the bytes as they
// download, their text and their tree. Before a page's memory grows, its claim asks for the
// bytes and waits while the other pages hold the budget. A page whose size is known when it
// starts (an answer that gives its length) claims what it is likely to need in all at once, so
// that it starts only when that fits. The oldest claim never waits, so that pages always come
// to an end; the budget can then be passed by that one page. Safe to use from several threads;
// a claim belongs to one.
class PageBudget {
 public:
  static constexpr std::size_t kRunBytes = 512u << 20;
  // A page's text, its copy cut to the parser's limits and its tree take up to about this many
  // times its bytes (47 MB of programme rows: 280 MB).
  static constexpr std::size_t kBytesPerPageByte = 6;

  // Also has the C library map every allocation of 256 KB and more (a page's blocks and
  // buffers) on its own, so that what a page frees goes back to the system at once: freed into
  // the heap of the thread that read it, it would stay there, out of the other jobs' reach.
  PageBudget(std::size_t bytes, const CancelSignal& cancel);
  PageBudget(const PageBudget&) = delete;
  PageBudget& operator=(const PageBudget&) = delete;

  // What one page holds of the budget. Without a budget it counts nothing and never waits.
  class Claim {
   public:
    explicit Claim(PageBudget* budget = nullptr) : budget_(budget) {}
    ~Claim() { Release(); }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

    // Adds `bytes` to what the page uses, first taking what the claim lacks from the budget:
    // waits until the budget has it, this claim is the oldest, or a cancel came. A claim that
    // holds nothing yet takes `expected` when that is more.
    void Add(std::size_t bytes, std::size_t expected = 0);
    // Gives everything back.
    void Release();
    std::size_t used() const { return used_; }
    std::size_t held() const { return held_; }

   private:
    PageBudget* budget_;
    std::size_t used_ = 0;      // by the page
    std::size_t held_ = 0;      // of the budget, at least used_
    std::uint64_t ticket_ = 0;  // its place among the claims, from its first byte on; 0: none
  };

  std::size_t used();  // for tests

 private:
  const std::size_t bytes_;
  const CancelSignal& cancel_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t used_ = 0;
  std::uint64_t nextTicket_ = 1;
  std::set<std::uint64_t> tickets_;  // of the claims that hold bytes or wait for them
};

}  // namespace tvsched
