/*
 * Fetches a page over http or https with libcurl and follows redirects in its own loop, so that
 * each target is checked before it is contacted. Fetch creates the handles on first use and keeps
 * them for later calls; it then alternates between Transfer, which runs one request, and
 * CheckRedirect, which judges the next address and may pin it to the addresses it looked up.
 * During a transfer libcurl's callbacks fill a TransferState on Transfer's stack, and RunTransfer
 * reads its time stamp to notice a stall. Afterwards the outcome is classified, and the answer's
 * headers are read before the easy handle is used again. As the handles are shared state, a client
 * runs one fetch at a time.
 */
#include "net/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "net/curl_url.h"
#include "net/network_address.h"
#include "net/transfer_outcome.h"
#include "util/ascii.h"
#include "util/url.h"
#include "util/whole_number.h"

namespace tvsched {

namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, EasyDeleter>;
using CurlMulti = std::unique_ptr<CURLM, MultiDeleter>;
using CurlSlist = std::unique_ptr<curl_slist, SlistDeleter>;

void Append(CurlSlist& list, const std::string& line) {
  // A failed append returns null and leaves the old list alone, still owned by `list`. On success
  // the old pointer must be released before the reset: it is usually the same pointer, and the
  // reset would free the list it had just taken.
  if (curl_slist* grown = curl_slist_append(list.get(), line.c_str())) {
    (void)list.release();  // the same list, or a new one when it was empty
    list.reset(grown);
  }
}

// What one transfer writes to, and when a byte last came.
struct TransferState {
  CURL* easy;
  std::string* body;
  Clock::time_point lastByte;
  // Null when the request brings no claim; the body then grows by the string's own rules.
  PageBudget::Claim* memory = nullptr;
  // Why OnBody ended the transfer: libcurl itself reports just a write error for both cases.
  bool tooLarge = false;
  bool outOfMemory = false;
};

// Makes room in the body for `bytes` more, first adding the room to the claim (which may wait
// for other pages to give memory back: that wait is no stall).
void MakeRoom(TransferState& transfer, std::size_t bytes) {
  std::string& body = *transfer.body;
  const std::size_t needed = body.size() + bytes;
  if (needed <= body.capacity() || !transfer.memory) return;
  constexpr std::size_t kLeast = 64 * 1024;
  // The whole body at once when the answer gives its length (and it is not encoded).
  curl_off_t length = -1;
  curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  // A missing length (-1) or one above the page limit counts as 0 and so does not affect the size
  // chosen. The limit itself is enforced in OnBody, on the bytes that really come.
  const std::size_t declared =
      length > 0 && static_cast<std::size_t>(length) <= CurlHttpClient::kMaxPageBytes
          ? static_cast<std::size_t>(length)
          : 0;
  // Doubling keeps the number of copies low, and the page limit caps it, though never below what
  // is needed. With a capacity of 65536, 60000 bytes held, 10000 more to come and no declared
  // length, needed is 70000 and grown is 131072, so the claim rises by 65536.
  const std::size_t grown = std::min(std::max({needed, 2 * body.capacity(), kLeast, declared}),
                                     std::max(needed, CurlHttpClient::kMaxPageBytes));
  transfer.memory->Add(grown - body.capacity());
  body.reserve(grown);
  transfer.lastByte = Clock::now();
}

long ResponseCode(CURL* easy) {
  // Stays 0 as long as no status line has come.
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

std::size_t OnHeader(char*, std::size_t size, std::size_t count, void* transfer) {
  static_cast<TransferState*>(transfer)->lastByte = Clock::now();
  // Any other count would make libcurl fail the transfer. Headers count as bytes too, so an answer
  // still sending them is not stalled.
  return size * count;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* target) {
  auto& transfer = *static_cast<TransferState*>(target);
  transfer.lastByte = Clock::now();
  const std::size_t bytes = size * count;
  const long status = ResponseCode(transfer.easy);
  // Reporting the bytes as taken lets the transfer run to its end, so that the status decides the
  // result and not a write error.
  if (status < 200 || status > 299) return bytes;  // not a page: its body is not kept
  // libcurl hands over the body already decoded, so the limit applies to the unpacked size of a
  // compressed page.
  if (transfer.body->size() + bytes > CurlHttpClient::kMaxPageBytes) {
    transfer.tooLarge = true;
    return 0;  // ends the transfer
  }
  // Nothing may be thrown through libcurl: a body whose memory cannot be had ends the transfer.
  try {
    MakeRoom(transfer, bytes);
    transfer.body->append(data, bytes);
  } catch (const std::bad_alloc&) {
    transfer.outOfMemory = true;
    return 0;
  }
  return bytes;
}

// Called once the connection stands, before the request goes out: the stall timeout counts from
// here, so that a slow connection is the connect timeout's.
int OnConnected(void* transfer, char*, char*, int, int) {
  static_cast<TransferState*>(transfer)->lastByte = Clock::now();
  return CURL_PREREQFUNC_OK;
}

std::string NoProxyList() {
  std::string list;
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    if (const char* value = std::getenv(name); value && *value) {
      list = value;
      break;
    }
  }
  // libcurl takes "*" as "no proxy for any host" only when it stands alone, so nothing may be
  // added to it. Other lists, an empty one included, get the loopback names. The first variable
  // that is set and not empty wins; the two are not merged.
  if (list == "*") return list;
  if (!list.empty()) list += ',';
  return list + "localhost,127.0.0.1,::1";
}

std::string Header(CURL* easy, const char* name) {
  curl_header* header = nullptr;
  // Index 0 is the first header of that name, and -1 means the handle's latest request. The value
  // is copied out because libcurl owns the header. A header that did not come gives an empty
  // string, which RetryAfter reads as no wait given.
  if (curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header) {
    return {};
  }
  return header->value ? header->value : "";
}

// "Retry-After: 120" or "Retry-After: Fri, 21 May 2010 09:30:00 GMT".
std::optional<std::chrono::seconds> RetryAfter(const std::string& value) {
  if (value.empty()) return std::nullopt;
  if (std::all_of(value.begin(), value.end(), IsAsciiDigit)) {
    constexpr std::int64_t kMost = 999999999;
    // Digits for which WholeNumber gives no value count as the longest wait instead of being
    // ignored.
    return std::chrono::seconds(WholeNumber(value, 0, kMost).value_or(kMost));
  }
  const std::time_t when = curl_getdate(value.c_str(), nullptr);
  if (when == -1) return std::nullopt;
  const std::time_t now = std::time(nullptr);
  // A date gone by means no wait, never a negative one: 90 seconds ahead gives 90, 90 seconds ago
  // gives 0.
  return std::chrono::seconds(when > now ? when - now : 0);
}

// A text from the network, safe to show: control characters become "?".
std::string Printable(std::string_view text) {
  std::string out(text.substr(0, 300));
  for (char& c : out) {
    if (IsAsciiControl(c)) c = '?';
  }
  return out;
}

// Where a transfer to an address goes, as libcurl reads the address.
struct Endpoint {
  std::string scheme;  // lower case
  std::string host;
  std::string port;
};

std::optional<Endpoint> EndpointOf(const std::string& url) {
  // Parsing with libcurl's own parser makes the checks see the host that the transfer will
  // contact. The default port fills in 80 or 443 where the address names none, and an IPv6 host
  // keeps its brackets, which CheckRedirect relies on.
  const CurlUrl handle = CurlParsedUrl(url);
  if (!handle) return std::nullopt;
  std::optional<std::string> scheme = CurlUrlPart(handle.get(), CURLUPART_SCHEME);
  std::optional<std::string> host = CurlUrlPart(handle.get(), CURLUPART_HOST);
  std::optional<std::string> port = CurlUrlPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  return Endpoint{AsciiLowered(*scheme), std::move(*host), std::move(*port)};
}

// Sets the easy handle up for one transfer; its timeouts never run past the page's deadline.
void PrepareTransfer(CURL* e, const HttpTimeouts& timeouts, const std::string& url,
                     const HttpRequest& request, TransferState& transfer, CurlSlist& headers) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  // The smaller of the setting and the page's remaining time, in milliseconds; lastByte still
  // holds the transfer's start here. A setting of 30 s with 12.5 s left gives 12500. The floor of
  // 1 matters when the deadline has passed, since libcurl does not read 0 as "at once" but as its
  // default connect timeout or as no transfer timeout.
  const auto left = [&](long seconds) {
    const auto own = std::chrono::seconds(seconds);
    const auto page = request.deadline - transfer.lastByte;
    return std::max<long>(
        1, duration_cast<milliseconds>(std::min<Clock::duration>(own, page)).count());
  };
  if (!request.ifNoneMatch.empty()) Append(headers, "If-None-Match: " + request.ifNoneMatch);
  if (!request.ifModifiedSince.empty()) {
    Append(headers, "If-Modified-Since: " + request.ifModifiedSince);
  }
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  // libcurl keeps the pointer and does not copy the list, so the caller's `headers` must outlive
  // the transfer. With no conditional headers this is null.
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, left(timeouts.connectSeconds));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, left(timeouts.transferSeconds));
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, &transfer);
}

