#include "config/output_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config/atomic_file.h"
#include "util/descriptor_io.h"

namespace tvsched {

namespace {

constexpr const char* kNotRegular = "not a regular file";
constexpr const char* kNotWritable = "not a regular file, a FIFO or a character device";

std::string CheckFolder(const std::string& path) {
  const std::string folder = FolderOf(path);
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) {
    return errno == ENOENT ? "the folder " + folder + " does not exist" : std::strerror(errno);
  }
  if (!S_ISDIR(info.st_mode)) return folder + " is not a folder";
  if (access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return {};
}

bool IsStreamMode(mode_t mode) { return S_ISFIFO(mode) || S_ISCHR(mode); }

// A configuration is small; a device that never ends (/dev/zero) must not fill the memory.
constexpr std::size_t kMaxInputBytes = 64u << 20;

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
    const ssize_t length = readlink(current.c_str(), target.data(), target.size());
    if (length < 0) return current;
    target.resize(static_cast<std::size_t>(length));
    current = target.starts_with('/') ? target : FolderOf(current) + "/" + target;
  }
  return current;
}

std::string CheckOutput(const std::string& path, OutputRule rule) {
  // A FIFO or a device is opened where the path leads, as the kernel follows it (the links
  // of /proc, such as /dev/stdout's, lead to no path of their own).
  if (rule == OutputRule::Named && IsStream(path)) {
    return access(path.c_str(), W_OK) == 0 ? "" : std::strerror(errno);
  }
  const std::string target = rule == OutputRule::Named ? FollowLinks(path) : path;
  struct stat info;
  if (lstat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
    if (S_ISLNK(info.st_mode)) {
      if (rule == OutputRule::Named) return std::strerror(ELOOP);
    } else if (!S_ISREG(info.st_mode)) {
      return rule == OutputRule::Own ? kNotRegular : kNotWritable;
    }
  } else if (errno != ENOENT) {
    return std::strerror(errno);
  }
  return CheckFolder(target);
}

bool IsStream(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && IsStreamMode(info.st_mode);
}

std::string WriteOutput(const std::string& path, std::string_view bytes, bool waitForReader) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    if (IsStreamMode(info.st_mode)) {
      const int fd =
          open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (waitForReader ? 0 : O_NONBLOCK));
      if (fd < 0) return errno == ENXIO ? "nothing reads the FIFO" : std::strerror(errno);
      if (!waitForReader) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      const bool written = WriteAll(fd, bytes);
      const int error = errno;
      if (close(fd) != 0 && written) return std::strerror(errno);
      return written ? "" : std::strerror(error);
    }
    if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(info.st_mode)) return kNotWritable;
  }
  return WriteFileAtomically(FollowLinks(path), bytes);
}

InputRead ReadInput(const std::string& path, OutputRule rule, std::string& text,
                    std::string& error) {
  text.clear();
  const bool own = rule == OutputRule::Own;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (own ? O_NONBLOCK : 0));
  if (fd < 0) {
    if (own || errno == ENOENT) return InputRead::Missing;
    error = std::strerror(errno);
    return InputRead::Failed;
  }
  struct stat info;
  InputRead outcome = InputRead::Read;
  if (fstat(fd, &info) != 0) {
    error = std::strerror(errno);
    outcome = InputRead::Failed;
  } else if (own && !S_ISREG(info.st_mode)) {
    outcome = InputRead::Missing;
  } else if (S_ISDIR(info.st_mode)) {
    error = std::strerror(EISDIR);
    outcome = InputRead::Failed;
  } else if (!S_ISREG(info.st_mode) && !IsStreamMode(info.st_mode)) {
    error = kNotWritable;
    outcome = InputRead::Failed;
  } else if (!ReadAll(fd, text, kMaxInputBytes)) {
    error = std::strerror(errno);
    outcome = own ? InputRead::Missing : InputRead::Failed;
  }
  close(fd);
  return outcome;
}

}  // namespace tvsched
