#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tvsched {

// Writes all of `bytes` to the descriptor, going on after interruptions; false (errno set) when
// a write fails.
bool WriteAll(int fd, std::string_view bytes);

// Appends what the descriptor gives up to its end; false (errno set) when a read fails or the
// text would grow past `most` bytes (EFBIG).
bool ReadAll(int fd, std::string& text, std::size_t most);

}  // namespace tvsched
