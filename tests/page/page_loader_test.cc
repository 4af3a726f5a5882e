/*
 * Runs the page loader with a curl client against an HTTP server inside the test process, and
 * checks both the outcome and the number of requests it took. Where the server takes part, a test
 * registers its handlers, starts the server and then loads. What is learnt about a host lives in a
 * HostPoliteness shared between loaders, so earlier loads in a test decide how many tries a later
 * page gets. Handlers run on the server's threads while the test waits or loads. The closing tests
 * check address lookup and host naming without a server.
 */
#include "page/page_loader.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "net/curl_http_client.h"
#include "net/network_address.h"
#include "support/outline.h"
#include "support/test_http_server.h"

namespace tvsched {
namespace {

using httplib::Request;
using httplib::Response;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The values are the number of tries, the first pause between tries and the time one page may
// take. With a first pause of zero, doubling leaves it at zero, so thirty tries run through
// quickly and tests can count them.
constexpr RetryPolicy kNoPauses{30, milliseconds(0), std::chrono::seconds(300)};

// GoogleTest builds a new fixture object for each test, so recorded requests, a cancel that was
// asked for and the losses of a host do not carry over from one test to the next.
class PageLoaderTest : public ::testing::Test {
 protected:
  // Makes a new client and loader for each call but hands them the fixture's cancel signal and
  // host state. Connections therefore end with the call, while a host's losses count on into the
  // next one. Tests about a shared connection or a store build their own loader instead.
  LoadResult Load(const std::string& path, RetryPolicy policy = kNoPauses) {
    CurlHttpClient client({5, 2, 10}, cancel_);
    PageLoader loader(client, cancel_, hosts_, policy);
    return loader.Load(server_.Url(path), CodePage::Utf8);
  }

  // The server reads the path as a regular expression, so callers can pass a digit class and must
  // escape a literal dot. The handler copies its captures, because the parameters are gone by the
  // time a request arrives.
  void Serve(const std::string& path, int status, const std::string& body,
             const std::string& type = "text/html") {
    server_.server().Get(path, [=](const Request&, Response& res) {
      res.status = status;
      res.set_content(body, type);
    });
  }

  // Compares the whole target, query included, so requests for /page10 are not counted for /page1.
  // A redirect's destination counts under its own path.
  std::size_t Requests(const std::string& path) {
    std::size_t count = 0;
    for (const std::string& target : server_.targets()) count += target == path;
    return count;
  }

