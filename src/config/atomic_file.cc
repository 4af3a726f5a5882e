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

// The owner, group and mode of the new file: those of the regular file at `like` when there is
// one, else the user's own and what the umask lets through.
struct NewFileAccess {
  bool owned = false;
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
};

NewFileAccess AccessLike(const std::string& like) {
  struct stat existing;
  if (stat(like.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    return {true, existing.st_uid, existing.st_gid, existing.st_mode & 07777};
  }
  const mode_t mask = umask(0);
  umask(mask);
  return {false, 0, 0, static_cast<mode_t>(0666 & ~mask)};
}

// Gives the new file its owner and group (where this process may: root may, and a user may give
// a group of their own; otherwise it stays as made), then its mode, which a change of owner may
// have taken set-id bits from.
bool SetAccess(int fd, const NewFileAccess& access) {
  if (access.owned && fchown(fd, access.owner, access.group) != 0) {
    const int ignored = fchown(fd, static_cast<uid_t>(-1), access.group);
    (void)ignored;
  }
  return fchmod(fd, access.mode) == 0;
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

Result<std::unique_ptr<PreparedFile>> PreparedFile::Write(const std::string& path,
                                                          const MakeDocument& make,
                                                          const std::string& like) {
  std::string pattern = path + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  TemporaryFile file(name);
  if (file.fd < 0) return Fail(std::strerror(errno));
  int error = SetAccess(file.fd, AccessLike(like.empty() ? path : like))
                  ? WriteDocumentTo(file.fd, make)
                  : errno;
  if (error == 0 && fsync(file.fd) != 0) error = errno;
  if (close(std::exchange(file.fd, -1)) != 0 && error == 0) error = errno;
  if (error != 0) return Fail(std::strerror(error));
  std::unique_ptr<PreparedFile> prepared(new PreparedFile(path, file.name));
  file.name.clear();
  return prepared;
}

PreparedFile::~PreparedFile() {
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

Status PreparedFile::Commit() {
  if (rename(temporary_.c_str(), path_.c_str()) != 0) return Fail(std::strerror(errno));
  temporary_.clear();
  SyncDirectoryOf(path_);
  return {};
}

Status WriteFileAtomically(const std::string& path, std::string_view bytes,
                           const std::string& like) {
  Result<std::unique_ptr<PreparedFile>> prepared = PreparedFile::Write(
      path, [bytes](const ByteSink& sink) { return sink(bytes); }, like);
  if (!prepared) return prepared.failure();
  return (*prepared)->Commit();
}

}  // namespace tvsched
