#include "settings/settings.h"

#include <chrono>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "cache/page_cache.h"
#include "net/site_address.h"
#include "util/ascii.h"
#include "util/environment.h"
#include "util/roff.h"
#include "util/url.h"
#include "util/whole_number.h"
#include "util/wrapped.h"

namespace tvsched {

namespace {

// Seconds with an optional fraction: "0", "0.5", "2".
std::optional<std::chrono::milliseconds> Pause(std::string_view text) {
  const std::size_t point = text.find('.');
  const auto whole = WholeNumber(text.substr(0, point), 0, 9999);
  if (!whole) return std::nullopt;
  long milliseconds = static_cast<long>(*whole) * 1000;
  if (point != std::string_view::npos) {
    const std::string_view fraction = text.substr(point + 1);
    if (!WholeNumber(fraction, 0, std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    long scale = 100;
    for (std::size_t i = 0; i < fraction.size() && i < 3; ++i, scale /= 10) {
      milliseconds += (fraction[i] - '0') * scale;
    }
  }
  return std::chrono::milliseconds(milliseconds);
}

constexpr std::int64_t kMostSeconds = 999999999;

// $XDG_CONFIG_HOME/tvsched/sites, or ~/.config/tvsched/sites; none without a home.
std::string DefaultSitesFolder() {
  if (const std::string base = EnvironmentValue("XDG_CONFIG_HOME"); !base.empty()) {
    return base + "/tvsched/sites";
  }
  if (const std::string home = EnvironmentValue("HOME"); !home.empty()) {
    return home + "/.config/tvsched/sites";
  }
  return {};
}

// One setting: its variable, its default as it is read when the variable is not set (none
// when the default is worked out), what --help says of it, whether the page dump reads it, what
// a value must be ("VARIABLE must ..."), and how a value is read into the settings (false when
// it is not valid).
struct Setting {
  const char* variable;
  const char* fallback;
  const char* help;
  bool network;
  const char* must;
  bool (*read)(Settings& settings, const std::string& value);
};

constexpr const char* kAddress =
    "be \"http://\" or \"https://\" followed by a host and an optional port";
constexpr const char* kSeconds = "be a whole number of seconds, 1 or more";

template <std::string Settings::*field>
bool ReadAddress(Settings& settings, const std::string& value) {
  auto address = BaseAddress(value);
  if (address) settings.*field = std::move(*address);
  return address.has_value();
}

// A channel site's address is its definition's, unless its setting names another (see
// SiteAddressSetting); here the value is only checked.
bool CheckSiteAddress(Settings&, const std::string& value) {
  return BaseAddress(value).has_value();
}

template <long HttpTimeouts::*field>
bool ReadTimeout(Settings& settings, const std::string& value) {
  const auto seconds = WholeNumber(value, 1, kMostSeconds);
  if (seconds) settings.network.timeouts.*field = static_cast<long>(*seconds);
  return seconds.has_value();
}

const Setting kSettings[] = {
    {"TVSCHED_OPERATOR_URL", "http://www.ntvplus.ru", "the operator's site", false, kAddress,
     ReadAddress<&Settings::operatorUrl>},
    {"TVSCHED_AXNSCIFI_URL", "http://www.axnscifi.ru", "AXN SciFi's site", false, kAddress,
     CheckSiteAddress},
    {"TVSCHED_SET_URL", "http://www.setrussia.ru", "SET's site", false, kAddress, CheckSiteAddress},
    {"TVSCHED_SYFY_URL", "http://www.syfyuniversal.ru", "SyFy Universal's site", false, kAddress,
     CheckSiteAddress},
    {"TVSCHED_UNIVERSAL_URL", "http://www.universalchannel.ru", "Universal's site", false, kAddress,
     CheckSiteAddress},
    {"TVSCHED_HALLMARK_URL", "http://www.hallmarkchannel.ru", "Hallmark's site", false, kAddress,
     CheckSiteAddress},
    {"TVSCHED_FIRSTCH_URL", "http://www.1tv.ru", "First Channel's site", false, kAddress,
     CheckSiteAddress},
    {"TVSCHED_CONNECT_TIMEOUT", "30", "seconds to wait for a connection", true, kSeconds,
     ReadTimeout<&HttpTimeouts::connectSeconds>},
    {"TVSCHED_STALL_TIMEOUT", "60", "seconds without a byte before a transfer ends", true, kSeconds,
     ReadTimeout<&HttpTimeouts::stallSeconds>},
    {"TVSCHED_TRANSFER_TIMEOUT", "300", "seconds one transfer may take", true, kSeconds,
     ReadTimeout<&HttpTimeouts::transferSeconds>},
    {"TVSCHED_PAGE_TIMEOUT", "300", "seconds one page may take over all its tries", true, kSeconds,
     [](Settings& s, const std::string& value) {
       const auto seconds = WholeNumber(value, 1, kMostSeconds);
       if (seconds) s.network.retry.pageTimeout = std::chrono::seconds(*seconds);
       return seconds.has_value();
     }},
    {"TVSCHED_RETRY_PAUSE", "0.5",
     "seconds before a page's second try, doubled for each further one up to 30 (longer when "
     "the site asks); 0 for none",
     true, "be a number of seconds, 0 or more",
     [](Settings& s, const std::string& value) {
       const auto pause = Pause(value);
       if (pause) s.network.retry.firstPause = *pause;
       return pause.has_value();
     }},
    {"TVSCHED_SITE_TZ", "Europe/Moscow",
     "the zone of the sites' times and days (today is its date)", false,
     "name a zone of the system's zone database (such as Europe/Moscow)",
     [](Settings& s, const std::string& value) {
       std::string ignored;
       s.siteZone = SiteZone::Named(value.empty() ? "Europe/Moscow" : value, ignored);
       return s.siteZone.has_value();
     }},
    {"TVSCHED_JOBS", "4", "pages of each site read at a time, 1 to 16", false,
     "be a whole number from 1 to 16",
     [](Settings& s, const std::string& value) {
       const auto jobs = WholeNumber(value, 1, kMaxJobs);
       if (jobs) s.jobs = static_cast<int>(*jobs);
       return jobs.has_value();
     }},
    {"TVSCHED_SITES_DIR", nullptr,
     "the folder of your own site definitions, read before the built-in ones "
     "($XDG_CONFIG_HOME/tvsched/sites, or ~/.config/tvsched/sites)",
     false, "",
     [](Settings& s, const std::string& value) {
       s.sitesFolder = value;
       s.sitesFolderNamed = true;
       return true;
     }},
    {"TVSCHED_GUIDE_CATEGORIES", "both",
     "the languages of the XMLTV guide's categories: ru, en or both", false, "be ru, en or both",
     [](Settings& s, const std::string& value) {
       s.russianCategories = value == "ru" || value == "both";
       s.englishCategories = value == "en" || value == "both";
       return s.russianCategories || s.englishCategories;
     }},
    {"TVSCHED_CACHE_DIR", nullptr,
     "where the page cache is ($XDG_CACHE_HOME/tvsched, or ~/.cache/tvsched)", false, "",
     [](Settings& s, const std::string& value) {
       s.cache.directory = value;
       return true;
     }},
    // The bounds keep the days in seconds and the megabytes in bytes within 64 bits.
    {"TVSCHED_CACHE_DAYS", "7", "days a stored announce page is used unasked", false,
     "be a whole number of days from 1 on",
     [](Settings& s, const std::string& value) {
       const auto days = WholeNumber(value, 1, std::numeric_limits<int>::max());
       if (days) s.cache.days = static_cast<int>(*days);
       return days.has_value();
     }},
    {"TVSCHED_CACHE_MB", "200", "megabytes the stored pages may take", false,
     "be a whole number of megabytes from 1 on",
     [](Settings& s, const std::string& value) {
       const auto megabytes = WholeNumber(value, 1, std::numeric_limits<std::int64_t>::max() >> 20);
       if (megabytes) s.cache.maxMegabytes = *megabytes;
       return megabytes.has_value();
     }},
    {"TVSCHED_KEEP_LAST_GOOD", "yes",
     "whether the guides keep a channel's day from the page cache's last good copy of its page "
     "when the run's page is lost or not understood",
     false, "be yes or no",
     [](Settings& s, const std::string& value) {
       s.keepLastGood = value == "yes";
       return value == "yes" || value == "no";
     }},
};

// Reads the settings of the table that `wanted` picks, each from its variable or its default.
bool Read(Settings& settings, bool (*wanted)(const Setting&), std::string& error) {
  settings.cache.directory = PageCache::DefaultDirectory();
  settings.sitesFolder = DefaultSitesFolder();
  for (const Setting& setting : kSettings) {
    if (!wanted(setting)) continue;
    const char* value = std::getenv(setting.variable);
    if (!value && !setting.fallback) continue;
    if (setting.read(settings, value ? value : setting.fallback)) continue;
    const std::string shown = value ? value : setting.fallback;
    error = std::string(setting.variable) + " must " + setting.must + ", not \"" + shown + "\"";
    return false;
  }
  return true;
}

}  // namespace

std::optional<Settings> LoadSettings(std::string& error) {
  Settings settings;
  if (!Read(
          settings, [](const Setting&) { return true; }, error))
    return std::nullopt;
  return settings;
}

std::optional<NetworkSettings> LoadNetworkSettings(std::string& error) {
  Settings settings;
  if (!Read(
          settings, [](const Setting& s) { return s.network; }, error))
    return std::nullopt;
  return settings.network;
}

std::string SettingsManText() {
  std::string text;
  for (const Setting& setting : kSettings) {
    std::string help = setting.help;
    help[0] = AsciiUpper(help[0]);
    if (setting.fallback) help += std::string(" (default ") + setting.fallback + ")";
    text += ".TP\n.B " + RoffText(setting.variable) + "\n" + RoffText(help) + ".\n";
  }
  return text;
}

std::string SettingsText() {
  std::string text;
  for (const Setting& setting : kSettings) {
    std::string name = "  " + std::string(setting.variable);
    name.resize(28, ' ');
    std::string help = setting.help;
    if (setting.fallback) help += std::string(" (") + setting.fallback + ")";
    text += Wrapped(name, help);
  }
  return text;
}

Result<std::optional<std::string>> SiteAddressSetting(const std::string& variable) {
  const char* value = std::getenv(variable.c_str());
  if (!value) return std::optional<std::string>();
  if (auto address = BaseAddress(value)) return std::optional<std::string>(std::move(*address));
  return Fail(variable + " must " + kAddress + ", not \"" + value + "\"");
}

}  // namespace tvsched
