#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

#include "net/http_client.h"

namespace tvsched {

// The timeouts a transfer runs under, in whole seconds, for the reasons that name them.
struct TransferLimits {
  long connectSeconds = 30;
  long transferSeconds = 300;
  std::size_t maxPageMegabytes = 64;
};

// What one finished transfer left behind: what libcurl said of it and what arrived.
struct TransferOutcome {
  CURLcode code = CURLE_OK;
  long status = 0;              // of the answer, 0 when none came
  long proxyStatus = 0;         // of a proxy's answer to CONNECT, 0 when none
  long systemError = 0;         // errno of a connection that could not be made
  bool connected = false;       // the connection stood before the transfer ended
  bool tooLarge = false;        // the body outgrew the page ceiling
  bool outOfMemory = false;     // the body's memory could not be had
  bool bodyCame = false;        // a 2xx answer brought bytes of a body
  bool validated = false;       // the request carried a stored copy's validators
  bool pageTimeRanOut = false;  // the page's time over all its tries, not the transfer's
  std::string detail;           // libcurl's own words, printable
  // The proxy ("HOST:PORT") when the connection that could not be made was to it, not the site.
  std::string proxy;
};

// The proxy that a failed connection went to: libcurl names where it tried to connect ("Failed
// to connect to HOST port N after ..."), and when that is not the site's own host and port, it
// was the proxy. Empty otherwise.
std::string UnreachedProxy(std::string_view detail, std::string_view host, std::string_view port);

bool IsRedirect(long status);

// What the transfer comes to: a page, or why none (the reason for the user, and the kind that
// says whether another try may bring it). A redirect stands as a success with its status, for
// the caller to follow.
HttpResult ClassifyTransfer(const TransferOutcome& outcome, const TransferLimits& limits);

}  // namespace tvsched
