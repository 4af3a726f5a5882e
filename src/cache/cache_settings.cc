#include "cache/cache_settings.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "cache/page_cache.h"

namespace tvsched {

namespace {

// Reads a whole number from 1 to `most` into `number`, which keeps its value when the variable
// is not set.
template <typename Number>
bool ReadWholeNumber(const char* variable, const char* unit, Number most, Number& number,
                     std::string& error) {
  const char* value = std::getenv(variable);
  if (!value) return true;
  const std::string_view text = value;
  Number parsed = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (status == std::errc() && end == text.data() + text.size() && parsed >= 1 && parsed <= most) {
    number = parsed;
    return true;
  }
  error = std::string(variable) + " must be a whole number of " + unit + " from 1 on, not \"" +
          value + "\"";
  return false;
}

}  // namespace

bool LoadCacheSettings(CacheSettings& settings, std::string& error) {
  settings.directory = PageCache::DefaultDirectory();
  // The bounds keep the days in seconds and the megabytes in bytes within 64 bits.
  return ReadWholeNumber("TVSCHED_CACHE_DAYS", "days", std::numeric_limits<int>::max(),
                         settings.days, error) &&
         ReadWholeNumber("TVSCHED_CACHE_MB", "megabytes",
                         std::numeric_limits<std::int64_t>::max() >> 20, settings.maxMegabytes,
                         error);
}

}  // namespace tvsched
