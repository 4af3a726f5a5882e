#include "util/descriptor_io.h"

#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/cancel_signal.h"

namespace tvsched {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool WriteAllUnlessCancelled(int fd, std::string_view bytes, const CancelSignal* cancel) {
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return WriteAll(fd, bytes);
  while (!bytes.empty()) {
    if (cancel && cancel->requested()) {
      errno = ECANCELED;
      return false;
    }
    pollfd ready[2] = {{fd, POLLOUT, 0}, {cancel ? cancel->wakeDescriptor() : -1, POLLIN, 0}};
    if (poll(ready, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (ready[1].revents) continue;  // the cancel, seen at the top
    const ssize_t written =
        write(fd, bytes.data(), bytes.size() < PIPE_BUF ? bytes.size() : PIPE_BUF);
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool ReadAll(int fd, std::string& text, std::size_t most) {
  char chunk[65536];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    if (text.size() + static_cast<std::size_t>(got) > most) {
      errno = EFBIG;
      return false;
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
}

}  // namespace tvsched
