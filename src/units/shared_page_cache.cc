/*
 * Shares one page cache among threads and holds back each door's pages until they are committed
 * together. One lock guards the shared connection, another the list of used addresses; where both
 * are needed, the connection's is taken first.
 */
#include "units/shared_page_cache.h"

namespace tvsched {

StoredPage SharedPageCache::Stored(StoredPage page, const PageCache& from) const {
  page.fresh = from.FreshEnough(page, freshDays_);
  return page;
}

std::optional<StoredPage> SharedPageCache::Find(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<StoredPage> page = cache_->Find(url);
  if (!page) return std::nullopt;
  return Stored(std::move(*page), *cache_);
}

std::optional<StoredPage> SharedPageCache::Find(PageCache& reader, const std::string& url) {
  std::optional<StoredPage> page = reader.Find(url);
  if (!page) return std::nullopt;
  {
    std::lock_guard<std::mutex> lock(usesMutex_);
    // Only noted here: the mark is made later through the writing connection, so this find does
    // not wait for a write.
    uses_.push_back(url);
  }
  return Stored(std::move(*page), reader);
}

std::unique_ptr<PageCache> SharedPageCache::OpenReader() const {
  return PageCache::OpenReader(cache_->path());
}

bool SharedPageCache::TakeUses() {
  std::vector<std::string> uses;
  {
    std::lock_guard<std::mutex> lock(usesMutex_);
    // Swapping empties the list in one short step, so doors can add uses while these are marked.
    uses.swap(uses_);
  }
  for (const std::string& url : uses) cache_->MarkUsed(url);
  return !uses.empty();
}

void SharedPageCache::StoreAll(const KeptPages& pages) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The uses are written as they come, a unit's at a time, and not all at the end.
  if (!TakeUses() && pages.empty()) return;
  // TakeUses stands first in the test above, so it runs even when there are pages to store.
  cache_->Begin();
  for (const auto& [url, page] : pages) {
    cache_->Store(url, page);
  }
  cache_->Commit();
}

void SharedPageCache::Prune(std::int64_t maxUnusedSeconds, std::int64_t maxBytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Handed over first, so that pruning by disuse knows of the latest finds.
  TakeUses();
  cache_->Prune(maxUnusedSeconds, maxBytes);
}

void CachedPageStore::Keep(const std::string& url, const StoredPage& page) {
  if (!keeps_) return;
  for (auto kept = pending_.rbegin(); kept != pending_.rend(); ++kept) {
    if (kept->first == url) {
      kept->second = page;
      return;
    }
  }
  pending_.emplace_back(url, page);
}

void CachedPageStore::Forget(const std::string& url) {
  // Drops only what is still pending; a page already stored stays in the cache.
  std::erase_if(pending_, [&url](const auto& kept) { return kept.first == url; });
}

}  // namespace tvsched
