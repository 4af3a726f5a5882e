/*
 * Lets several threads use one page cache by taking a lock around each operation, and gathers the
 * pages of a unit of work so that they are stored together. CachedPageStore::Keep only fills its
 * own pending list, without the lock; the list reaches the cache through StoreAll when the store
 * is committed.
 */
#include "app/shared_page_cache.h"

namespace tvsched {

std::optional<StoredPage> SharedPageCache::Find(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<CachedPage> page = cache_->Find(url);
  if (!page) return std::nullopt;
  // The values follow the order of StoredPage's members. Freshness is judged here, while the lock
  // is still held.
  StoredPage stored{std::move(page->body),    std::move(page->contentType),
                    std::move(page->etag),    std::move(page->lastModified),
                    std::move(page->context), cache_->FreshEnough(*page, freshDays_),
                    std::move(page->records), page->storedAt};
  return stored;
}

void SharedPageCache::StoreAll(const KeptPages& pages) {
  if (pages.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // Without the surrounding transaction each Store would commit on its own.
  cache_->Begin();
  for (const auto& [url, page] : pages) {
    CachedPage cached;
    cached.body = page.body;
    cached.contentType = page.contentType;
    cached.etag = page.etag;
    cached.lastModified = page.lastModified;
    cached.context = page.context;
    cached.records = page.records;
    cached.storedAt = page.storedAt;
    cache_->Store(url, cached);
  }
  cache_->Commit();
}

void SharedPageCache::Prune(std::int64_t maxUnusedSeconds, std::int64_t maxBytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  cache_->Prune(maxUnusedSeconds, maxBytes);
}

void CachedPageStore::Keep(const std::string& url, const StoredPage& page) {
  if (!keeps_) return;
  // Searching from the back finds a page that was just kept at the first step.
  for (auto kept = pending_.rbegin(); kept != pending_.rend(); ++kept) {
    if (kept->first == url) {
      kept->second = page;
      return;
    }
  }
  pending_.emplace_back(url, page);
}

}  // namespace tvsched
