/*
 * Checks how the end of a transfer is turned into an error, a reason for people and a decision on
 * another try. The tests fill TransferOutcome by hand, so no network is needed. ClassifyTransfer
 * makes an HttpResult of it, and WorthAnotherTry decides from that result. UnreachedProxy is
 * tested apart: it reads libcurl's message to learn whether the connection that failed was to a
 * proxy.
 */
#include "net/transfer_outcome.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tvsched {
namespace {

// A status other than 0 stands for a connection that was made. This is how
// CURLE_OPERATION_TIMEDOUT becomes ConnectTimeout with status 0 and TransferTimeout with 200.
TransferOutcome Outcome(CURLcode code, long status, bool bodyCame = false) {
  TransferOutcome outcome;
  outcome.code = code;
  outcome.status = status;
  outcome.bodyCame = bodyCame;
  outcome.connected = status != 0;
  // A fixed text shows which reasons pass libcurl's message on and which are worded by the
  // classifier.
  outcome.detail = "libcurl's words";
  return outcome;
}

// Every way a transfer ends, and what it comes to: a page, or a reason and whether another try
// may help.
TEST(TransferOutcomeTest, WhatEachEndComesTo) {
  // The outcome comes in by value, so change works on a copy and the table can set further fields
  // inside one expression.
  const auto with = [](TransferOutcome outcome, auto change) {
    change(outcome);
    return outcome;
  };
  const struct {
    const char* name;
    TransferOutcome outcome;
    // None does not mean that a body came: a 302 to follow and a 304 to a request with validators
    // give it too. A 304 without validators is an error, as there is nothing it could confirm.
    FetchError error;
    std::string reason;
    // This does not follow from the kind of error alone: HttpStatus is worth another try for 429
    // and 503 but not for 404.
    bool worthAnotherTry;
  } kCases[] = {
      {"a page", Outcome(CURLE_OK, 200, true), FetchError::None, "", false},
      {"an empty page", Outcome(CURLE_OK, 204), FetchError::EmptyAnswer, "an empty answer", true},
      {"not found", Outcome(CURLE_OK, 404, true), FetchError::HttpStatus, "HTTP status 404", false},
      {"too many requests", Outcome(CURLE_OK, 429), FetchError::HttpStatus, "HTTP status 429",
       true},
      {"a server error", Outcome(CURLE_OK, 503), FetchError::HttpStatus, "HTTP status 503", true},
      {"a redirect, to follow", Outcome(CURLE_OK, 302), FetchError::None, "", false},
      {"not modified, asked with validators",
       with(Outcome(CURLE_OK, 304), [](TransferOutcome& o) { o.validated = true; }),
       FetchError::None, "", false},
      {"not modified, unasked", Outcome(CURLE_OK, 304), FetchError::HttpStatus, "HTTP status 304",
       false},
      {"cut short after some of the page", Outcome(CURLE_PARTIAL_FILE, 200, true), FetchError::None,
       "", false},
      {"cut short before any of it", Outcome(CURLE_PARTIAL_FILE, 200), FetchError::NoConnection,
       "libcurl's words", true},
      {"refused",
       with(Outcome(CURLE_COULDNT_CONNECT, 0),
            [](TransferOutcome& o) { o.systemError = ECONNREFUSED; }),
       FetchError::Unreachable, "Connection refused", true},
      {"no such host", Outcome(CURLE_COULDNT_RESOLVE_HOST, 0), FetchError::Unreachable,
       "libcurl's words", true},
      {"no connection in time", Outcome(CURLE_OPERATION_TIMEDOUT, 0), FetchError::ConnectTimeout,
       "no connection within 30 s", true},
      {"not whole in time", Outcome(CURLE_OPERATION_TIMEDOUT, 200), FetchError::TransferTimeout,
       "not whole within 300 s", true},
      {"the page's own time",
       with(Outcome(CURLE_OPERATION_TIMEDOUT, 200),
            [](TransferOutcome& o) { o.pageTimeRanOut = true; }),
       FetchError::PageTimeout, "the page's time ran out", false},
      {"a proxy that refuses",
       with(Outcome(CURLE_COULDNT_CONNECT, 0), [](TransferOutcome& o) { o.proxyStatus = 407; }),
       FetchError::HttpStatus, "the proxy answered HTTP status 407", false},
      {"a proxy that cannot be reached",
       with(Outcome(CURLE_COULDNT_CONNECT, 0),
            [](TransferOutcome& o) {
              // With both fields set the reason names the proxy first and then the system's words
              // for the error; without proxy, as in "refused", the system's words stand alone.
              o.systemError = ECONNREFUSED;
              o.proxy = "127.0.0.1:9";
            }),
       FetchError::Unreachable, "no connection to the proxy 127.0.0.1:9: Connection refused", true},
      {"a proxy that lets no connection through",
       with(Outcome(CURLE_OPERATION_TIMEDOUT, 0),
            [](TransferOutcome& o) { o.proxy = "proxy.test:3128"; }),
       FetchError::ConnectTimeout, "no connection to the proxy proxy.test:3128 within 30 s", true},
      {"too large",
       with(Outcome(CURLE_WRITE_ERROR, 200, true), [](TransferOutcome& o) { o.tooLarge = true; }),
       FetchError::TooLarge, "larger than 64 MiB", false},
      {"a certificate", Outcome(CURLE_PEER_FAILED_VERIFICATION, 0), FetchError::Tls,
       "TLS: libcurl's words", false},
      {"nothing came", Outcome(CURLE_GOT_NOTHING, 0), FetchError::EmptyAnswer,
       "the server closed the connection without an answer", true},
      {"not HTTP", Outcome(CURLE_WEIRD_SERVER_REPLY, 0), FetchError::NotHttp, "libcurl's words",
       false},
  };
  for (const auto& c : kCases) {
    // The limits are the seconds to connect, the seconds for the whole transfer and the size in
    // MiB; they come back in the reasons as "30 s", "300 s" and "64 MiB".
    const HttpResult result = ClassifyTransfer(c.outcome, {30, 300, 64});
    EXPECT_EQ(result.error, c.error) << c.name;
    EXPECT_EQ(result.reason, c.reason) << c.name;
    EXPECT_EQ(WorthAnotherTry(result), c.worthAnotherTry) << c.name;
    // The status of an answer stands; a transfer that brought none has the proxy's, if any.
    const bool answered = c.outcome.code == CURLE_OK || result.ok();
    // A 404 keeps its status because the code is CURLE_OK, and a page cut short keeps 200 because
    // the result is ok. A timeout after status 200 is neither, so the proxy's status is expected
    // there; the refusing proxy gives 407.
    EXPECT_EQ(result.status, answered ? c.outcome.status : c.outcome.proxyStatus) << c.name;
  }
}

// libcurl says where a connection went that it could not make; when that is not the site, it
// was the proxy.
TEST(TransferOutcomeTest, AConnectionThatWentElsewhereWasTheProxys) {
  const struct {
    const char* detail;
    const char* host;
    const char* port;
    const char* proxy;
  } kCases[] = {
      {"Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server",
       "www.hallmark.example", "80", "127.0.0.1:9"},
      {"Failed to connect to www.hallmark.example port 80 after 3 ms: Couldn't connect to server",
       "www.hallmark.example", "80", ""},
      {"Failed to connect to 127.0.0.1 port 8080 after 0 ms: Couldn't connect to server",
       "127.0.0.1", "80", "127.0.0.1:8080"},
      {"Failed to connect to ::1 port 8080 after 0 ms: Couldn't connect to server", "[::1]", "8080",
       ""},
      {"Failed to connect to ::1 port 3128 after 0 ms: Couldn't connect to server", "x.test", "80",
       "[::1]:3128"},
      {"Connection timed out after 1001 milliseconds", "x.test", "80", ""},
      {"Failed to connect to ", "x.test", "80", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(UnreachedProxy(c.detail, c.host, c.port), c.proxy) << c.detail;
  }
}

}  // namespace
}  // namespace tvsched
