/*
 * Turns the TVSCHED_* environment variables into checked settings, with a built-in default for
 * each one that is not set. LoadSettings goes through the site addresses, the time zone and the
 * number of jobs, then takes the timeouts and retry pause from LoadNetworkSettings, which can also
 * be called alone. Each helper returns an empty result for a bad value and puts the whole message
 * in `error`. The first bad value ends the reading, so one message is reported even when several
 * variables are wrong.
 */
#include "app/settings.h"

#include <cctype>
#include <chrono>
#include <cstdlib>

namespace tvsched {

namespace {

// The cast keeps bytes above 127 from reaching isalnum as negative numbers, for which its
// behaviour is undefined.
bool IsHostCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

// Five digits at most keep strtol far from overflow; the range check then refuses what is still
// too large, such as "70000". Leading zeros pass: "00080" is port 80.
bool IsPort(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  const long port = std::strtol(std::string(text).c_str(), nullptr, 10);
  return port >= 1 && port <= 65535;
}

// Checks characters, not structure: in brackets, hex digits, ":" and "." pass in any arrangement,
// but "[]" is refused.
bool IsHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {  // an IPv6 address
    for (char c : host.substr(1, host.size() - 2)) {
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
    return host.size() > 2;
  }
  if (host.empty() || host.front() == '.' || host.front() == '-') return false;
  for (char c : host) {
    if (!IsHostCharacter(c)) return false;
  }
  return true;
}

// A variable that is set but empty does not fall back to the default: the empty text fails
// BaseAddress and is reported. The default passes through the same check.
std::optional<std::string> ReadAddress(const char* variable, const char* fallback,
                                       std::string& error) {
  const char* value = std::getenv(variable);
  const std::string text = value ? value : fallback;
  if (auto address = BaseAddress(text)) return address;
  error = std::string(variable) +
          " must be \"http://\" or \"https://\" followed by a host and an optional port, not \"" +
          text + "\"";
  return std::nullopt;
}

// The value of a text of at most nine digits, else 0.
long WholeNumber(std::string_view text) {
  // Nine digits fit even a 32-bit long. The 0 for a bad text can't be confused with a valid value,
  // since the callers accept nothing below 1.
  bool digits = !text.empty() && text.size() <= 9;
  for (char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  return digits ? std::strtol(std::string(text).c_str(), nullptr, 10) : 0;
}

// "0", "-5", "1.5" and an empty value all come out of WholeNumber as 0 and are refused alike.
std::optional<long> ReadSeconds(const char* variable, long fallback, std::string& error) {
  const char* value = std::getenv(variable);
  if (!value) return fallback;
  const long seconds = WholeNumber(value);
  if (seconds >= 1) return seconds;
  error = std::string(variable) + " must be a whole number of seconds, 1 or more, not \"" + value +
          "\"";
  return std::nullopt;
}

// Seconds with an optional fraction: "0", "0.5", "2".
std::optional<std::chrono::milliseconds> ReadPause(const char* variable, double fallback,
                                                   std::string& error) {
  const char* value = std::getenv(variable);
  if (!value) return std::chrono::milliseconds(static_cast<long>(fallback * 1000));
  const std::string_view text = value;
  const std::size_t point = text.find('.');
  // Without a point, `point` is npos and substr takes the whole text.
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    for (char c : part) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
  };
  // "2." and ".5" are refused for their empty side, "1.2.3" for the point left in its fraction.
  // Four whole digits keep the product small: at most just under 10,000,000 ms. "0.5" gives 500
  // ms; anything finer than a millisecond is cut off, so "0.0009" gives 0.
  if (!whole.empty() && whole.size() <= 4 && digits(whole) && digits(fraction) &&
      (point == std::string_view::npos || !fraction.empty())) {
    return std::chrono::milliseconds(static_cast<long>(std::strtod(value, nullptr) * 1000));
  }
  error = std::string(variable) + " must be a number of seconds, 0 or more, not \"" + value + "\"";
  return std::nullopt;
}

}  // namespace

// The scheme must be in lower case. A path is refused without a test of its own, because "/" is
// neither a host character nor a digit of a port.
std::optional<std::string> BaseAddress(const std::string& value) {
  std::string_view text = value;
  std::size_t schemeLength = 0;
  if (text.substr(0, 7) == "http://") {
    schemeLength = 7;
  } else if (text.substr(0, 8) == "https://") {
    schemeLength = 8;
  } else {
    return std::nullopt;
  }
  std::string_view authority = text.substr(schemeLength);
  // Both views lose the slash: `authority` is what gets checked, `text` is what gets returned.
  if (!authority.empty() && authority.back() == '/') {
    authority.remove_suffix(1);
    text.remove_suffix(1);
  }
  std::string_view host = authority;
  // A last colon with "]" after it lies inside an IPv6 address and starts no port. So "[::1]" is
  // all host, while "[::1]:8080" splits into "[::1]" and 8080.
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    if (!IsPort(authority.substr(colon + 1))) return std::nullopt;
    host = authority.substr(0, colon);
  }
  if (!IsHost(host)) return std::nullopt;
  return std::string(text);
}

