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

// The run's page cache, shared by its loaders: one SQLite connection behind a lock, which writes,
// and a connection of its own for each door that reads, so that reading never waits for a write.
class SharedPageCache {
 public:
  SharedPageCache(std::unique_ptr<PageCache> cache, int freshDays)
      : cache_(std::move(cache)), freshDays_(freshDays) {}
  ~SharedPageCache() { TakeUses(); }  // the cache writes them as it closes
  SharedPageCache(const SharedPageCache&) = delete;
  SharedPageCache& operator=(const SharedPageCache&) = delete;

  std::optional<StoredPage> Find(const std::string& url);
  // Finds through `reader` (see OpenReader); the page's use is written with the next write.
  std::optional<StoredPage> Find(PageCache& reader, const std::string& url);
  // Stores the pages, and the uses found since the last write, in one transaction.
  void StoreAll(const KeptPages& pages);
  void Prune(std::int64_t maxUnusedSeconds, std::int64_t maxBytes);

  // A connection for one door's reads, or null (the door then reads through the shared one).
  std::unique_ptr<PageCache> OpenReader() const;

 private:
  StoredPage Stored(StoredPage page, const PageCache& from) const;
  // Hands the uses found by the doors' readers to the writing connection (under mutex_); false
  // when there were none.
  bool TakeUses();

  std::mutex mutex_;
  std::unique_ptr<PageCache> cache_;
  int freshDays_;
  std::mutex usesMutex_;
  std::vector<std::string> uses_;
};

// One door to the shared cache: what is kept through it waits until its unit of work ends, and
// a page kept again for the same address before then (with what a reader made of it) takes the
// place of the first.
class CachedPageStore final : public PageStore {
 public:
  // A door that does not keep only finds; one that does not find (--refresh) only keeps.
  explicit CachedPageStore(SharedPageCache& cache, bool keeps = true, bool finds = true)
      : cache_(cache),
        keeps_(keeps),
        finds_(finds),
        reader_(finds ? cache.OpenReader() : nullptr) {}

  std::optional<StoredPage> Find(const std::string& url) override {
    if (!finds_) return std::nullopt;
    if (reader_ && reader_->CanRead()) return cache_.Find(*reader_, url);
    return cache_.Find(url);
  }
  void Keep(const std::string& url, const StoredPage& page) override;
  void Forget(const std::string& url) override;
  void Commit() override {
    cache_.StoreAll(pending_);
    pending_.clear();
  }

 private:
  SharedPageCache& cache_;
  bool keeps_;
  bool finds_;
  std::unique_ptr<PageCache> reader_;
  KeptPages pending_;
};

}  // namespace tvsched
