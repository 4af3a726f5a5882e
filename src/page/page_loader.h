#pragma once

#include <atomic>
#include <string>

#include "page/dom_node.h"
#include "page/html_engine.h"
#include "page/http_client.h"

namespace tvsched {

// Turns addresses into parsed pages, one page at a time: downloads with up to 30 tries while a
// download brings nothing, converts the bytes from the caller's code page and parses them.
class PageLoader {
 public:
  static constexpr int kMaxTries = 30;

  PageLoader(HttpClient& client, const std::atomic<bool>& cancelRequested);

  // The page's body element, or an empty node when the page did not come. A cancel request
  // stops the tries; a download that brought bytes is used even when one came meanwhile.
  DomNode LoadPage(const std::string& url, int codePage);

 private:
  HttpClient& client_;
  const std::atomic<bool>& cancelRequested_;
  HtmlEngine engine_;
};

}  // namespace tvsched