std::optional<Settings> LoadSettings(std::string& error) {
  Settings settings;
  struct Address {
    const char* variable;
    const char* fallback;
    std::string Settings::*field;
  };
  // Each row ties a variable to the field it fills through a member pointer, so another site
  // address needs only a field and a row here.
  static const Address kAddresses[] = {
      {"TVSCHED_OPERATOR_URL", "http://www.ntvplus.ru", &Settings::operatorUrl},
      {"TVSCHED_AXNSCIFI_URL", "http://www.axnscifi.ru", &Settings::axnSciFiUrl},
      {"TVSCHED_SET_URL", "http://www.setrussia.ru", &Settings::setUrl},
      {"TVSCHED_SYFY_URL", "http://www.syfyuniversal.ru", &Settings::syfyUrl},
      {"TVSCHED_UNIVERSAL_URL", "http://www.universalchannel.ru", &Settings::universalUrl},
      {"TVSCHED_HALLMARK_URL", "http://www.hallmarkchannel.ru", &Settings::hallmarkUrl},
      {"TVSCHED_FIRSTCH_URL", "http://www.1tv.ru", &Settings::firstChUrl},
  };
  for (const Address& address : kAddresses) {
    auto value = ReadAddress(address.variable, address.fallback, error);
    if (!value) return std::nullopt;
    settings.*address.field = std::move(*value);
  }
  const char* zone = std::getenv("TVSCHED_SITE_TZ");
  // Unlike the addresses, an empty zone variable counts as not set.
  const std::string zoneName = zone && *zone ? zone : "Europe/Moscow";
  std::string zoneError;
  settings.siteZone = SiteZone::Named(zoneName, zoneError);
  if (!settings.siteZone) {
    error =
        "TVSCHED_SITE_TZ must name a zone of the system's zone database (such as "
        "Europe/Moscow), not \"" +
        zoneName + "\"";
    return std::nullopt;
  }
  // When the variable is not set, `jobs` keeps the default from Settings. A text that is no number
  // becomes 0 and fails the lower bound.
  if (const char* jobs = std::getenv("TVSCHED_JOBS")) {
    const long number = WholeNumber(jobs);
    settings.jobs = static_cast<int>(number);
    if (number < 1 || number > kMaxJobs) {
      error = "TVSCHED_JOBS must be a whole number from 1 to " + std::to_string(kMaxJobs) +
              ", not \"" + std::string(jobs) + "\"";
      return std::nullopt;
    }
  }
  // On failure `error` already holds the message of the variable at fault.
  const auto network = LoadNetworkSettings(error);
  if (!network) return std::nullopt;
  settings.network = *network;
  return settings;
}

std::optional<NetworkSettings> LoadNetworkSettings(std::string& error) {
  struct Timeout {
    const char* variable;
    long fallback;
    long HttpTimeouts::*field;
  };
  static const Timeout kTimeouts[] = {
      {"TVSCHED_CONNECT_TIMEOUT", 30, &HttpTimeouts::connectSeconds},
      {"TVSCHED_STALL_TIMEOUT", 60, &HttpTimeouts::stallSeconds},
      {"TVSCHED_TRANSFER_TIMEOUT", 300, &HttpTimeouts::transferSeconds},
  };
  NetworkSettings network;
  for (const Timeout& timeout : kTimeouts) {
    auto value = ReadSeconds(timeout.variable, timeout.fallback, error);
    if (!value) return std::nullopt;
    network.timeouts.*timeout.field = *value;
  }
  const auto pageTimeout = ReadSeconds("TVSCHED_PAGE_TIMEOUT", 300, error);
  if (!pageTimeout) return std::nullopt;
  network.retry.pageTimeout = std::chrono::seconds(*pageTimeout);
  // Zero is a valid pause, whereas the timeouts above must be at least one second.
  const auto pause = ReadPause("TVSCHED_RETRY_PAUSE", 0.5, error);
  if (!pause) return std::nullopt;
  network.retry.firstPause = *pause;
  return network;
}

}  // namespace tvsched
