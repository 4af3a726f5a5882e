/*
 * Moves whole texts through a POSIX descriptor, looping over short transfers and over calls that a
 * signal interrupts.
 */
#include "util/descriptor_io.h"

#include <unistd.h>

#include <cerrno>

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