// Runs the transfer to its end, giving libcurl's code; or abandons it at a cancel or a stall and
// says which.
FetchError RunTransfer(CURLM* multi, CURL* e, const CancelSignal& cancel, long stallSeconds,
                       TransferState& transfer, CURLcode& code) {
  curl_multi_add_handle(multi, e);
  FetchError abandoned = FetchError::None;
  for (bool done = false; !done;) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    // Finished transfers are collected before the cancel and stall checks, so one that ends in
    // this round keeps its result. `code` is written only here; after an abandoned transfer it
    // says nothing.
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == e) {
        code = message->data.result;
        done = true;
      }
    }
    if (done) break;
    if (cancel.requested()) {
      abandoned = FetchError::Cancelled;
      break;
    }
    if (Clock::now() - transfer.lastByte > std::chrono::seconds(stallSeconds)) {
      abandoned = FetchError::Stall;
      break;
    }
    // The descriptor lets a cancel end the wait early; without one (a negative value) the poll
    // just times out. The 100 ms bound how late a cancel or a stall is noticed when the network is
    // silent.
    curl_waitfd wake{cancel.wakeDescriptor(), CURL_WAIT_POLLIN, 0};
    curl_multi_poll(multi, wake.fd >= 0 ? &wake : nullptr, wake.fd >= 0 ? 1 : 0, 100, nullptr);
  }
  // Reached on every way out of the loop. Removing the handle ends an abandoned transfer, so no
  // callback touches the TransferState once Transfer returns. The header list is detached next
  // because it is freed there while the easy handle lives on.
  curl_multi_remove_handle(multi, e);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, nullptr);
  return abandoned;
}

}  // namespace

