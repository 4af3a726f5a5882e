#include "util/page_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>

namespace tvsched {
namespace {

using std::chrono::milliseconds;
constexpr std::size_t kMB = 1u << 20;

// Whether `add` is still waiting after a while, and so until `release`. (One that must not wait
// is called on the test's own thread: should it wait, the test does not end.)
template <typename Add>
bool Waits(Add add, const std::function<void()>& release) {
  std::atomic<bool> done{false};
  std::thread adding([&] {
    add();
    done = true;
  });
  std::this_thread::sleep_for(milliseconds(150));
  const bool waited = !done;
  release();
  adding.join();
  return waited;
}

TEST(PageBudgetTest, APageThatWouldPassTheBudgetWaitsUntilAnotherGivesBack) {
  CancelSignal cancel;
  PageBudget budget(100 * kMB, cancel);
  PageBudget::Claim first(&budget), second(&budget), third(&budget);
  first.Add(40 * kMB);
  second.Add(5 * kMB);
  second.Add(20 * kMB);  // within the budget: no wait
  EXPECT_TRUE(Waits([&] { second.Add(40 * kMB); }, [&] { first.Release(); }));
  EXPECT_EQ(budget.used(), 65 * kMB);
  // A page that has nothing yet starts only while half the budget is free.
  EXPECT_TRUE(Waits([&] { third.Add(1 * kMB); }, [&] { second.Release(); }));
  EXPECT_EQ(budget.used(), 1 * kMB);
}

TEST(PageBudgetTest, APageWaitsOnlyWhileAnotherIsAtWork) {
  // Pages that keep their memory without growing it (a body waiting for its reader) hold no
  // other page back: when none is at work, a page goes on even past the budget, so that pages
  // always come to an end.
  CancelSignal cancel;
  PageBudget budget(100 * kMB, cancel);
  PageBudget::Claim waiting(&budget), growing(&budget);
  waiting.Add(40 * kMB);
  growing.Add(10 * kMB);
  waiting.Idle();
  growing.Add(70 * kMB);  // no other at work: no wait
  EXPECT_EQ(budget.used(), 120 * kMB);
  EXPECT_TRUE(Waits([&] { waiting.Add(10 * kMB); }, [&] { growing.Idle(); }));
  EXPECT_EQ(budget.used(), 130 * kMB);
}

TEST(PageBudgetTest, APageOfKnownSizeClaimsWhatItIsLikelyToNeedBeforeItStarts) {
  CancelSignal cancel;
  PageBudget budget(100 * kMB, cancel);
  PageBudget::Claim running(&budget), known(&budget);
  running.Add(10 * kMB);
  EXPECT_TRUE(Waits([&] { known.Add(kMB, 60 * kMB); }, [&] { running.Release(); }));
  EXPECT_EQ(known.held(), 60 * kMB);
  known.Add(50 * kMB);  // within what it holds: nothing more is taken
  EXPECT_EQ(budget.used(), 60 * kMB);
  known.Add(20 * kMB);
  EXPECT_EQ(budget.used(), 71 * kMB);
}

TEST(PageBudgetTest, ACancelEndsTheWaitAndNoBudgetCountsNothing) {
  CancelSignal cancel;
  PageBudget budget(10 * kMB, cancel);
  PageBudget::Claim older(&budget), younger(&budget);
  older.Add(10 * kMB);
  EXPECT_TRUE(Waits([&] { younger.Add(kMB); }, [&] { cancel.Request(); }));
  PageBudget::Claim none;
  none.Add(100 * kMB);
  EXPECT_EQ(none.held(), 0u);
}

TEST(PageBudgetTest, AClaimThatWouldPassTheCeilingIsRefusedAndTakesNothing) {
  // Past the budget when no other claim is at work, as without a ceiling, but never past the
  // ceiling: the claim is refused, and what it held stays as it was. The parser's tree, which
  // cannot stop midway, is never refused; a page too large for the ceiling is refused before.
  CancelSignal cancel;
  PageBudget budget({50 * kMB, 80 * kMB}, cancel);
  PageBudget::Claim idle(&budget), page(&budget);
  idle.Add(30 * kMB);
  idle.Idle();
  page.Add(30 * kMB);
  page.Add(10 * kMB);  // 70 MB: past the budget, within the ceiling
  EXPECT_THROW(page.Add(20 * kMB), std::bad_alloc);
  EXPECT_EQ(page.used(), 40 * kMB);
  EXPECT_EQ(budget.used(), 70 * kMB);
  // Refused, the claim is no longer at work: another one does not wait for it.
  PageBudget::Claim other(&budget);
  EXPECT_FALSE(Waits([&] { other.Add(5 * kMB); }, [] {}));
  other.Idle();
  page.AddUnrefused(20 * kMB);
  EXPECT_EQ(budget.used(), 95 * kMB);
  EXPECT_NO_THROW(other.Expect(80 * kMB));
  EXPECT_THROW(other.Expect(81 * kMB), std::bad_alloc);
  // Without a ceiling nothing is refused.
  PageBudget open(10 * kMB, cancel);
  PageBudget::Claim big(&open);
  EXPECT_NO_THROW(big.Add(100 * kMB));
  EXPECT_NO_THROW(big.Expect(1000 * kMB));
}

}  // namespace
}  // namespace tvsched