  TestHttpServer server_;
  CancelSignal cancel_;
  HostPoliteness hosts_;
};

TEST_F(PageLoaderTest, WhatIsAPageAndWhatIsTriedAgain) {
  // In this table an empty 200 and the statuses 408, 429 and 503 use up all thirty tries, while
  // 403, 404 and 407 are final after one request. The reason names the number of tries only where
  // there was more than one.
  const struct {
    const char* path;
    int status;
    const char* body;
    std::size_t requests;
    LoadOutcome outcome;
    const char* reason;
  } kCases[] = {
      {"/ok", 200, "<p>x</p>", 1, LoadOutcome::Loaded, ""},
      {"/empty", 200, "", 30, LoadOutcome::Lost, "an empty answer (30 tries)"},
      {"/busy", 503, "<p>busy</p>", 30, LoadOutcome::Lost, "HTTP status 503 (30 tries)"},
      {"/many", 429, "<p>slow down</p>", 30, LoadOutcome::Lost, "HTTP status 429 (30 tries)"},
      {"/late", 408, "<p>late</p>", 30, LoadOutcome::Lost, "HTTP status 408 (30 tries)"},
      {"/missing", 404, "<p>not here</p>", 1, LoadOutcome::Lost, "HTTP status 404"},
      {"/forbidden", 403, "<p>no</p>", 1, LoadOutcome::Lost, "HTTP status 403"},
      {"/proxy", 407, "<p>proxy login</p>", 1, LoadOutcome::Lost, "HTTP status 407"},
  };
  // Handlers are all in place before the server starts, so its list of routes does not change
  // while its threads read it.
  for (const auto& c : kCases) Serve(c.path, c.status, c.body);
  server_.Start();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    const LoadResult page = Load(c.path);
    EXPECT_EQ(page.outcome, c.outcome);
    EXPECT_EQ(page.reason, c.reason);
    EXPECT_EQ(page.root.empty(), c.outcome != LoadOutcome::Loaded);
    EXPECT_EQ(Requests(c.path), c.requests);
    // Reports a loaded page to clear the count of losses in a row. Without it /empty, /busy and
    // /many would make three, and /late would get a single try in place of the thirty its row
    // expects.
    hosts_.PageLoaded(HostPoliteness::HostOf(server_.Url("/")), PageKind::Listing);  // on its own
  }
}

TEST_F(PageLoaderTest, RedirectsAreFollowedTenTimesToHttpOnly) {
  server_.server().Get("/hop", [](const Request&, Response& res) { res.set_redirect("/page"); });
  Serve("/page", 200, "<p>arrived</p>");
  server_.server().Get("/loop", [](const Request&, Response& res) { res.set_redirect("/loop"); });
  server_.server().Get(
      "/file", [](const Request&, Response& res) { res.set_redirect("file:///etc/passwd"); });
  server_.server().Get(
      "/gopher", [](const Request&, Response& res) { res.set_redirect("gopher://127.0.0.1/"); });
  server_.Start();
  EXPECT_EQ(Outline(Load("/hop").root), "BODY\n  P\n    #text \"arrived\"\n");
  const LoadResult loop = Load("/loop");
  EXPECT_EQ(loop.reason, "more than 10 redirects");
  // The first request and the ten redirects that are followed make eleven; the eleventh redirect
  // ends the load, and the loop is not started again as a further try.
  EXPECT_EQ(Requests("/loop"), 11u);
  EXPECT_EQ(Load("/file").reason,
            "a redirect to file:///etc/passwd, which is not an http or https address");
  EXPECT_EQ(Load("/gopher").reason,
            "a redirect to gopher://127.0.0.1/, which is not an http or https address");
  // One request for each of the two paths: the redirect itself was answered, its target was
  // refused, and the refusal is not tried again.
  EXPECT_EQ(Requests("/file") + Requests("/gopher"), 2u);
}

TEST_F(PageLoaderTest, PausesGrowBetweenTriesAndRetryAfterIsHonoured) {
  std::vector<Clock::time_point> arrivals;
  std::mutex mutex;
  server_.server().Get("/busy", [&](const Request&, Response& res) {
    std::lock_guard<std::mutex> lock(mutex);
    arrivals.push_back(Clock::now());
    res.status = 503;
    res.set_content("busy", "text/plain");
  });
  server_.server().Get("/later", [&](const Request&, Response& res) {
    std::lock_guard<std::mutex> lock(mutex);
    arrivals.push_back(Clock::now());
    // The handler has just added its own arrival, so a size of 1 means the first request. That one
    // gets 429 and the next one 200, which relies on the list being empty when /later is first
    // asked for.
    res.status = arrivals.size() == 1 ? 429 : 200;
    res.set_header("Retry-After", "1");
    res.set_content("<p>now</p>", "text/html");
  });
  server_.Start();
  // Four tries leave three pauses between them, so the loop below compares three gaps.
  Load("/busy", {4, milliseconds(100), std::chrono::seconds(300)});
  ASSERT_EQ(arrivals.size(), 4u);
  // 100 ms, 200 ms, 400 ms, each within a quarter either way.
  for (std::size_t i = 1; i < arrivals.size(); ++i) {
    const auto gap = std::chrono::duration_cast<milliseconds>(arrivals[i] - arrivals[i - 1]);
    // The shift doubles the expected gap: i = 1, 2, 3 gives 100, 200 and 400 ms, with lower bounds
    // of 75, 150 and 300 ms. An upper bound is not checked, since a busy machine can stretch a
    // gap.
    const long expected = 100L << (i - 1);
    EXPECT_GE(gap.count(), expected * 3 / 4) << i;
  }
  // Drops the four arrivals of /busy. If they stayed, the first request for /later would see a
  // size of 5 and get 200 at once, and no wait would be measured.
  arrivals.clear();
  EXPECT_EQ(Load("/later", {30, milliseconds(10), std::chrono::seconds(300)}).outcome,
            LoadOutcome::Loaded);
  ASSERT_EQ(arrivals.size(), 2u);
  // The policy's first pause is just 10 ms, so a gap of a second can come only from the
  // Retry-After header.
  EXPECT_GE(arrivals[1] - arrivals[0], milliseconds(1000));
}

TEST_F(PageLoaderTest, ARetryAfterLongerThanTwoMinutesIsNotWaitedFor) {
  server_.server().Get("/closed", [](const Request&, Response& res) {
    res.status = 503;
    res.set_header("Retry-After", "3600");
    res.set_content("closed", "text/plain");
  });
  server_.Start();
  // The policy still has tries left, yet the load ends after the first answer. The reason then
  // carries the wait the site asked for where the number of tries would otherwise stand.
  EXPECT_EQ(Load("/closed").reason, "HTTP status 503 (the site asks to wait 3600 s)");
  EXPECT_EQ(Requests("/closed"), 1u);
}

TEST_F(PageLoaderTest, AHostThatLostThreePagesInARowGetsSingleTriesUntilOneLoads) {
  std::atomic<bool> down{true};
  server_.server().Get(R"(/page\d)", [&](const Request&, Response& res) {
    res.status = down ? 503 : 200;
    res.set_content("<p>x</p>", "text/html");
  });
  server_.Start();
  // The first three pages are lost with thirty tries each. That makes three losses in a row, so
  // /page4 and /page5 are asked for once.
  for (const char* path : {"/page1", "/page2", "/page3", "/page4", "/page5"}) Load(path);
  EXPECT_EQ(Requests("/page3"), 30u);
  EXPECT_EQ(Requests("/page4"), 1u);
  EXPECT_EQ(Requests("/page5"), 1u);
  down = false;
  // The single try that /page6 is allowed now meets a working server. The loaded page clears the
  // count, and /page7, which fails again, is back to thirty tries.
  EXPECT_EQ(Load("/page6").outcome, LoadOutcome::Loaded);
  down = true;
  Load("/page7");
  EXPECT_EQ(Requests("/page7"), 30u);
}

TEST_F(PageLoaderTest, ARetryAfterOfNoneOrInThePastKeepsTheBackOff) {
  std::map<std::string, std::vector<Clock::time_point>> arrivals;
  std::mutex mutex;
  // Zero seconds and a date gone by both ask for no wait at all. Taken at their word they would
  // remove the pause, so the gaps are compared with the usual back-off of 100, 200 and 400 ms less
  // a quarter.
  const std::map<std::string, std::string> kRetryAfter = {
      {"/now", "0"}, {"/past", "Fri, 21 May 2010 09:30:00 GMT"}};
  for (const auto& [path, retryAfter] : kRetryAfter) {
    // A C++17 lambda cannot capture a structured binding by default, so the header value is copied
    // under the same name and the path is taken from the request.
    server_.server().Get(path, [&, retryAfter = retryAfter](const Request& req, Response& res) {
      std::lock_guard<std::mutex> lock(mutex);
      arrivals[req.path].push_back(Clock::now());
      res.status = 503;
      res.set_header("Retry-After", retryAfter);
      res.set_content("busy", "text/plain");
    });
  }
  server_.Start();
  for (const auto& [path, retryAfter] : kRetryAfter) {
    SCOPED_TRACE(path);
    // Two lost pages stay below the three in a row after which a host gets single tries, so the
    // second path still has its four.
    Load(path, {4, milliseconds(100), std::chrono::seconds(300)});
    const std::vector<Clock::time_point>& times = arrivals[path];
    ASSERT_EQ(times.size(), 4u);
    for (std::size_t i = 1; i < times.size(); ++i) {
      EXPECT_GE(times[i] - times[i - 1], milliseconds((100L << (i - 1)) * 3 / 4)) << i;
    }
  }
}

TEST_F(PageLoaderTest, LossesAreCountedPerKindOfPage) {
  // The announces fail and the listings load: the listings do not win the announces their
  // tries back, nor do the announces cost the listings or the telecast pages theirs.
  Serve(R"(/announce\d)", 503, "busy");
  Serve(R"(/listing\d)", 200, "<p>x</p>");
  Serve("/failing-listing", 503, "busy");
  Serve("/failing-telecast", 503, "busy");
  server_.Start();
  CurlHttpClient client({5, 2, 10}, cancel_);
  PageLoader loader(client, cancel_, hosts_, {4, milliseconds(0), std::chrono::seconds(300)});
  for (const char* path : {"/announce1", "/announce2", "/announce3"}) {
    loader.LoadReusable(server_.Url(path), CodePage::Utf8, "a programme");
    EXPECT_EQ(Requests(path), 4u) << path;
  }
  // With one count for all kinds, this loaded page would clear the three lost announces.
  // /announce4 would then get four tries and a reason with their number, where the checks below
  // expect one request and the bare status.
  EXPECT_EQ(loader.Load(server_.Url("/listing1"), CodePage::Utf8).outcome, LoadOutcome::Loaded);
  EXPECT_EQ(loader.LoadReusable(server_.Url("/announce4"), CodePage::Utf8, "another").reason,
            "HTTP status 503");
  EXPECT_EQ(Requests("/announce4"), 1u);
  loader.Load(server_.Url("/failing-listing"), CodePage::Utf8);
  EXPECT_EQ(Requests("/failing-listing"), 4u);
  // The kind is passed here because a LoadReusable call without it counts with the announces,
  // whose losses would leave this page a single try.
  loader.LoadReusable(server_.Url("/failing-telecast"), CodePage::Utf8, "a telecast",
                      PageKind::Telecast);
  EXPECT_EQ(Requests("/failing-telecast"), 4u);
}

TEST_F(PageLoaderTest, APageUnderWayDropsToItsLastTryOnceItsKindIsKnownToFail) {
  std::mutex mutex;
  std::vector<Clock::time_point> longOneTries;
  server_.server().Get(R"(/announce\d)", [&](const Request& req, Response& res) {
    if (req.path == "/announce0") {
      std::lock_guard<std::mutex> lock(mutex);
      longOneTries.push_back(Clock::now());
    }
    res.status = 503;
    res.set_content("busy", "text/plain");
  });
  server_.Start();
  // Written by the thread and read after the join, so it needs no lock.
  LoadResult longOne;
  std::thread under([&] {
    CurlHttpClient client({5, 2, 10}, cancel_);
    // Thirty tries with a short first pause keep this page under way while the other loader loses
    // its three pages.
    PageLoader loader(client, cancel_, hosts_, {30, milliseconds(5), std::chrono::seconds(5)});
    longOne = loader.LoadReusable(server_.Url("/announce0"), CodePage::Utf8, "x");
  });
  while (Requests("/announce0") == 0) std::this_thread::sleep_for(milliseconds(1));
  // This loader shares hosts_ with the one in the thread. With two tries a page and no pause it
  // quickly brings the kind to three losses in a row, and the loader in the thread learns of it
  // through the shared state.
  CurlHttpClient client({5, 2, 10}, cancel_);
  PageLoader loader(client, cancel_, hosts_, {2, milliseconds(0), std::chrono::seconds(300)});
  for (const char* path : {"/announce1", "/announce2", "/announce3"}) {
    loader.LoadReusable(server_.Url(path), CodePage::Utf8, "x");
  }
  // Taken once the third loss is recorded, so a request stamped later than this shows what the
  // loader in the thread still did with that knowledge.
  const Clock::time_point known = Clock::now();
  under.join();
  // At most the try that the state allowed before it changed (its request may reach the server
  // only after `known` on a loaded machine) and then the last one; 30 tries 5 ms apart would
  // still be going.
  EXPECT_LE(std::count_if(longOneTries.begin(), longOneTries.end(),
                          [&](Clock::time_point at) { return at > known; }),
            2);
  EXPECT_EQ(longOne.reason, "HTTP status 503 (" + std::to_string(longOneTries.size()) + " tries)");
}

TEST_F(PageLoaderTest, AFailingHostTakesOneTryAtATime) {
  // Until the host has answered, and while its last answer was a failure, one try is under way
  // and the other jobs wait for its outcome; the first six answers are 503.
  std::mutex mutex;
  // underWay counts the requests being handled at the moment, most is its peak over the whole
  // test, and mostBeforeAPage is its peak up to and including the first request that gets a page.
  int underWay = 0, most = 0, mostBeforeAPage = 0, answers = 0;
  server_.server().Get(R"(/page\d+)", [&](const Request&, Response& res) {
    bool failing = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      most = std::max(most, ++underWay);
      failing = answers < 6;
      // Six answers given means the seventh request is coming in. Its predecessor failed, so it
      // too must be alone, hence <= and not <.
      if (answers <= 6) mostBeforeAPage = std::max(mostBeforeAPage, underWay);
    }
    // Sleeps without the lock, so that overlapping requests can enter and raise underWay. With the
    // mutex held they would queue up here, and the peak would stay at 1 however many the loaders
    // send.
    std::this_thread::sleep_for(milliseconds(20));
    std::lock_guard<std::mutex> lock(mutex);
    --underWay;
    ++answers;
    res.status = failing ? 503 : 200;
    res.set_content("<p>x</p>", "text/html");
  });
  server_.Start();
  std::vector<std::thread> jobs;
  for (int job = 0; job < 8; ++job) {
    jobs.emplace_back([&, job] {
      CurlHttpClient client({5, 2, 10}, cancel_);
      PageLoader loader(client, cancel_, hosts_, kNoPauses);
      for (int page = 0; page < 5; ++page) {
        // Gives each of the forty pages its own address, from /page0 to /page74. Jobs that want
        // the same address would share its tries and so send fewer requests.
        const std::string path = "/page" + std::to_string(job * 10 + page);
        EXPECT_EQ(loader.Load(server_.Url(path), CodePage::Utf8).outcome, LoadOutcome::Loaded);
      }
    });
  }
  for (std::thread& job : jobs) job.join();
  EXPECT_EQ(mostBeforeAPage, 1);
  EXPECT_GT(most, 1);  // once a page has come, the jobs go at once
}