struct CurlHttpClient::Handles {
  CurlMulti multi;
  CurlEasy easy;
  CurlSlist pinned;  // the addresses that redirect targets were checked at
  // The easy handle holds this buffer's address, so a Handles object must stay where it is; Fetch
  // moves only the pointer to it.
  char error[CURL_ERROR_SIZE] = "";
};

// Failures that may pass with time are worth a retry, others are not: status 503 gives true, 404
// false, and so do a cancel and a refused redirect.
bool WorthAnotherTry(const HttpResult& result) {
  switch (result.error) {
    case FetchError::Unreachable:
    case FetchError::NoConnection:
    case FetchError::ConnectTimeout:
    case FetchError::Stall:
    case FetchError::TransferTimeout:
    case FetchError::EmptyAnswer:
      return true;
    case FetchError::HttpStatus:
      return result.status == 408 || result.status == 429 ||
             (result.status >= 500 && result.status <= 599);
    default:
      return false;
  }
}

CurlHttpClient::CurlHttpClient(HttpTimeouts timeouts, const CancelSignal& cancel)
    : timeouts_(timeouts), cancel_(cancel), noProxy_(NoProxyList()) {
  // A static local runs the global setup once per process, however many clients are made, and
  // before any of them creates a handle.
  static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialized;
}

