#include "page/page_loader.h"

#include <strings.h>

namespace tvsched {

namespace {

// Only web pages are ever fetched: a link such as "about:/x" or "file:///etc/passwd" gives none.
bool IsWebAddress(const std::string& url) {
  return strncasecmp(url.c_str(), "http://", 7) == 0 ||
         strncasecmp(url.c_str(), "https://", 8) == 0;
}

}  // namespace

PageLoader::PageLoader(HttpClient& client, const std::atomic<bool>& cancelRequested)
    : client_(client), cancelRequested_(cancelRequested) {}

DomNode PageLoader::LoadPage(const std::string& url, int codePage) {
  if (!IsWebAddress(url)) return {};
  std::string& bytes = engine_.DownloadBuffer();
  for (int tries = 0; tries < kMaxTries; ++tries) {
    if (cancelRequested_.load(std::memory_order_relaxed)) return {};
    client_.Fetch(url, bytes);
    if (!bytes.empty()) return engine_.ParseDownload(codePage);
  }
  return {};
}

}  // namespace tvsched