// A port on this machine that nothing listens on: bound, then closed.
int ClosedPort() {
  const int bound = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port lets the system choose a free one. getsockname reads that choice back, and the
  // result is returned in host byte order for use in a URL.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  EXPECT_EQ(bind(bound, reinterpret_cast<sockaddr*>(&address), size), 0);
  getsockname(bound, reinterpret_cast<sockaddr*>(&address), &size);
  close(bound);
  return ntohs(address.sin_port);
}

TEST_F(PageLoaderTest, AHostWithoutAConnectionGetsFiveTriesInAll) {
  // Without pauses: five tries in a row, the first page's own, then the host is down for the
  // run; also with jobs that ask for its pages at the same time.
  const int port = ClosedPort();
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  for (int jobs : {1, 8}) {
    SCOPED_TRACE(jobs);
    // A new state for each round, since the host is down at the end of the first one and the eight
    // jobs would then not try at all. The zero is the first pause after a failed connection.
    HostPoliteness hosts(milliseconds(0));
    std::mutex mutex;
    int tries = 0, notAsked = 0;
    std::vector<std::string> reasons;
    std::vector<std::thread> threads;
    for (int job = 0; job < jobs; ++job) {
      threads.emplace_back([&, job] {
        CurlHttpClient client({5, 2, 10}, cancel_);
        PageLoader loader(client, cancel_, hosts, kNoPauses);
        // One job asks for five pages, to match the five reasons compared below. Eight jobs ask
        // for three each, 24 pages that still share five tries between them.
        for (int page = 0; page < (jobs == 1 ? 5 : 3); ++page) {
          const PageBody result =
              loader.Fetch(PageAt(base + "/" + std::to_string(job) + "/" + std::to_string(page)));
          std::lock_guard<std::mutex> lock(mutex);
          // A filled downHost marks a page that was given up without being asked for. The count is
          // compared later with the number of reasons that say the host is not reachable, so the
          // field and the text must agree.
          if (!result.downHost.empty()) {
            EXPECT_EQ(result.downHost + " " + result.downReason,
                      "127.0.0.1:" + std::to_string(port) + " Connection refused");
            ++notAsked;
          }
          reasons.push_back(result.reason);
          // This must come before the number is read: the text for a host that is down also has an
          // opening bracket, followed by words, and stoi would throw on them.
          if (result.reason.find(" is not reachable") != std::string::npos) continue;
          const std::size_t open = result.reason.find(" (");
          // Reads the number of tries out of the reason. "Connection refused (5 tries)" gives 5,
          // and a reason without a bracket stands for one try.
          tries += open == std::string::npos ? 1 : std::stoi(result.reason.substr(open + 2));
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    // The sum runs over all jobs, so it holds whether one page used all five tries or several
    // pages shared them.
    EXPECT_EQ(tries, 5);
    EXPECT_EQ(notAsked, std::count_if(reasons.begin(), reasons.end(), [](const std::string& why) {
                return why.find(" is not reachable") != std::string::npos;
              }));
    if (jobs == 1) {
      const std::string down =
          "127.0.0.1:" + std::to_string(port) + " is not reachable (Connection refused)";
      EXPECT_EQ(reasons,
                (std::vector<std::string>{"Connection refused (5 tries)", down, down, down, down}));
    }
  }
}

TEST_F(PageLoaderTest, AHostIsDownOnlyOnceItsTriesWithoutAConnectionSpanAWhile) {
  // A first pause of 20 ms, doubled after each try: the tries come 20, 40, 80, 160 and 320 ms
  // apart, and the host is down after the sixth, 620 ms after the first (thirty first pauses),
  // not after the fifth. Eight jobs that fail at once count as one.
  const std::string base = "http://127.0.0.1:" + std::to_string(ClosedPort());
  for (int jobs : {1, 8}) {
    SCOPED_TRACE(jobs);
    // The policy passed to the loader has no pauses, so the waiting measured here comes from this
    // object, starting at 20 ms.
    HostPoliteness hosts(milliseconds(20));
    std::mutex mutex;
    std::vector<Clock::time_point> ends;
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    for (int job = 0; job < jobs; ++job) {
      threads.emplace_back([&, job] {
        CurlHttpClient client({5, 2, 10}, cancel_);
        PageLoader loader(client, cancel_, hosts, kNoPauses);
        for (int page = 0; page < 3; ++page) {
          const LoadResult result = loader.Load(
              base + "/" + std::to_string(job) + "/" + std::to_string(page), CodePage::Utf8);
          EXPECT_EQ(result.outcome, LoadOutcome::Lost);
          std::lock_guard<std::mutex> lock(mutex);
          ends.push_back(Clock::now());
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    // Measured to the end of the last page to be given up, so it takes in the jobs that waited
    // while another one tried.
    const auto took = *std::max_element(ends.begin(), ends.end()) - start;
    EXPECT_GE(took, milliseconds(600));
    // Pauses that went on doubling would add 640 and 1280 ms, for 2540 ms in all, and a third
    // would bring the sum to 5100 ms. The bound thus leaves room for a slow machine but not for
    // waiting that keeps growing.
    EXPECT_LT(took, milliseconds(3000));
    // A host that is down holds nobody back: the time to wait for has passed, and the reason is
    // what stops further requests.
    EXPECT_TRUE(hosts.HeldUntil(HostPoliteness::HostOf(base)) < Clock::now());
    EXPECT_NE(hosts.DownReason(HostPoliteness::HostOf(base)), "");
  }
}

TEST_F(PageLoaderTest, AnAddressLostOnceIsNotAskedForAgain) {
  Serve("/gone", 404, "gone");
  server_.server().Get("/busy", [](const Request&, Response& res) {
    // Keeps a try under way long enough for the other job to ask for the same page meanwhile.
    std::this_thread::sleep_for(milliseconds(30));
    res.status = 503;
    res.set_content("busy", "text/plain");
  });
  server_.Start();
  // Two jobs that want the page at once share one set of tries.
  std::vector<std::string> reasons(2);
  std::vector<std::thread> jobs;
  for (int job = 0; job < 2; ++job) {
    jobs.emplace_back([&, job] {
      CurlHttpClient client({5, 2, 10}, cancel_);
      PageLoader loader(client, cancel_, hosts_, {3, milliseconds(0), std::chrono::seconds(300)});
      reasons[static_cast<std::size_t>(job)] =
          loader.Load(server_.Url("/busy"), CodePage::Utf8).reason;
      // Just one job asks for /gone, so its two loads follow each other on one loader. The second
      // goes through LoadReusable and still gets the first one's reason without a request.
      if (job == 0) {
        EXPECT_EQ(loader.Load(server_.Url("/gone"), CodePage::Utf8).reason, "HTTP status 404");
        EXPECT_EQ(loader.LoadReusable(server_.Url("/gone"), CodePage::Utf8, "x").reason,
                  "HTTP status 404");
      }
    });
  }
  for (std::thread& job : jobs) job.join();
  // Three and not six: both jobs report the same three tries.
  EXPECT_EQ(Requests("/busy"), 3u);
  EXPECT_EQ(Requests("/gone"), 1u);
  EXPECT_EQ(reasons, std::vector<std::string>(2, "HTTP status 503 (3 tries)"));
}

TEST_F(PageLoaderTest, APageNeverTakesLongerThanItsTimeout) {
  server_.server().Get("/busy", [](const Request&, Response& res) {
    res.status = 503;
    res.set_content("busy", "text/plain");
  });
  server_.Start();
  // The first pause lasts 450 to 750 ms and the second 900 to 1500 ms. A third try could come
  // after 1350 ms at the soonest, past the limit of one second, so the page is given up after two.
  const LoadResult page = Load("/busy", {30, milliseconds(600), std::chrono::seconds(1)});
  EXPECT_EQ(page.outcome, LoadOutcome::Lost);
  // A pause of 600 ms and one of 1200 ms (each a quarter either way) fit in a second once.
  EXPECT_EQ(Requests("/busy"), 2u);
}

TEST_F(PageLoaderTest, ACancelAbortsTheTransferAndThePauseAtOnce) {
  // Shared with the handler, which may start only after the test has given up on it.
  const auto release = std::make_shared<std::atomic<bool>>(false);
  server_.server().Get("/held", [release](const Request&, Response& res) {
    while (!*release) std::this_thread::sleep_for(milliseconds(10));
    res.set_content("<p>late</p>", "text/html");
  });
  Serve("/busy", 503, "busy");
  server_.Start();
  // The two paths catch the load in different places: /held in the middle of a transfer that does
  // not answer, /busy in the pause that follows a 503.
  for (const char* path : {"/held", "/busy"}) {
    SCOPED_TRACE(path);
    // A new signal for each round, because a signal stays requested and the second round would
    // otherwise end before its first request.
    CancelSignal cancel;
    CurlHttpClient client({5, 30, 30}, cancel);
    // The first pause is 20 s, at least 15 s with the quarter taken off, so a load that ends
    // within half a second was ended by the signal.
    PageLoader loader(client, cancel, hosts_,
                      {30, std::chrono::seconds(20), std::chrono::seconds(300)});
    std::thread stopper([&] {
      std::this_thread::sleep_for(milliseconds(300));
      cancel.Request();
    });
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(loader.Load(server_.Url(path), CodePage::Utf8).outcome, LoadOutcome::Cancelled);
    // The stopper waits 300 ms before it cancels; the other 200 ms are what the loader may take to
    // notice and return.
    EXPECT_LT(Clock::now() - start, milliseconds(300 + 200));
    stopper.join();
  }
  *release = true;
  cancel_.Request();
  EXPECT_EQ(Load("/busy").outcome, LoadOutcome::Cancelled);  // asked for nothing
  // The one request is from the loop above, made before its pause was cut short. The load just
  // before this line adds none.
  EXPECT_EQ(Requests("/busy"), 1u);
}

TEST_F(PageLoaderTest, TriesOfAPageShareOneConnection) {
  std::atomic<int> calls{0};
  server_.server().Get("/flaky", [&](const Request&, Response& res) {
    // Calls 1 and 2 get 503 and call 3 gets the page, so /flaky takes three requests.
    res.status = ++calls < 3 ? 503 : 200;
    res.set_content("<p>x</p>", "text/html");
  });
  Serve(R"(/page\d)", 200, "<p>x</p>");
  server_.Start();
  // One client serves all the loads here, since the connection belongs to it. The fixture's Load
  // makes a client for each call and could not show the reuse.
  CurlHttpClient client({5, 2, 10}, cancel_);
  PageLoader loader(client, cancel_, hosts_, kNoPauses);
  for (const char* path : {"/flaky", "/page1", "/page2"}) {
    EXPECT_EQ(loader.Load(server_.Url(path), CodePage::Utf8).outcome, LoadOutcome::Loaded);
  }
  // Five requests went out, three for /flaky and one for each page, and the tries after a 503 used
  // the same connection as the rest.
  EXPECT_EQ(server_.connections(), 1u);
}

std::string Gzip(const std::string& data) {
  // The zeroed fields make zlib use its own allocation functions.
  z_stream stream{};
  // Adding 16 to the window size of 15 bits selects a gzip header and trailer in place of the zlib
  // ones, to match the Content-Encoding the handlers send.
  deflateInit2(&stream, 9, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound needs the initialised stream. It gives the largest size the output can have, so
  // the single deflate call with Z_FINISH has room to complete.
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // Cuts the buffer from the bound down to the bytes written. The total is read before deflateEnd
  // releases the stream.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

TEST_F(PageLoaderTest, GzipIsAskedForAndTheCeilingHoldsForTheDecodedPage) {
  std::string asked;
  // With the tag in front, the text is three bytes over the ceiling once decoded. It is compressed
  // once, and the handler refers to the result.
  const std::string bomb = Gzip("<p>" + std::string(CurlHttpClient::kMaxPageBytes, 'x'));
  server_.server().Get("/zipped", [&](const Request& req, Response& res) {
    asked = req.get_header_value("Accept-Encoding");
    res.set_header("Content-Encoding", "gzip");
    res.set_content(Gzip("<p>unzipped</p>"), "text/html");
  });
  server_.server().Get("/bomb", [&](const Request&, Response& res) {
    res.set_header("Content-Encoding", "gzip");
    res.set_content(bomb, "text/html");
  });
  server_.Start();
  EXPECT_EQ(Outline(Load("/zipped").root), "BODY\n  P\n    #text \"unzipped\"\n");
  EXPECT_EQ(asked, "gzip, deflate");
  // The compressed form stays under 1 MiB, so the refusal that follows must come from counting
  // decoded bytes and not those received.
  EXPECT_LT(bomb.size(), 1u << 20);
  EXPECT_EQ(Load("/bomb").reason, "larger than 64 MiB");
  // A page that is too large is not tried again.
  EXPECT_EQ(Requests("/bomb"), 1u);
}

TEST_F(PageLoaderTest, APageIsReadInTheCharacterSetItDeclares) {
  const std::string cyrillic = "<p>\xCF\xF0\xE8\xE2\xE5\xF2</p>";  // "Привет" in CP1251
  Serve("/header", 200, cyrillic, "text/html; charset=windows-1251");
  Serve("/meta", 200, "<meta charset=\"windows-1251\">" + cyrillic);
  Serve("/http-equiv", 200,
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=cp1251\">" + cyrillic);
  // These bytes are UTF-8. Neither the missing character set nor the unknown name selects another,
  // so the code page that Load passes, UTF-8, applies to both pages.
  Serve("/undeclared", 200, "<p>\xD0\x9F\xD1\x80\xD0\xB8</p>");
  Serve("/unknown", 200, "<p>\xD0\x9F\xD1\x80\xD0\xB8</p>", "text/html; charset=no-such-set");
  server_.Start();
  // A declared character set wins over the UTF-8 that Load passes, whether it stands in the header
  // or in either form of the meta tag. The byte CF, for one, is U+041F in CP1251 and comes out as
  // D0 9F.
  for (const char* path : {"/header", "/meta", "/http-equiv"}) {
    EXPECT_EQ(Outline(Load(path).root),
              "BODY\n  P\n    #text \"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\"\n")
        << path;
  }
  EXPECT_EQ(Outline(Load("/undeclared").root),
            "BODY\n  P\n    #text \"\xD0\x9F\xD1\x80\xD0\xB8\"\n");
  EXPECT_EQ(Outline(Load("/unknown").root), "BODY\n  P\n    #text \"\xD0\x9F\xD1\x80\xD0\xB8\"\n");
}

TEST_F(PageLoaderTest, BlanksAndEightBitBytesArePercentEncoded) {
  Serve(R"(/tv/lite\.xl)", 200, "<p>ok</p>");
  server_.Start();
  EXPECT_EQ(Load("/tv/lite.xl?channel=3460&day=21. 5.2010&x=\xD0\xAF").outcome,
            LoadOutcome::Loaded);
  // The blank becomes %20 and the two bytes of the letter become %D0%AF one by one, while the
  // characters that divide the query stay as they are. The route above matches the path without
  // the query.
  EXPECT_EQ(server_.targets(),
            std::vector<std::string>{"/tv/lite.xl?channel=3460&day=21.%205.2010&x=%D0%AF"});
}

TEST_F(PageLoaderTest, OnlyWebAddressesAreFetched) {
  // Stands in for the network and counts the calls, which shows that an address was refused before
  // a request was made. Its default result with a body passes for a loaded page.
  struct CountingClient : HttpClient {
    HttpResult Fetch(const HttpRequest&, std::string& body) override {
      ++calls;
      body = "<p>x</p>";
      return {};
    }
    int calls = 0;
  } client;
  PageLoader loader(client, cancel_, hosts_);
  for (const char* url : {"about:/tv/x", "file:///etc/passwd", "javascript:x", "ftp://h/", ""}) {
    const LoadResult page = loader.Load(url, CodePage::Utf8);
    EXPECT_EQ(page.outcome, LoadOutcome::NotWebAddress) << url;
    EXPECT_EQ(page.reason, "not an http or https address");
  }
  EXPECT_EQ(client.calls, 0);
  // The scheme is compared without regard to case, so this address does reach the client, and does
  // so once.
  EXPECT_FALSE(loader.LoadPage("HTTP://h/", CodePage::Utf8).empty());
  EXPECT_EQ(client.calls, 1);
}

// A store in memory, as the run's cache is to a loader.
class MemoryStore final : public PageStore {
 public:
  std::optional<StoredPage> Find(const std::string& key) override {
    const auto found = pages.find(key);
    if (found == pages.end()) return std::nullopt;
    return found->second;
  }
  void Keep(const std::string& key, const StoredPage& page) override { pages[key] = page; }
  // Public, so that the test can age an entry and read its key.
  std::map<std::string, StoredPage> pages;
};

TEST_F(PageLoaderTest, AStoredPageStandsInForTheSameLinkAndAListingIsAskedWithItsValidators) {
  std::string lastIfNoneMatch;
  server_.server().Get("/listing", [&](const Request& req, Response& res) {
    lastIfNoneMatch = req.get_header_value("If-None-Match");
    res.set_header("ETag", "\"v1\"");
    // A request that carries the current tag gets a 304 and returns before a body is set, so the
    // text of the listing must come from the store.
    if (lastIfNoneMatch == "\"v1\"") {
      res.status = 304;
      return;
    }
    res.set_content("<p>listing</p>", "text/html");
  });
  Serve("/announce", 200, "<p>announce</p>");
  server_.Start();
  CurlHttpClient client({5, 2, 10}, cancel_);
  PageLoader loader(client, cancel_, hosts_, kNoPauses);
  MemoryStore store;
  loader.SetStore(&store, false);
  const std::string announce = server_.Url("/announce");

  EXPECT_EQ(Outline(loader.LoadReusablePage(announce, "3460 21 May 06:00 Film")),
            "BODY\n  P\n    #text \"announce\"\n");
  EXPECT_EQ(Outline(loader.LoadReusablePage(announce, "3460 21 May 06:00 Film")),
            "BODY\n  P\n    #text \"announce\"\n");
  EXPECT_EQ(Requests("/announce"), 1u);  // the second came from the store
  // The link is the same but the programme differs, and the stored page stands in only where both
  // agree.
  loader.LoadReusablePage(announce, "3460 21 May 06:00 Another film");
  EXPECT_EQ(Requests("/announce"), 2u);  // another programme links to it
  // Marks one entry as too old and asks again with the text that its key holds before the line
  // break. An announce is then requested anew.
  store.pages.begin()->second.fresh = false;
  loader.LoadReusablePage(
      announce, store.pages.begin()->first.substr(0, store.pages.begin()->first.find('\n')));
  EXPECT_EQ(Requests("/announce"), 3u);  // too old to stand in

  const std::string listing = server_.Url("/listing");
  EXPECT_EQ(Outline(loader.LoadPage(listing, CodePage::Utf8)),
            "BODY\n  P\n    #text \"listing\"\n");
  // Nothing was stored for the listing yet, so the first request carries no tag. The second one
  // does, and unlike a fresh announce the listing is still asked for.
  EXPECT_EQ(lastIfNoneMatch, "");
  EXPECT_EQ(Outline(loader.LoadPage(listing, CodePage::Utf8)),
            "BODY\n  P\n    #text \"listing\"\n");  // a 304: the stored copy
  EXPECT_EQ(lastIfNoneMatch, "\"v1\"");
  EXPECT_EQ(Requests("/listing"), 2u);

  loader.SetStore(&store, true);  // --refresh: every page asked for, and kept
  loader.LoadReusablePage(announce, "3460 21 May 06:00 Film");
  loader.LoadPage(listing, CodePage::Utf8);
  EXPECT_EQ(Requests("/announce"), 4u);
  // The store does hold a tag by now, but with the second argument true it is not sent, so the
  // server answers with the full page and not with a 304.
  EXPECT_EQ(lastIfNoneMatch, "");
}

TEST(NetworkAddressTest, AddressesOnTheUsersNetwork) {
  // The numeric forms are other spellings of the loopback address: 2130706433 is 0x7F000001, and
  // 0x7f and 0177 are both 127. The rows with 172 and 192 test the edges of the private ranges,
  // and an IPv4 address mapped into IPv6 is judged by the IPv4 part.
  const struct {
    const char* host;
    bool local;
  } kCases[] = {
      {"127.0.0.1", true},
      {"127.1.2.3", true},
      {"2130706433", true},
      {"0x7f.1", true},
      {"0177.0.0.1", true},
      {"localhost", true},
      {"0.0.0.0", true},
      {"10.1.2.3", true},
      {"172.16.0.1", true},
      {"172.31.255.255", true},
      {"192.168.1.1", true},
      {"169.254.169.254", true},
      {"[::1]", true},
      {"[::]", true},
      {"[fe80::1]", true},
      {"[fd12:3456::1]", true},
      {"[::ffff:127.0.0.1]", true},
      {"[::ffff:192.168.0.1]", true},
      {"172.32.0.1", false},
      {"8.8.8.8", false},
      {"192.169.0.1", false},
      {"[2001:db8::1]", false},
      {"[::ffff:8.8.8.8]", false},
  };
  for (const auto& c : kCases) {
    const auto resolved = ResolveHost(c.host);
    ASSERT_TRUE(resolved) << c.host;
    EXPECT_EQ(resolved->onUsersNetwork, c.local) << c.host;
  }
  // The .invalid ending is reserved and has no hosts, so the lookup comes back empty.
  EXPECT_FALSE(ResolveHost("no-such-host.invalid"));
}

TEST(HostPolitenessTest, HostsAreSchemeHostAndPort) {
  // The port is written out even when the address leaves it to the scheme, and the name is put in
  // lower case, so different spellings of one host share one record. The path and a user name are
  // dropped.
  EXPECT_EQ(HostPoliteness::HostOf("http://WWW.Site.ru/tv?x"), "http://www.site.ru:80");
  EXPECT_EQ(HostPoliteness::HostOf("https://site.ru"), "https://site.ru:443");
  EXPECT_EQ(HostPoliteness::HostOf("http://127.0.0.1:8080/x"), "http://127.0.0.1:8080");
  EXPECT_EQ(HostPoliteness::HostOf("http://[::1]/x"), "http://[::1]:80");
  EXPECT_EQ(HostPoliteness::HostOf("http://user@site.ru:81/"), "http://site.ru:81");
  // Turns the key back into the name shown in messages. The port goes only if it is the usual one
  // for its scheme, so 80 disappears after http but stays after https.
  EXPECT_EQ(HostPoliteness::HostName("http://www.ntvplus.ru:80"), "www.ntvplus.ru");
  EXPECT_EQ(HostPoliteness::HostName("https://site.ru:443"), "site.ru");
  EXPECT_EQ(HostPoliteness::HostName("http://127.0.0.1:8080"), "127.0.0.1:8080");
  EXPECT_EQ(HostPoliteness::HostName("https://site.ru:80"), "site.ru:80");
}

}  // namespace
}  // namespace tvsched
