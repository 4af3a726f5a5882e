/*
 * Turns what libcurl reported about a finished transfer into a page or a failure with a reason for
 * the user. ClassifyTransfer judges the HTTP status when the transfer itself succeeded and hands
 * every other code to FailedTransfer, where the order of the checks decides which cause is named.
 * UnreachedProxy works from libcurl's message alone and supplies the proxy name that an outcome
 * can carry.
 */
#include "net/transfer_outcome.h"

#include <cstring>

#include "util/url.h"

namespace tvsched {

namespace {

bool IsTlsError(CURLcode code) {
  switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
      return true;
    default:
      return false;
  }
}

HttpResult FailedTransfer(const TransferOutcome& outcome, const TransferLimits& limits) {
  // An answer cut short keeps what arrived of it: the page is what came.
  const bool cutShort = outcome.code == CURLE_PARTIAL_FILE || outcome.code == CURLE_RECV_ERROR;
  // Returned as a success, so the caller sees no sign of the cut. A 503 cut short, or a 200
  // without a byte of body, goes on to the checks below.
  if (cutShort && outcome.status >= 200 && outcome.status <= 299 && outcome.bodyCame) {
    HttpResult result;
    result.status = outcome.status;
    return result;
  }
  // Asked before the libcurl code, which would put the blame on the connection. The status
  // reported is the proxy's, since the site gave none through a refused tunnel.
  if (outcome.proxyStatus >= 300) {
    return HttpFailure(FetchError::HttpStatus,
                       "the proxy answered HTTP status " + std::to_string(outcome.proxyStatus),
                       outcome.proxyStatus);
  }
  // This flag and the next are tested ahead of the switch, which has no case for them: a transfer
  // stopped for either reason could otherwise be reported as a lost connection.
  if (outcome.outOfMemory || outcome.code == CURLE_OUT_OF_MEMORY) {
    return HttpFailure(FetchError::OutOfMemory, PageBudget::kNoMemory);
  }
  if (outcome.tooLarge) {
    return HttpFailure(FetchError::TooLarge,
                       "larger than " + std::to_string(limits.maxPageMegabytes) + " MiB");
  }
  if (IsTlsError(outcome.code)) return HttpFailure(FetchError::Tls, "TLS: " + outcome.detail);
  // A site behind a proxy that cannot be reached was never asked: the reason names the proxy.
  const std::string toProxy = outcome.proxy.empty() ? "" : " to the proxy " + outcome.proxy;
  switch (outcome.code) {
    case CURLE_OPERATION_TIMEDOUT:
      // One libcurl code covers three limits. The page's own time comes first, as it can run out
      // before or after the connection stands; then the connection flag tells the connect timeout
      // from the transfer timeout.
      if (outcome.pageTimeRanOut) {
        return HttpFailure(FetchError::PageTimeout, "the page's time ran out");
      }
      if (!outcome.connected) {
        return HttpFailure(
            FetchError::ConnectTimeout,
            "no connection" + toProxy + " within " + std::to_string(limits.connectSeconds) + " s");
      }
      return HttpFailure(FetchError::TransferTimeout,
                         "not whole within " + std::to_string(limits.transferSeconds) + " s");
    case CURLE_COULDNT_CONNECT: {
      // Without a system error number there is nothing for strerror to explain, so libcurl's own
      // words are used.
      const std::string why = outcome.systemError
                                  ? std::strerror(static_cast<int>(outcome.systemError))
                                  : outcome.detail;
      return HttpFailure(FetchError::Unreachable,
                         toProxy.empty() ? why : "no connection" + toProxy + ": " + why);
    }
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpFailure(FetchError::Unreachable, outcome.detail);
    case CURLE_GOT_NOTHING:
      return HttpFailure(FetchError::EmptyAnswer,
                         "the server closed the connection without an answer");
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_URL_MALFORMAT:
      return HttpFailure(FetchError::NotHttp, outcome.detail);
    // Codes not named above, including an answer cut short without a usable body, count as a
    // broken connection.
    default:
      return HttpFailure(FetchError::NoConnection, outcome.detail);
  }
}

}  // namespace

std::string UnreachedProxy(std::string_view detail, std::string_view host, std::string_view port) {
  constexpr std::string_view kOpening = "Failed to connect to ";
  constexpr std::string_view kPort = " port ";
  // Depends on the wording of libcurl's message. With any other wording the result is empty, and
  // the failure is then told without a proxy.
  if (!detail.starts_with(kOpening)) return {};
  detail.remove_prefix(kOpening.size());
  const std::size_t at = detail.find(kPort);
  if (at == std::string_view::npos) return {};
  const std::string_view tried = detail.substr(0, at);
  std::string_view triedPort = detail.substr(at + kPort.size());
  // Cuts at the next space, or keeps everything when there is none: "3128 after 12 ms" gives
  // "3128".
  triedPort = triedPort.substr(0, triedPort.find(' '));
  // The site's host as libcurl gives it may be in brackets ("[::1]"); its message has none.
  host = UnbracketedHost(host);
  if (tried.empty() || triedPort.empty() || (tried == host && triedPort == port)) return {};
  // A colon in the host means IPv6, which needs brackets to keep the port apart: "[::1]:3128".
  const bool six = tried.find(':') != std::string_view::npos;
  return (six ? "[" + std::string(tried) + "]" : std::string(tried)) + ":" + std::string(triedPort);
}

bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HttpResult ClassifyTransfer(const TransferOutcome& outcome, const TransferLimits& limits) {
  if (outcome.code != CURLE_OK) return FailedTransfer(outcome, limits);
  HttpResult result;
  result.status = outcome.status;
  // Any 2xx without a body is a failure, a 204 included. A 304 passes only if validators were
  // sent; otherwise it ends as an HTTP status failure, because IsRedirect does not count it.
  if (outcome.status >= 200 && outcome.status <= 299) {
    if (!outcome.bodyCame)
      return HttpFailure(FetchError::EmptyAnswer, "an empty answer", outcome.status);
  } else if (outcome.status == 304 && outcome.validated) {
    // the stored copy stands
  } else if (!IsRedirect(outcome.status)) {
    result.error = FetchError::HttpStatus;
    result.reason = "HTTP status " + std::to_string(outcome.status);
  }
  return result;
}

}  // namespace tvsched
