#pragma once

#include <curl/curl.h>

#include <string>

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
  bool bodyCame = false;        // a 2xx answer brought bytes of a body
  bool validated = false;       // the request carried a stored copy's validators
  bool pageTimeRanOut = false;  // the page's time over all its tries, not the transfer's
  std::string detail;           // libcurl's own words, printable
};

bool IsRedirect(long status);

// What the transfer comes to: a page, or why none (the reason for the user, and the kind that
// says whether another try may bring it). A redirect stands as a success with its status, for
// the caller to follow.
HttpResult ClassifyTransfer(const TransferOutcome& outcome, const TransferLimits& limits);

}  // namespace tvsched
