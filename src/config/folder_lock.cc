/*
 * Takes and releases the exclusive lock that keeps a folder to one run. Take opens the lock file,
 * locks it without waiting, checks that the path still names the file it locked, and writes its
 * process id there for a refused run to read through HolderOf. The descriptor then lives in the
 * FolderLock until its destructor removes the file and closes it.
 */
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

}  // namespace

Result<std::unique_ptr<FolderLock>, FolderLock::Refusal> FolderLock::Take(
    const std::string& folder) {
  const auto refused = [](std::string text, bool busy = false) {
    return Failure<Refusal>{{busy, std::move(text)}};
  };
  const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + kFileName;
  // A run that ends removes the file while it holds the lock; a lock taken on a file that has
  // meanwhile been removed (or replaced) guards nothing, so it is taken again on the new one.
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      return refused("cannot make the lock file " + path + ": " + std::strerror(errno));
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // Saved first, because HolderOf and close can change errno.
      const int reason = errno;
      const std::string holder = reason == EWOULDBLOCK ? HolderOf(fd) : "";
      close(fd);
      if (reason != EWOULDBLOCK) {
        return refused("cannot lock " + path + ": " + std::strerror(reason));
      }
      return refused("another tvsched" + (holder.empty() ? "" : " (process " + holder + ")") +
                         " is working in " +
                         (folder.empty() || folder == "." ? "this folder" : folder) +
                         "; this run touches nothing",
                     true);
    }
    struct stat held, named;
    if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      const std::string pid = std::to_string(getpid()) + "\n";
      // Without the truncation "123\n" written over "98765\n" would leave "123\n5\n", which
      // HolderOf rejects. A failed write costs just the id, not the lock.
      if (ftruncate(fd, 0) == 0) {
        const ssize_t ignored = pwrite(fd, pid.data(), pid.size(), 0);
        (void)ignored;
      }
      return std::unique_ptr<FolderLock>(new FolderLock(path, fd));
    }
    close(fd);
  }
  return refused("cannot lock " + path + ": it keeps being replaced");
}

FolderLock::~FolderLock() {
  // The name goes while the lock is still held; after a close, another run could lock this file
  // and then lose its name to the unlink.
  unlink(path_.c_str());
  close(fd_);
}

}  // namespace tvsched
