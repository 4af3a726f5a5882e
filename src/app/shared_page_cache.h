#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cache/page_cache.h"
#include "page/page_store.h"

namespace tvsched {

// The run's page cache, shared by its loaders: one SQLite connection behind a lock.
class SharedPageCache {
 public:
  SharedPageCache(std::unique_ptr<PageCache> cache, int freshDays)
      : cache_(std::move(cache)), freshDays_(freshDays) {}

  std::optional<StoredPage> Find(const std::string& url);
  // Stores the pages in one transaction.
  void StoreAll(const std::vector<std::pair<std::string, StoredPage>>& pages);
  void Prune(std::int64_t maxUnusedSeconds, std::int64_t maxBytes);

 private:
  std::mutex mutex_;
  std::unique_ptr<PageCache> cache_;
  int freshDays_;
};

// One loader's door to the shared cache: what it loads is kept until its unit of work ends.
class CachedPageStore final : public PageStore {
 public:
  explicit CachedPageStore(SharedPageCache& cache) : cache_(cache) {}

  std::optional<StoredPage> Find(const std::string& url) override { return cache_.Find(url); }
  void Keep(const std::string& url, const StoredPage& page) override {
    pending_.emplace_back(url, page);
  }
  void Commit() override {
    cache_.StoreAll(pending_);
    pending_.clear();
  }

 private:
  SharedPageCache& cache_;
  std::vector<std::pair<std::string, StoredPage>> pending_;
};

}  // namespace tvsched
