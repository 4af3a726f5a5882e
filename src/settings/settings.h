#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "net/curl_http_client.h"
#include "page/page_loader.h"
#include "records/site_zone.h"
#include "util/result.h"

namespace tvsched {

inline constexpr int kMaxJobs = 16;

// How pages are fetched: the timeouts of a transfer and the tries of a page.
struct NetworkSettings {
  HttpTimeouts timeouts;
  RetryPolicy retry;
};

// Where pages are kept between runs and for how long.
struct CacheSettings {
  std::string directory;            // PageCache::DefaultDirectory() when not set
  int days = 7;                     // how long a stored announce page is used without asking
  std::int64_t maxMegabytes = 200;  // what the stored pages may take at most

  std::int64_t maxBytes() const { return maxMegabytes * 1024 * 1024; }
};

// The program's settings, from environment variables with built-in defaults (see
// SettingsText for the list).
struct Settings {
  std::string operatorUrl;
  // The folder of the user's own site definitions (empty: none), and whether the user named it.
  std::string sitesFolder;
  bool sitesFolderNamed = false;
  std::optional<SiteZone> siteZone;  // the zone the sites' times are in
  int jobs = 4;                      // pages of each site read at a time
  // The languages of the XMLTV guide's categories: Russian, English (tvheadend's genres and
  // "Movie" or "Series"), or both.
  bool russianCategories = true;
  bool englishCategories = true;
  NetworkSettings network;
  CacheSettings cache;
  // The guides keep a channel's day from the last good copy of its page when the run's page was
  // lost or not understood.
  bool keepLastGood = true;
};

// Reads every setting. When a value is not valid the result is empty and `error` names the
// variable and says what it must be.
std::optional<Settings> LoadSettings(std::string& error);

// Reads only how pages are fetched, for the page dump.
std::optional<NetworkSettings> LoadNetworkSettings(std::string& error);

// The settings as --help lists them: each variable, what it sets and its default.
std::string SettingsText();

// The settings as the man page lists them (roff).
std::string SettingsManText();

// The base address that the environment variable `variable` gives a channel site (see the site
// definitions' "address_setting"): none when it is not set; an error that says what the value
// must be when it is no base address.
Result<std::optional<std::string>> SiteAddressSetting(const std::string& variable);

}  // namespace tvsched
