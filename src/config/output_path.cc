#include "config/output_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "config/atomic_file.h"
#include "util/descriptor_io.h"

namespace tvsched {

namespace {

constexpr const char* kNotRegular = "not a regular file";
constexpr const char* kNotWritable = "not a regular file, a FIFO or a character device";

Status CheckFolder(const std::string& path) {
  const std::string folder = FolderOf(path);
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) {
    return Fail(errno == ENOENT ? "the folder " + folder + " does not exist"
                                : std::strerror(errno));
  }
  if (!S_ISDIR(info.st_mode)) return Fail(folder + " is not a folder");
  // Replacing a file by a rename needs write and search permission on its folder; the mode of the
  // file itself is not asked.
  if (access(folder.c_str(), W_OK | X_OK) != 0) return Fail(std::strerror(errno));
  return {};
}

bool IsStreamMode(mode_t mode) { return S_ISFIFO(mode) || S_ISCHR(mode); }

// A FIFO or a device opened for writing, closed when it goes (also when making the bytes
// throws) unless it was closed before.
struct OpenedStream {
  int fd;

  explicit OpenedStream(int opened) : fd(opened) {}
  OpenedStream(const OpenedStream&) = delete;
  OpenedStream& operator=(const OpenedStream&) = delete;
  ~OpenedStream() {
    if (fd >= 0) close(fd);
  }
};

// A configuration is small; a device that never ends (/dev/zero) must not fill the memory.
constexpr std::size_t kMaxInputBytes = 64u << 20;

// The text of an opened file, as ReadInput gives it.
Result<std::optional<std::string>> ReadOpened(int fd, bool own) {
  struct stat info;
  if (fstat(fd, &info) != 0) return Fail(std::strerror(errno));
  // Decided from the descriptor before any read, so what is judged is the very file that was
  // opened.
  if (own && !S_ISREG(info.st_mode)) return std::nullopt;
  if (S_ISDIR(info.st_mode)) return Fail(std::strerror(EISDIR));
  if (!S_ISREG(info.st_mode) && !IsStreamMode(info.st_mode)) return Fail(kNotWritable);
  std::string text;
  if (!ReadAll(fd, text, kMaxInputBytes)) {
    if (own) return std::nullopt;
    return Fail(std::strerror(errno));
  }
  return std::optional<std::string>(std::move(text));
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // A slash at position 0 is the root and must be kept: "/a.ini" gives "/", while "out/a.ini"
  // gives "out".
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Each round resolves one link, and the limit of 40 ends a loop of links. A link to a missing file
// gives the path of that missing file, so that it can be created there.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    // Links of /proc can report a size of 0, hence the 4096. readlink adds no terminator, so the
    // string is cut to the length it returns.
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
    const ssize_t length = readlink(current.c_str(), target.data(), target.size());
    if (length < 0) return current;
    target.resize(static_cast<std::size_t>(length));
    // A relative target counts from the link's own folder: "out/a.ini" leading to "b.ini" gives
    // "out/b.ini".
    current = target.starts_with('/') ? target : FolderOf(current) + "/" + target;
  }
  return current;
}

Status CheckOutput(const std::string& path, OutputRule rule) {
  // A FIFO or a device is opened where the path leads, as the kernel follows it (the links
  // of /proc, such as /dev/stdout's, lead to no path of their own).
  if (rule == OutputRule::Named && IsStream(path)) {
    if (access(path.c_str(), W_OK) != 0) return Fail(std::strerror(errno));
    return {};
  }
  const std::string target = rule == OutputRule::Named ? FollowLinks(path) : path;
  struct stat info;
  if (lstat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return Fail(std::strerror(EISDIR));
    if (S_ISLNK(info.st_mode)) {
      // A link still here is one that FollowLinks could not resolve, such as a loop. Under Own a
      // link passes, since the rename replaces the link itself.
      if (rule == OutputRule::Named) return Fail(std::strerror(ELOOP));
    } else if (!S_ISREG(info.st_mode)) {
      return Fail(rule == OutputRule::Own ? kNotRegular : kNotWritable);
    }
  } else if (errno != ENOENT) {
    return Fail(std::strerror(errno));
  }
  return CheckFolder(target);
}

bool IsStream(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && IsStreamMode(info.st_mode);
}

namespace {

// How often a FIFO that nothing reads yet is opened again.
constexpr std::chrono::milliseconds kReaderLook{50};

// Opens a FIFO or a device for writing without waiting on it: a FIFO without a reader is opened
// again until one comes; -1 with `error` when it cannot be, or at a cancel.
int OpenStream(const std::string& path, const CancelSignal* cancel, std::string& error) {
  for (;;) {
    if (cancel && cancel->requested()) {
      error = "canceled";
      return -1;
    }
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) return fd;
    if (errno != ENXIO) {
      error = std::strerror(errno);
      return -1;
    }
    if (cancel) {
      cancel->WaitFor(kReaderLook);
    } else {
      std::this_thread::sleep_for(kReaderLook);
    }
  }
}

Status WriteStream(const std::string& path, const MakeDocument& make, const CancelSignal* cancel) {
  std::string error;
  OpenedStream stream(OpenStream(path, cancel, error));
  if (stream.fd < 0) return Fail(error);
  if (const int reason = WriteDocumentTo(stream.fd, make, cancel); reason != 0) {
    return Fail(reason == ECANCELED ? "canceled" : std::strerror(reason));
  }
  if (close(std::exchange(stream.fd, -1)) != 0) return Fail(std::strerror(errno));
  return {};
}

}  // namespace

Result<std::unique_ptr<PreparedFile>> PrepareOutput(const std::string& path,
                                                    const MakeDocument& make,
                                                    const CancelSignal* cancel,
                                                    const std::string& like) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    if (IsStreamMode(info.st_mode)) {
      if (Status written = WriteStream(path, make, cancel); !written) return written.failure();
      return std::unique_ptr<PreparedFile>();
    }
    if (S_ISDIR(info.st_mode)) return Fail(std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode)) return Fail(kNotWritable);
  }
  return PreparedFile::Write(FollowLinks(path), make, like);
}

Status WriteOutput(const std::string& path, std::string_view bytes, const CancelSignal* cancel,
                   const std::string& like) {
  return WriteOutput(
      path, [bytes](const ByteSink& sink) { return sink(bytes); }, cancel, like);
}

Status WriteOutput(const std::string& path, const MakeDocument& make, const CancelSignal* cancel,
                   const std::string& like) {
  Result<std::unique_ptr<PreparedFile>> prepared = PrepareOutput(path, make, cancel, like);
  if (!prepared) return prepared.failure();
  return *prepared ? (*prepared)->Commit() : Status();
}

Result<std::optional<std::string>> ReadInput(const std::string& path, OutputRule rule) {
  const bool own = rule == OutputRule::Own;
  // With O_NONBLOCK a FIFO without a writer opens at once, so ReadOpened gets to turn it away.
  // Under Named the open waits for the writer.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (own ? O_NONBLOCK : 0));
  if (fd < 0) {
    if (own || errno == ENOENT) return std::nullopt;
    return Fail(std::strerror(errno));
  }
  Result<std::optional<std::string>> read = ReadOpened(fd, own);
  close(fd);
  return read;
}

}  // namespace tvsched
