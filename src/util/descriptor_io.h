#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tvsched {

class CancelSignal;

// Writes all of `bytes` to the descriptor, going on after interruptions; false (errno set) when
// a write fails.
bool WriteAll(int fd, std::string_view bytes);

// Writes all of `bytes` to the descriptor, waiting while a pipe, a FIFO or a terminal takes no
// more, until a request of `cancel` (when given) ends the wait: false with errno ECANCELED
// then, or with the reason when a write fails. A descriptor that blocks, such as a standard
// output shared with other programs, is written in pieces that a pipe takes whole once it is
// ready, so that no write waits beyond the cancel.
bool WriteAllUnlessCancelled(int fd, std::string_view bytes, const CancelSignal* cancel);

// Appends what the descriptor gives up to its end; false (errno set) when a read fails or the
// text would grow past `most` bytes (EFBIG).
bool ReadAll(int fd, std::string& text, std::size_t most);

}  // namespace tvsched
