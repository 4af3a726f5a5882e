#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "util/byte_sink.h"
#include "util/result.h"

namespace tvsched {

// The bytes that are to replace a file, written whole to a temporary file beside it and flushed
// to disk: Commit renames it over the file, so that the file is never seen half-written; one
// that is never committed is removed. The new file takes the owner, group and mode of the file
// at `like` (the file it replaces when empty) where it can: a configuration that root rewrites
// stays its user's, and one that only its user may read stays so.
class PreparedFile {
 public:
  // With the bytes that `make` gives, as it makes them.
  static Result<std::unique_ptr<PreparedFile>> Write(const std::string& path,
                                                     const MakeDocument& make,
                                                     const std::string& like = {});
  ~PreparedFile();
  PreparedFile(const PreparedFile&) = delete;
  PreparedFile& operator=(const PreparedFile&) = delete;

  // Puts the file in its place; the reason when it cannot.
  Status Commit();

 private:
  PreparedFile(std::string path, std::string temporary)
      : path_(std::move(path)), temporary_(std::move(temporary)) {}
  std::string path_;
  std::string temporary_;  // empty once committed
};

// Replaces the file at `path` with `bytes` at once, as a PreparedFile does. The reason when it
// fails.
Status WriteFileAtomically(const std::string& path, std::string_view bytes,
                           const std::string& like = {});

}  // namespace tvsched
