#pragma once

#include <cstdint>
#include <string>

namespace tvsched {

// Where pages are kept between runs and for how long.
struct CacheSettings {
  std::string directory;            // PageCache::DefaultDirectory()
  int days = 7;                     // TVSCHED_CACHE_DAYS: how long a stored announce page is used
  std::int64_t maxMegabytes = 200;  // TVSCHED_CACHE_MB: what the stored pages may take at most

  std::int64_t maxBytes() const { return maxMegabytes * 1024 * 1024; }
};

// Fills `settings` from the environment. When a value is not valid, returns false and `error`
// names the variable and says what it must be.
bool LoadCacheSettings(CacheSettings& settings, std::string& error);

}  // namespace tvsched
