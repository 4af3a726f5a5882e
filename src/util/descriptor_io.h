#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "util/byte_sink.h"

namespace tvsched {

class CancelSignal;

// Writes all of `bytes` to the descriptor, going on after interruptions; false (errno set) when
// a write fails.
bool WriteAll(int fd, std::string_view bytes);

// Writes the document that `make` gives to the descriptor as it is made. A pipe, a FIFO or a
// terminal that takes no more is waited for, until a request of `cancel` (when given) ends the
// wait; a descriptor that blocks, such as a standard output shared with other programs, is
// written in pieces that a pipe takes whole once it is ready, so that no write waits beyond the
// cancel. 0 when the document was written whole; else the errno of the write that failed
// (ECANCELED at a cancel), or EIO when `make` gave up on its own.
int WriteDocumentTo(int fd, const MakeDocument& make, const CancelSignal* cancel = nullptr);

// Appends what the descriptor gives up to its end; false (errno set) when a read fails or the
// text would grow past `most` bytes (EFBIG).
bool ReadAll(int fd, std::string& text, std::size_t most);

}  // namespace tvsched
