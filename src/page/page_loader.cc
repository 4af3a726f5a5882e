#include "page/page_loader.h"

namespace tvsched {

PageLoader::PageLoader(HttpClient& client, const std::atomic<bool>& cancelRequested)
    : client_(client), cancelRequested_(cancelRequested) {}

DomNode PageLoader::LoadPage(const std::string& url, int codePage) {
  std::string& bytes = engine_.DownloadBuffer();
  for (int tries = 0; tries < kMaxTries; ++tries) {
    if (cancelRequested_.load(std::memory_order_relaxed)) return {};
    client_.Fetch(url, bytes);
    if (!bytes.empty()) return engine_.ParseDownload(codePage);
  }
  return {};
}

}  // namespace tvsched
