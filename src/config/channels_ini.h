#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/channel_config.h"

namespace tvsched {

// The file channels.ini: the header "days N announces C", then one line per channel with its
// id, the user's two switches ("-" switches off), whether the site offers it, and its name; the
// final save of a run adds two status columns. Lines end in CR LF.
class ChannelsIni {
 public:
  explicit ChannelsIni(std::string path = "channels.ini");

  // Fills a config that holds the defaults. A missing or empty file leaves the defaults; reading
  // stops at the first line not understood, with a warning, and the file is then kept as
  // channels.ini.bak by the first save, so that nothing the user wrote is lost.
  void LoadChannelConfig(ChannelConfig& config);

  // Writes the whole file anew. With a counter: the first save of a run, without status columns,
  // counting into *counter the channels the run will read. Without: the final save, with status
  // columns. A save that fails says so on stderr; the run goes on.
  void SaveChannelConfig(const ChannelConfig& config, std::int32_t* counter);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::optional<std::string> unchangedFile_;  // kept as the backup by the next save
};

// The file's text as SaveChannelConfig writes it.
std::string FormatChannelConfig(const ChannelConfig& config, bool withStatus);

}  // namespace tvsched