// Defined here because destroying the handles needs the complete Handles type, which only this
// file has.
CurlHttpClient::~CurlHttpClient() = default;

HttpResult CurlHttpClient::Fetch(const HttpRequest& request, std::string& body) {
  body.clear();
  if (!handles_) {
    // Stored in handles_ only when fully set up, so after a failed start the next call tries again
    // from nothing.
    auto handles = std::make_unique<Handles>();
    handles->multi.reset(curl_multi_init());
    handles->easy.reset(curl_easy_init());
    if (!handles->multi || !handles->easy) {
      return HttpFailure(FetchError::NoConnection, "the HTTP library could not start");
    }
    CURL* e = handles->easy.get();
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Test");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Redirects must stay off here: if libcurl followed them, CheckRedirect would never see the
    // target.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy_.c_str());
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, handles->error);
    handles_ = std::move(handles);
  }

  std::string url = EncodeUrl(request.url);
  // Kept across the whole chain: CheckRedirect settles at the first redirect where the chain
  // began.
  bool fromUsersNetwork = false, checkedFrom = false;
  for (int redirects = 0;; ++redirects) {
    HttpResult result = Transfer(url, request, body);
    if (!result.ok() || !IsRedirect(result.status)) return result;
    char* location = nullptr;
    // libcurl gives the target as an absolute address, resolved against the current one. The text
    // belongs to the easy handle, so it is copied before the next transfer.
    curl_easy_getinfo(handles_->easy.get(), CURLINFO_REDIRECT_URL, &location);
    if (!location) {
      return HttpFailure(FetchError::HttpStatus,
                         "HTTP status " + std::to_string(result.status) + " without a Location",
                         result.status);
    }
    // Tested after the answer came, so kMaxRedirects redirects are followed, and a further one
    // fails. With a limit of 2, the third transfer may still deliver the page.
    if (redirects == kMaxRedirects) {
      return HttpFailure(FetchError::TooManyRedirects,
                         "more than " + std::to_string(kMaxRedirects) + " redirects");
    }
    std::string next = EncodeUrl(location);
    HttpResult refused = CheckRedirect(url, next, fromUsersNetwork, checkedFrom);
    if (refused.error != FetchError::None) return refused;
    url = std::move(next);
    body.clear();
  }
}

HttpResult CurlHttpClient::CheckRedirect(const std::string& from, const std::string& to,
                                         bool& fromUsersNetwork, bool& checkedFrom) {
  const auto target = EndpointOf(to);
  if (!target || (target->scheme != "http" && target->scheme != "https")) {
    return HttpFailure(FetchError::RedirectRefused, "a redirect to " + Printable(to) +
                                                        ", which is not an http or https address");
  }
  // Only the first address is looked up, and later hops keep its answer. A chain that began
  // elsewhere therefore cannot gain access to the user's network by way of an intermediate site. A
  // failed lookup counts as elsewhere, which keeps the check on.
  if (!checkedFrom) {
    checkedFrom = true;
    const auto origin = EndpointOf(from);
    const auto resolved = origin ? ResolveHost(origin->host) : std::nullopt;
    fromUsersNetwork = resolved && resolved->onUsersNetwork;
  }
  if (fromUsersNetwork) return {};  // a site on the user's network may send them around it
  const auto resolved = ResolveHost(target->host);
  if (!resolved) return {};  // the proxy, or the transfer, will say what becomes of it
  if (resolved->onUsersNetwork) {
    return HttpFailure(FetchError::RedirectRefused,
                       "a redirect to " + Printable(target->host) +
                           ", an address on this machine or its network, from a site elsewhere");
  }
  // A bracketed host is an IPv6 address already, so there is no lookup to pin.
  if (target->host.front() != '[') {
    // The transfer goes to the addresses just checked, not to a second lookup's.
    std::string entry = target->host + ":" + target->port + ":";
    for (std::size_t i = 0; i < resolved->addresses.size(); ++i) {
      const std::string& address = resolved->addresses[i];
      if (i) entry += ',';
      // An entry has the form host:port:first,second; IPv6 addresses need brackets because of
      // their own colons.
      entry += address.find(':') != std::string::npos ? "[" + address + "]" : address;
    }
    Append(handles_->pinned, entry);
    // Set again after each append, since the first one turns a null list into a real one. Entries
    // of earlier redirects stay in the list, which must live as long as the easy handle may use
    // it.
    curl_easy_setopt(handles_->easy.get(), CURLOPT_RESOLVE, handles_->pinned.get());
  }
  return {};
}

