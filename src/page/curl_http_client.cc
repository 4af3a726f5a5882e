#include "page/curl_http_client.h"

#include <curl/curl.h>

#include <cstdlib>

namespace tvsched {

namespace {

struct CurlEasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* target) {
  auto& body = *static_cast<std::string*>(target);
  const std::size_t bytes = size * count;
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
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    } else {
      encoded += c;
    }
  }
  return encoded;
}

CurlHttpClient::CurlHttpClient(HttpTimeouts timeouts)
    : timeouts_(timeouts), noProxy_(NoProxyList()) {
  static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialized;
}

CurlHttpClient::~CurlHttpClient() = default;

void CurlHttpClient::Fetch(const std::string& url, std::string& body) {
  body.clear();
  if (!handle_) {
    CurlEasy easy(curl_easy_init());
    if (!easy) return;
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Test");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy_.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, timeouts_.connectSeconds);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, timeouts_.stallSeconds);
    curl_easy_setopt(e, CURLOPT_TIMEOUT, timeouts_.transferSeconds);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, AppendBody);
    handle_ = std::make_unique<Handle>(Handle{std::move(easy)});
  }
  CURL* e = handle_->easy.get();
  const std::string encoded = EncodeUrl(url);
  curl_easy_setopt(e, CURLOPT_URL, encoded.c_str());
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
  const CURLcode result = curl_easy_perform(e);
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  // A timed-out transfer and a server error bring no page; they are tried again like an empty
  // answer. Any other failure keeps what arrived before it.
  if (result == CURLE_OPERATION_TIMEDOUT || (status >= 500 && status <= 599)) body.clear();
  if (body.empty()) handle_.reset();
}

}  // namespace tvsched
