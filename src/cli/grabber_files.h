#pragma once

#include <optional>
#include <string>

namespace tvsched {

// The grabber's configuration file when none is given: ~/.xmltv/tv_grab_ru_tvsched.conf, with
// the home folder from HOME or, without it, from the password database. None, with `error`,
// when neither gives one.
std::optional<std::string> DefaultConfigFile(std::string& error);

}  // namespace tvsched