HttpResult CurlHttpClient::Transfer(const std::string& url, const HttpRequest& request,
                                    std::string& body) {
  CURL* e = handles_->easy.get();
  body.clear();
  const Clock::time_point start = Clock::now();
  TransferState transfer{e, &body, start, request.memory};
  CurlSlist headers;
  // Emptied so that an earlier transfer's message is not taken for this one's.
  handles_->error[0] = '\0';
  PrepareTransfer(e, timeouts_, url, request, transfer, headers);
  CURLcode code = CURLE_OK;
  const FetchError abandoned =
      RunTransfer(handles_->multi.get(), e, cancel_, timeouts_.stallSeconds, transfer, code);
  if (abandoned == FetchError::Cancelled) return HttpFailure(abandoned, "canceled");
  if (abandoned == FetchError::Stall) {
    body.clear();
    return HttpFailure(abandoned, "no byte for " + std::to_string(timeouts_.stallSeconds) + " s");
  }

  TransferOutcome outcome;
  outcome.code = code;
  outcome.status = ResponseCode(e);
  curl_easy_getinfo(e, CURLINFO_HTTP_CONNECTCODE, &outcome.proxyStatus);
  curl_easy_getinfo(e, CURLINFO_OS_ERRNO, &outcome.systemError);
  curl_off_t connected = 0;
  // This time stays 0 until the transfer is about to begin, which tells a failure to connect from
  // a later one.
  curl_easy_getinfo(e, CURLINFO_PRETRANSFER_TIME_T, &connected);
  outcome.connected = connected != 0;
  outcome.tooLarge = transfer.tooLarge;
  outcome.outOfMemory = transfer.outOfMemory;
  outcome.bodyCame = !body.empty();
  outcome.validated = !request.ifNoneMatch.empty() || !request.ifModifiedSince.empty();
  // True when the page's deadline, not the transfer setting, was the tighter limit. With 30 s set
  // and 12 s left, an end from 11.95 s on counts as the page's time running out; the 50 ms allow
  // for a timer that fires slightly early, as the limit was cut to whole milliseconds.
  const bool pageBinds = request.deadline - start < std::chrono::seconds(timeouts_.transferSeconds);
  outcome.pageTimeRanOut =
      pageBinds && Clock::now() >= request.deadline - std::chrono::milliseconds(50);
  outcome.detail = Printable(handles_->error[0] ? handles_->error : curl_easy_strerror(code));
  if (!outcome.connected) {
    if (const auto endpoint = EndpointOf(url)) {
      outcome.proxy = UnreachedProxy(outcome.detail, endpoint->host, endpoint->port);
    }
  }
  // The shift turns bytes into MiB: 8388608 >> 20 is 8.
  HttpResult result = ClassifyTransfer(
      outcome, {timeouts_.connectSeconds, timeouts_.transferSeconds, kMaxPageBytes >> 20});
  // The classification may accept a transfer that libcurl reports as failed; its body is then
  // kept, but its headers are not read.
  if (code != CURLE_OK) {
    if (!result.ok()) body.clear();
    return result;
  }
  char* contentType = nullptr;
  curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &contentType);
  if (contentType) result.contentType = contentType;
  result.etag = Header(e, "ETag");
  result.lastModified = Header(e, "Last-Modified");
  result.retryAfter = RetryAfter(Header(e, "Retry-After"));
  return result;
}

}  // namespace tvsched
