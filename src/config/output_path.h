#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "config/atomic_file.h"
#include "util/byte_sink.h"
#include "util/cancel_signal.h"
#include "util/result.h"

namespace tvsched {

// How a file that the program writes is treated.
enum class OutputRule {
  // The run's own files in the working folder (schedule.new, channels.ini): always a regular
  // file, replaced by a rename. A link in its place is replaced, never followed; anything else
  // but a regular file there (a directory, a FIFO, a device) is refused.
  Own,
  // A path the user named (--output, --xmltv, --html, --config-file): a link is followed and its
  // target replaced; a FIFO or a character device (/dev/stdout, /dev/null) is written directly;
  // a directory, a socket or a block device is refused.
  Named,
};

// Success when `path` can be written under `rule`, as far as can be told without writing: the
// folder exists and can be written, and nothing of a kind the rule refuses stands at the path.
// Otherwise the reason, for "cannot write PATH: REASON".
Status CheckOutput(const std::string& path, OutputRule rule);

// The folder that holds `path`: "." for a bare name.
std::string FolderOf(const std::string& path);

// The path that a Named path's links lead to (the path itself when it is no link).
std::string FollowLinks(const std::string& path);

// Writes `bytes` to a Named path: a regular file (or none yet) is replaced atomically, taking the
// owner and mode of the file at `like` (see PreparedFile); a FIFO or a character device is
// opened and written. A FIFO without a reader, or one whose reader takes its time, is waited for
// until a request of `cancel` (when given), which ends the write with "canceled". Nothing is ever
// renamed over a file that is not a regular file. The reason when it fails.
Status WriteOutput(const std::string& path, std::string_view bytes,
                   const CancelSignal* cancel = nullptr, const std::string& like = {});

// The same with the bytes that `make` gives, as it makes them.
Status WriteOutput(const std::string& path, const MakeDocument& make,
                   const CancelSignal* cancel = nullptr, const std::string& like = {});

// WriteOutput in two steps: a FIFO or a device is written at once, and gives nothing; a regular
// file gives the file that is to replace it, put in place by its Commit.
Result<std::unique_ptr<PreparedFile>> PrepareOutput(const std::string& path,
                                                    const MakeDocument& make,
                                                    const CancelSignal* cancel = nullptr,
                                                    const std::string& like = {});

// Whether the file at a Named path is a FIFO or a device, written directly rather than replaced.
bool IsStream(const std::string& path);

// Reads a file whole: its text, or none when it is missing. Under Own only a regular file is
// read (a FIFO there must not hold the run up: it reads as missing); under Named, links are
// followed and a FIFO or a character device is read as it is. The reason for a directory or a
// file that cannot be read.
Result<std::optional<std::string>> ReadInput(const std::string& path, OutputRule rule);

}  // namespace tvsched
