/*
 * Downloads one address at a time over a libcurl handle that outlives the call. Fixed options are
 * set when the handle is created; address and callback data are set anew for each transfer. The
 * callbacks share a Transfer: headers and body bytes refresh its clock, and the progress callback
 * abandons the transfer once that clock is too old.
 */
#include "page/curl_http_client.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdlib>

namespace tvsched {

namespace {

struct CurlEasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

using Clock = std::chrono::steady_clock;

// What one transfer writes to and how long it has gone without a byte.
struct Transfer {
  std::string* body;
  Clock::time_point lastByte;
  Clock::duration stallLimit;
};

// Headers count as progress too. libcurl takes any other return value than the full size as an
// error.
std::size_t CountHeader(char*, std::size_t size, std::size_t count, void* transfer) {
  static_cast<Transfer*>(transfer)->lastByte = Clock::now();
  return size * count;
}

// libcurl calls this also while nothing arrives, which is what lets a silent connection be
// noticed.
int CheckStall(void* transfer, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& t = *static_cast<Transfer*>(transfer);
  return Clock::now() - t.lastByte > t.stallLimit ? 1 : 0;  // non-zero abandons the transfer
}

std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* target) {
  auto& transfer = *static_cast<Transfer*>(target);
  transfer.lastByte = Clock::now();
  auto& body = *transfer.body;
  const std::size_t bytes = size * count;
  // The body never grows past the ceiling, so the subtraction cannot wrap. With 4 bytes of room
  // and 10 offered, 4 are kept and the transfer ends with a write error, which Fetch does not
  // treat as a timeout.
  const std::size_t room = CurlHttpClient::kMaxPageBytes - body.size();
  const std::size_t taken = bytes < room ? bytes : room;
  body.append(data, taken);
  return taken;  // less than offered ends the transfer at the ceiling, keeping what came
}

std::string NoProxyList() {
  std::string list;
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    if (const char* value = std::getenv(name); value && *value) {
      list = value;
      break;
    }
  }
  // libcurl honours the asterisk only when it stands alone, so nothing may be appended to it.
  if (list == "*") return list;
  if (!list.empty()) list += ',';
  return list + "localhost,127.0.0.1,::1";
}

}  // namespace

struct CurlHttpClient::Handle {
  CurlEasy easy;
};

std::string EncodeUrl(const std::string& url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(url.size());
  for (char c : url) {
    // Plain char may be signed; bytes from 0x80 up would then be negative and index outside kHex.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    } else {
      // A percent sign passes through as it is, so an address that is already encoded is not
      // encoded twice.
      encoded += c;
    }
  }
  return encoded;
}

CurlHttpClient::CurlHttpClient(HttpTimeouts timeouts)
    : timeouts_(timeouts), noProxy_(NoProxyList()) {
  // The static makes the global set-up run once per process, before the first Fetch creates a
  // handle.
  static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialized;
}

// Defined here because Handle is incomplete in the header, and unique_ptr needs the full type to
// delete it.
CurlHttpClient::~CurlHttpClient() = default;

void CurlHttpClient::Fetch(const std::string& url, std::string& body) {
  body.clear();
  if (!handle_) {
    CurlEasy easy(curl_easy_init());
    if (!easy) return;
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Test");
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy_.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, timeouts_.connectSeconds);
    curl_easy_setopt(e, CURLOPT_TIMEOUT, timeouts_.transferSeconds);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, CountHeader);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, CheckStall);
    // Without this libcurl never calls CheckStall.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    handle_ = std::make_unique<Handle>(Handle{std::move(easy)});
  }
  CURL* e = handle_->easy.get();
  const std::string encoded = EncodeUrl(url);
  curl_easy_setopt(e, CURLOPT_URL, encoded.c_str());
  // Lives on the stack while the handle lives on, so the three data pointers below must be set
  // again before every transfer.
  Transfer transfer{&body, Clock::now(), std::chrono::seconds(timeouts_.stallSeconds)};
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
  const CURLcode result = curl_easy_perform(e);
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  // A timed-out or stalled transfer and a server error bring no page; they are tried again like
  // an empty answer. Any other failure keeps what arrived before it.
  const bool timedOut = result == CURLE_OPERATION_TIMEDOUT || result == CURLE_ABORTED_BY_CALLBACK;
  if (timedOut || (status >= 500 && status <= 599)) body.clear();
  // Dropping the handle also closes its kept connections, so the next try does not reuse a broken
  // one.
  if (body.empty()) handle_.reset();
}

}  // namespace tvsched
