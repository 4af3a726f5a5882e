#include "app/shared_page_cache.h"

namespace tvsched {

std::optional<StoredPage> SharedPageCache::Find(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<CachedPage> page = cache_->Find(url);
  if (!page) return std::nullopt;
  StoredPage stored{std::move(page->body),    std::move(page->contentType),
                    std::move(page->etag),    std::move(page->lastModified),
                    std::move(page->context), cache_->FreshEnough(*page, freshDays_)};
  return stored;
}

void SharedPageCache::StoreAll(const std::vector<std::pair<std::string, StoredPage>>& pages) {
  if (pages.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  cache_->Begin();
  for (const auto& [url, page] : pages) {
    CachedPage cached;
    cached.body = page.body;
    cached.contentType = page.contentType;
    cached.etag = page.etag;
    cached.lastModified = page.lastModified;
    cached.context = page.context;
    cache_->Store(url, cached);
  }
  cache_->Commit();
}

void SharedPageCache::Prune(std::int64_t maxUnusedSeconds, std::int64_t maxBytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  cache_->Prune(maxUnusedSeconds, maxBytes);
}

}  // namespace tvsched
