#include "config/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "util/descriptor_io.h"

namespace tvsched {

namespace {

mode_t NewFileMode(const std::string& path) {
  struct stat existing;
  if (stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    return existing.st_mode & 07777;
  }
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

// The temporary file that becomes the new one: closed and removed unless it was renamed, also
// when making its bytes throws.
struct TemporaryFile {
  int fd;
  std::string name;  // empty once renamed, or when none was made

  // Makes the file from a mkstemp pattern.
  explicit TemporaryFile(std::vector<char>& pattern)
      : fd(mkstemp(pattern.data())), name(fd >= 0 ? pattern.data() : "") {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd >= 0) close(fd);
    if (!name.empty()) unlink(name.c_str());
  }
};

}  // namespace

Status WriteFileAtomically(const std::string& path, std::string_view bytes) {
  return WriteFileAtomically(path, [bytes](const ByteSink& sink) { return sink(bytes); });
}

Status WriteFileAtomically(const std::string& path, const MakeDocument& make) {
  std::string pattern = path + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  TemporaryFile file(name);
  if (file.fd < 0) return Fail(std::strerror(errno));
  int error = 0;
  const ByteSink sink = [&](std::string_view piece) {
    if (WriteAll(file.fd, piece)) return true;
    error = errno;
    return false;
  };
  if (fchmod(file.fd, NewFileMode(path)) != 0) {
    error = errno;
  } else if (!make(sink)) {
    if (error == 0) error = EIO;
  } else if (fsync(file.fd) != 0) {
    error = errno;
  }
  if (close(std::exchange(file.fd, -1)) != 0 && error == 0) error = errno;
  if (error == 0 && rename(file.name.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) return Fail(std::strerror(error));
  file.name.clear();
  SyncDirectoryOf(path);
  return {};
}

}  // namespace tvsched
