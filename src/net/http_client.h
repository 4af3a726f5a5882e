#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "util/page_budget.h"

namespace tvsched {

// Why one download attempt brought no page.
enum class FetchError {
  None,
  Cancelled,         // the user asked the program to stop
  Unreachable,       // no connection at all: refused, no such host, no route
  NoConnection,      // the connection broke before an answer, or the HTTP library failed
  ConnectTimeout,    // no connection within the connect timeout
  Stall,             // no byte within the stall timeout
  TransferTimeout,   // the transfer took longer than the transfer timeout
  PageTimeout,       // the page's own time over all its tries ran out
  EmptyAnswer,       // an answer without a body
  HttpStatus,        // a status that is not a page (4xx, 5xx, an unfollowed 3xx)
  Tls,               // a certificate that does not verify, or another TLS failure
  TooManyRedirects,  // more than ten redirects
  RedirectRefused,   // a redirect to a scheme other than http(s), or onto the user's network
  NotHttp,           // an answer that is not HTTP
  TooLarge,          // a page larger than the page ceiling
  OutOfMemory,       // the memory for the page could not be had
};

struct HttpRequest {
  std::string url;
  // Validators of a stored copy: sent as If-None-Match and If-Modified-Since when not empty.
  std::string ifNoneMatch;
  std::string ifModifiedSince;
  // No transfer runs past it: the end of the page's time over all its tries.
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  // What the body's memory is added to as it grows, when anything.
  PageBudget::Claim* memory = nullptr;
};

// What one download attempt gave. The body goes to the caller's buffer.
struct HttpResult {
  FetchError error = FetchError::None;
  long status = 0;     // of the last answer, 0 when none came
  std::string reason;  // for the user, when error is not None: "HTTP status 503"
  std::string contentType;
  std::string etag;
  std::string lastModified;
  std::optional<std::chrono::seconds> retryAfter;

  bool ok() const { return error == FetchError::None; }
  bool notModified() const { return ok() && status == 304; }
};

// A failed attempt, with its reason for the user.
inline HttpResult HttpFailure(FetchError error, std::string reason, long status = 0) {
  HttpResult result;
  result.error = error;
  result.status = status;
  result.reason = std::move(reason);
  return result;
}

// True when another try may bring the page: no connection, a timeout, an empty answer, 408,
// 429 and 5xx. Certificates, malformed answers, redirect loops, refused redirects and the other
// 4xx statuses would fail the same way again.
bool WorthAnotherTry(const HttpResult& result);

// One download attempt of one address. Stands between the page loader and the network, so that
// tests and other fetchers can take its place. Only a 2xx answer with a body (or, for a request
// with validators, a 304) is a success; the body is then in `body`, and empty otherwise.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual HttpResult Fetch(const HttpRequest& request, std::string& body) = 0;
};

}  // namespace tvsched
