/*
 * Works out the default configuration path as text, without checking that the file or its folder
 * exists.
 */
#include "cli/grabber_files.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "cli/command_line.h"

namespace tvsched {

namespace {

std::string HomeFolder() {
  // An empty HOME counts as unset; used as it is, it would give "/.xmltv/" under the root.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, so `found` is tested too.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir) {
    return found->pw_dir;
  }
  return {};
}

}  // namespace

std::optional<std::string> DefaultConfigFile(std::string& error) {
  const std::string home = HomeFolder();
  if (home.empty()) {
    error =
        "no home folder for the configuration (HOME is not set, and the password database "
        "has none for this user); name the file with --config-file FILE";
    return std::nullopt;
  }
  return home + "/.xmltv/" + kGrabberName + ".conf";
}

}  // namespace tvsched
