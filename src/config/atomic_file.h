#pragma once

#include <string>
#include <string_view>

namespace tvsched {

// Replaces the file at `path` with `bytes` so that it is never seen half-written: the bytes go to
// a temporary file in the same directory, which is flushed to disk and renamed over the file.
// Returns an empty text on success, else the reason.
std::string WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace tvsched
