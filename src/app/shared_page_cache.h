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

// Pages to store, each under its address.
using KeptPages = std::vector<std::pair<std::string, StoredPage>>;

// The run's page cache, shared by its loaders: one SQLite connection behind a lock.
class SharedPageCache {
 public:
  SharedPageCache(std::unique_ptr<PageCache> cache, int freshDays)
      : cache_(std::move(cache)), freshDays_(freshDays) {}

  std::optional<StoredPage> Find(const std::string& url);
  // Stores the pages in one transaction.
  void StoreAll(const KeptPages& pages);
  void Prune(std::int64_t maxUnusedSeconds, std::int64_t maxBytes);

 private:
  std::mutex mutex_;
  std::unique_ptr<PageCache> cache_;
  int freshDays_;
};

// One door to the shared cache: what is kept through it waits until its unit of work ends, and
// a page kept again for the same address before then (with what a reader made of it) takes the
// place of the first.
class CachedPageStore final : public PageStore {
 public:
  // A door that does not keep only finds; one that does not find (--refresh) only keeps.
  explicit CachedPageStore(SharedPageCache& cache, bool keeps = true, bool finds = true)
      : cache_(cache), keeps_(keeps), finds_(finds) {}

  std::optional<StoredPage> Find(const std::string& url) override {
    return finds_ ? cache_.Find(url) : std::nullopt;
  }
  void Keep(const std::string& url, const StoredPage& page) override;
  void Commit() override {
    cache_.StoreAll(pending_);
    pending_.clear();
  }

 private:
  SharedPageCache& cache_;
  bool keeps_;
  bool finds_;
  KeptPages pending_;
};

}  // namespace tvsched
