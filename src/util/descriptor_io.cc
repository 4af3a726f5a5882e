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

namespace {

// Whether the descriptor is a regular file, which takes whatever it is given without a wait.
bool IsRegularFile(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Writes all of `bytes` to a descriptor that may have to be waited for (see WriteDocumentTo):
// false with errno ECANCELED at a cancel, or with the reason when a write fails.
bool WriteAllWaiting(int fd, std::string_view bytes, const CancelSignal* cancel) {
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

}  // namespace

int WriteDocumentTo(int fd, const MakeDocument& make, const CancelSignal* cancel) {
  const bool regular = IsRegularFile(fd);
  int error = 0;
  const bool written = make([&](std::string_view piece) {
    if (regular ? WriteAll(fd, piece) : WriteAllWaiting(fd, piece, cancel)) return true;
    error = errno;
    return false;
  });
  if (written) return 0;
  return error != 0 ? error : EIO;
}

bool ReadAll(int fd, std::string& text, std::size_t most) {
  char chunk[65536];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    // Checked before the append, so `text` never grows past the limit; the chunks appended earlier
    // stay in it on failure.
    if (text.size() + static_cast<std::size_t>(got) > most) {
      errno = EFBIG;
      return false;
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
}

}  // namespace tvsched
