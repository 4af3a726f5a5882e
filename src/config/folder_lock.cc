#include "config/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/ascii.h"
#include "util/trim.h"

namespace tvsched {

namespace {

// Gives an empty string when the file is empty, unreadable or holds anything but digits before its
// trailing newline; the refusal then names no process.
std::string HolderOf(int fd) {
  char text[32] = "";
  const ssize_t got = pread(fd, text, sizeof text - 1, 0);
  const std::string_view pid =
      TrimmedEnd(std::string_view(text, got > 0 ? static_cast<std::size_t>(got) : 0), "\n ");
  for (char c : pid) {
    if (!IsAsciiDigit(c)) return {};
  }
  return std::string(pid);
}

// What stands at the lock's place that is no lock file of ours, as "is a directory"; empty for
// a regular file with no other name.
std::string NotALockFile(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return "is a directory";
  if (!S_ISREG(info.st_mode)) return "is not a regular file";
  if (info.st_nlink != 1) return "has another name (a hard link)";
  return {};
}

// Why the lock file cannot be opened: what stands there, or the system's reason.
std::string CannotOpen(const std::string& path, int reason) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) {
    return std::string("cannot be made (") + std::strerror(reason) + ")";
  }
  if (S_ISLNK(info.st_mode)) return "is a symbolic link";
  if (std::string what = NotALockFile(info); !what.empty()) return what;
  return std::string("cannot be opened (") + std::strerror(reason) + ")";
}

}  // namespace

Result<std::unique_ptr<FolderLock>> FolderLock::Take(const std::string& folder) {
  const bool here = folder.empty() || folder == ".";
  const std::string path = (here ? std::string(".") : folder) + "/" + kFileName;
  const std::string where = here ? "this folder" : folder;
  // Taken as it stands, a file that is not the lock's own would be written through (a hard
  // link to another file, a link) or would guard nothing (a directory): the run goes no further.
  const auto refused = [&](const std::string& what) {
    struct stat standing;
    const bool stands = lstat(path.c_str(), &standing) == 0;
    return Fail("cannot lock " + where + ": " + (here ? kFileName : path) + " " + what +
                (stands ? "; remove it and run again" : "") + " (this run touches nothing)");
  };
  // A run that ends removes the file while it holds the lock; a lock taken on a file that has
  // meanwhile been removed (or replaced) guards nothing, so it is taken again on the new one.
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return refused(CannotOpen(path, errno));
    struct stat held;
    if (fstat(fd, &held) != 0) {
      const int reason = errno;
      close(fd);
      return refused(std::string("cannot be read (") + std::strerror(reason) + ")");
    }
    if (std::string what = NotALockFile(held); !what.empty()) {
      close(fd);
      return refused(what);
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int reason = errno;
      const std::string holder = reason == EWOULDBLOCK ? HolderOf(fd) : "";
      close(fd);
      if (reason != EWOULDBLOCK) {
        return refused(std::string("cannot be locked (") + std::strerror(reason) + ")");
      }
      return Fail("another tvsched" + (holder.empty() ? "" : " (process " + holder + ")") +
                  " is working in " + where + "; this run touches nothing");
    }
    struct stat named;
    if (stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      const std::string pid = std::to_string(getpid()) + "\n";
      if (ftruncate(fd, 0) == 0) {
        const ssize_t ignored = pwrite(fd, pid.data(), pid.size(), 0);
        (void)ignored;
      }
      return std::unique_ptr<FolderLock>(new FolderLock(path, fd));
    }
    close(fd);
  }
  return refused("keeps being replaced");
}

FolderLock::~FolderLock() {
  // The name goes while the lock is still held; after a close, another run could lock this file
  // and then lose its name to the unlink.
  unlink(path_.c_str());
  close(fd_);
}

}  // namespace tvsched
