/*
 * Replaces a file through a temporary one that is given its mode, written, flushed, closed and
 * renamed, where an error before the rename removes the temporary file and leaves the old one as
 * it was.
 */
#include "config/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "util/descriptor_io.h"

namespace tvsched {

namespace {

// mkstemp makes a file for its owner alone, so the mode is worked out here: the old file's, else
// 0666 less the mask, such as 0644 for 022.
mode_t NewFileMode(const std::string& path) {
  struct stat existing;
  if (stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    return existing.st_mode & 07777;
  }
  // The mask can only be read by setting it, so the second call puts it back.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Makes the rename itself durable; a failure here loses nothing that is not already safe.
void SyncDirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

Status WriteFileAtomically(const std::string& path, std::string_view bytes) {
  std::string pattern = path + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return Fail(std::strerror(errno));
  const std::string temporary(name.data());
  int error = 0;
  // The flush must come before the rename, or a crash could leave the final name on incomplete
  // data.
  if (fchmod(fd, NewFileMode(path)) != 0 || !WriteAll(fd, bytes) || fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    return Fail(std::strerror(error));
  }
  SyncDirectoryOf(path);
  return {};
}

}  // namespace tvsched
