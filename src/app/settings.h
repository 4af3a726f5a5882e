#pragma once

#include <optional>
#include <string>

#include "page/curl_http_client.h"
#include "page/page_loader.h"
#include "schedule/site_zone.h"

namespace tvsched {

inline constexpr int kMaxJobs = 16;

// How pages are fetched: the timeouts of a transfer and the tries of a page.
struct NetworkSettings {
  HttpTimeouts timeouts;
  RetryPolicy retry;
};

// The program's settings, from environment variables with built-in defaults.
struct Settings {
  std::string operatorUrl;
  std::string axnSciFiUrl;
  std::string setUrl;
  std::string syfyUrl;
  std::string universalUrl;
  std::string hallmarkUrl;
  std::string firstChUrl;
  std::optional<SiteZone> siteZone;  // the zone the sites' times are in; set by LoadSettings
  int jobs = 4;                      // pages of each site read at a time
  NetworkSettings network;
};

// Reads the settings. When a value is not valid the result is empty and `error` names the
// variable and says what it must be.
std::optional<Settings> LoadSettings(std::string& error);

// Reads only how pages are fetched, for the page dump.
std::optional<NetworkSettings> LoadNetworkSettings(std::string& error);

// A base address: "http://" or "https://", a host and an optional port; one trailing "/" is
// dropped. None when the value is anything else.
std::optional<std::string> BaseAddress(const std::string& value);

}  // namespace tvsched
