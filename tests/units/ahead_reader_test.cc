#include "units/ahead_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <random>
#include <stdexcept>
#include <thread>

#include "sites/site_test_support.h"

namespace tvsched {
namespace {

// Loaders over a client that has nothing; the units here never load a page.
struct Loaders {
  AheadReader::MakeLoader Make() {
    return [this] {
      return std::make_shared<PageLoader>(client, client.cancel, hosts, RetryPolicy{});
    };
  }
  FakeHttpClient client;
  HostPoliteness hosts;
};

TEST(AheadReaderTest, UnitsReadOutOfOrderAreHandedOverInOrderWithTheirEvents) {
  constexpr std::size_t kUnits = 60;
  constexpr std::size_t kWindow = 6;
  Loaders loaders;
  std::atomic<std::size_t> taken{0};
  std::atomic<std::size_t> furthest{0};
  std::atomic<bool> tooFarAhead{false};
  AheadReader reader(
      kUnits, 4, kWindow, loaders.Make(),
      [&](std::size_t index, PageSource&, const RunEvents& events, RunUnitResult& result) {
        // The reader counts a unit as taken just before Take gives it back, one step before
        // this test does.
        if (index >= taken + kWindow + 1) tooFarAhead = true;
        std::size_t seen = furthest;
        while (index > seen && !furthest.compare_exchange_weak(seen, index)) {
        }
        std::minstd_rand random(static_cast<unsigned>(index));
        for (std::size_t page = 0; page < index % 3 + 1; ++page) {
          std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
          events({page == 1 ? RunEvent::Kind::PageLost : RunEvent::Kind::PageRead,
                  std::to_string(index), std::to_string(page)});
        }
        result.flags = static_cast<std::uint32_t>(index);
      });
  for (std::size_t index = 0; index < kUnits; ++index) {
    std::vector<std::string> seen;
    const RunUnitResult result = reader.Take(index, [&](const RunEvent& event) {
      EXPECT_EQ(event.url, std::to_string(index));
      seen.push_back(event.reason + (event.kind == RunEvent::Kind::PageLost ? " lost" : ""));
    });
    taken = index + 1;
    EXPECT_EQ(result.flags, index);
    std::vector<std::string> expected{"0", "1 lost", "2"};
    expected.resize(index % 3 + 1);
    EXPECT_EQ(seen, expected) << index;
  }
  EXPECT_FALSE(tooFarAhead);
  EXPECT_EQ(furthest, kUnits - 1);
}

// A client that cannot have the memory for one page and fails unforeseen on another.
class FailingHttpClient final : public HttpClient {
 public:
  HttpResult Fetch(const HttpRequest& request, std::string& body) override {
    if (request.url.ends_with("/huge")) throw std::bad_alloc();
    if (request.url.ends_with("/broken")) throw std::logic_error("a fault of the program");
    body = "<html><body><p>" + request.url + "</p></body></html>";
    return {};
  }
};

TEST(AheadReaderTest, NothingThrownLeavesAThread) {
  // A page whose memory cannot be had is lost with its reason; anything else thrown while a
  // unit is read is thrown again on the run's thread, when it takes that unit, and the other
  // units, also of the same host, are read as ever.
  FailingHttpClient client;
  CancelSignal cancel;
  HostPoliteness hosts;
  const std::vector<std::string> paths{"/a", "/huge", "/b", "/broken", "/c"};
  AheadReader reader(
      paths.size(), 4, 16,
      [&] { return std::make_shared<PageLoader>(client, cancel, hosts, RetryPolicy{}); },
      [&](std::size_t index, PageSource& pages, const RunEvents&, RunUnitResult& result) {
        // A page that is lost the source tells as an event of its own.
        const PageBody body = pages.Fetch(PageAt("http://site.test" + paths[index]));
        result.flags = body.outcome == LoadOutcome::Loaded;
      });
  for (std::size_t index = 0; index < paths.size(); ++index) {
    SCOPED_TRACE(paths[index]);
    std::vector<std::string> lost;
    const auto take = [&] {
      return reader.Take(index, [&](const RunEvent& event) { lost.push_back(event.reason); });
    };
    if (paths[index] == "/broken") {
      EXPECT_THROW(take(), std::logic_error);
      continue;
    }
    const RunUnitResult result = take();
    EXPECT_EQ(result.flags, paths[index] == "/huge" ? 0u : 1u);
    EXPECT_EQ(lost, paths[index] == "/huge"
                        ? std::vector<std::string>{"not enough memory for the page"}
                        : std::vector<std::string>{});
  }
}

TEST(AheadReaderTest, ADestroyedReaderTakesNoFurtherUnit) {
  Loaders loaders;
  std::atomic<std::size_t> read{0};
  {
    AheadReader reader(1000, 8, 16, loaders.Make(),
                       [&](std::size_t, PageSource&, const RunEvents&, RunUnitResult&) {
                         ++read;
                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                       });
    reader.Take(0, [](const RunEvent&) {});
  }
  EXPECT_LE(read, 1u + 16u + 8u);  // the window ahead of the unit taken, and those in hand
}

}  // namespace
}  // namespace tvsched
