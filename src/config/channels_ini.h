#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/channel_config.h"
#include "config/output_path.h"
#include "util/result.h"

namespace tvsched {

// The file channels.ini: the header "days N announces C", then one line per channel with its
// id, the user's two switches ("-" switches off), whether the site offers it, and its name; the
// final save of a run adds two status columns. Lines end in CR LF.
class ChannelsIni {
 public:
  using Warn = std::function<void(const std::string&)>;

  // `rule` says how the file is read and written (see OutputRule); `warn` hears of every line
  // that is not understood and of every save that fails.
  explicit ChannelsIni(std::string path = "channels.ini", OutputRule rule = OutputRule::Own,
                       Warn warn = nullptr);

  // Fills a config that holds the defaults. A missing or empty file leaves the defaults. A line
  // that is not understood is passed over, and the lines after it are read; the file is then
  // kept as channels.ini.bak by the next save, so that nothing the user wrote is lost. Such
  // lines are warned of by that save, which then knows whether the backup was made, or by
  // TellWarnings. The reason when a named file cannot be read (a directory, no permission), or
  // when it holds lines and none of them reads without a warning: that is no configuration, and
  // the config is left as it was.
  Status LoadChannelConfig(ChannelConfig& config);

  // Warns of the lines not understood that no save has told yet: for a run that ends before
  // it saves, which keeps the file as it is.
  void TellWarnings() { TellUntold(false); }

  // Writes the whole file anew. With a counter: the first save of a run, without status columns,
  // counting into *counter the channels the run will read. Without: the final save, with status
  // columns. A save that fails is warned of; the run goes on. A named FIFO or device is written
  // only when `toStreams` (a grabber's --configure), not by a run's saves. False when the
  // file could not be written.
  bool SaveChannelConfig(const ChannelConfig& config, std::int32_t* counter);
  void WriteToStreams(bool toStreams) { toStreams_ = toStreams; }

  // The switches of the file as it is now, when it has changed since this object last saved
  // it (the user edited it during the run): the header's days and announces and each channel's
  // two switches are taken from it into `config`; what the run found stays. True when so.
  bool TakeEditsSinceSave(ChannelConfig& config);

  // Undoes this object's saves: the file as it was loaded goes back in its place (a file that was
  // not there goes), unless it has changed since the last save (the user edited it). A backup
  // that a save kept stays.
  void PutBack();

  const std::string& path() const { return path_; }

 private:
  // How many lines that are not blank a file's text has, and how many of them read without a
  // warning.
  struct LineCount {
    std::size_t lines = 0;
    std::size_t understood = 0;
  };
  LineCount Read(const std::string& text, ChannelConfig& config);
  void TellUntold(bool backupKept);
  // Replaces the file at `path` (the file itself or its backup) with `bytes` under the file's
  // rule, taking the owner and mode of the file at `like` (see PreparedFile).
  Status Write(const std::string& path, std::string_view bytes, const std::string& like = {}) const;

  std::string path_;
  OutputRule rule_;
  Warn warn_;
  bool toStreams_ = false;
  std::optional<std::string> unchangedFile_;  // kept as the backup by the next save
  std::optional<std::string> saved_;          // what the last save wrote
  std::optional<std::string> loaded_;         // the file as it was loaded; none when missing
  std::vector<std::string> untold_;           // the warnings of lines not understood
  std::size_t untoldMore_ = 0;                // and how many more lines there were
};

// The file's text as SaveChannelConfig writes it.
std::string FormatChannelConfig(const ChannelConfig& config, bool withStatus);

}  // namespace tvsched
